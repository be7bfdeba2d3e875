// The temporary transactions that record how the check is paid: a transaction a paid pay row of
// each register with its bank, certificate, payment-method and advance details, and the shares of
// the payments that fall on each goods line.
#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/check_kinds.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
Currency Sum(const Value& row) { return GenToFloat(row.Get(u"сумма")); }

// The detail kinds of a pay row's type-140 transactions.
enum class PayDetail : int32_t {
  kRrn = 0,
  kAuthCode = 1,
  kCertificate = 4,
  kCardType = 5,
  kCardNumber = 6,
  kMethod = 7
};

constexpr int32_t kGoodsShareType = 49;
constexpr int32_t kGoodsShareSlot = 97;

// The sums of the services paid in the open check, by pay type, that 13.109's step took off the
// register of the services' section.
std::map<int32_t, Currency> ServiceSums(const Value& form) {
  std::map<int32_t, Currency> sums;
  const Value services = form.Get(u"оплатыуслуг");
  if (services.IsEmpty()) return sums;
  for (const Value service : services) {
    const Value pays = Global().Call(u"значениестрокивнутр", service.Get(u"видыоплат"));
    if (pays.IsEmpty()) continue;
    for (const Value pay : pays) sums[GenToInteger(pay.Get(u"видоплаты"))] += Sum(pay);
  }
  return sums;
}

struct PayLine {
  Value data;
  int32_t code;
  Value pay_type;
  Currency sum;
  int32_t kkm;

  void Detail(PayDetail kind, const QString& text) {
    if (text.isEmpty()) return;
    data.Call(u"писатьвремтранзакцию", ++code, static_cast<int32_t>(TransactionType::kPaymentCardData),
              kOmitted, 0, text, static_cast<int32_t>(kind), pay_type, sum, kkm, QString());
  }
};

QString CertificateDetail(const Value& row, const Value& form) {
  const Value certificates = form.Get(u"сертификаты");
  if (certificates.IsEmpty()) return {};
  const Value found = certificates.Call(u"найти", row.Get(u"строкаво"), u"СтрокаВидаОплаты");
  if (found.IsEmpty()) return {};
  return GenString(found.Get(u"кодвидасертификата")) + u'|' + GenTrimRight(GenString(found.Get(u"код122"))) +
         u'|' + GenTrimRight(GenString(found.Get(u"код73"))) + u'|' +
         GenString(Global().Call(u"глФормат", found.Get(u"номинал"), u"ЧРД=.; ЧН=; ЧГ="));
}

}  // namespace

// The register whose sums the service payments of the open check were taken off.
Value ServicePaymentRegister() {
  const Value data = Data();
  Value section = GenToInteger(data.Get(u"секцияоплатыуслуг")) != 0 ? data.Get(u"секцияоплатыуслуг")
                                                                    : data.Get(u"номерсекции");
  return data.Call(u"получитьккмпосекции", ByRef(section));
}

void dowritepaytypestrans(const Value& form, Currency change) {
  const Value data = Data();
  const bool services_apart = GenToBoolean(data.Get(u"печататьчекиоплатыуслугвоткрытомчеке"));
  std::map<int32_t, Currency> services;
  Value service_register;
  if (!services_apart) {
    services = ServiceSums(form);
    if (!services.empty()) service_register = ServicePaymentRegister();
  }
  const Value service_rows = form.Get(u"оплатыуслуг");
  if (!service_rows.IsEmpty() && !service_rows.Call(u"найти", 0, u"Сумма").IsEmpty() && change > Currency(0))
    change = Currency(0);
  const Value advances = form.Call(u"получитьавансовыеплатежи");
  const int32_t sign = GenToInteger(form.Call(u"получитьзнаксуммычека"));
  for (const Register kkm : DataModule::Get().Registers()) {
    const Value k = kkm.value();
    const bool takes_services = !service_register.IsEmpty() &&
                                GenToBoolean(Global().Call(u"СравнитьДваЗначения", k, service_register));
    int32_t position = 0;
    for (const Value row : k.Get(u"видыоплаты")) {
      ++position;
      const Value cache = row.Get(u"строкаво").Get(u"строкакэш");
      const int32_t pay_type = GenToInteger(cache.Get(u"видоплаты"));
      Currency amount = Sum(row);
      if (takes_services)
        if (const auto found = services.find(pay_type); found != services.end()) amount += found->second;
      if (amount == Currency(0)) continue;
      const int32_t number = GenToInteger(cache.Get(u"номероплатывккм"));
      const bool as_discount = GenToBoolean(cache.Get(u"учитыватькакскидку"));
      Currency line_change;
      if (!(pay_type != 1 && (number > 1 || as_discount)) && change > Currency(0))
        line_change = GenToFloat(k.Get(u"суммаклиента")) - GenToFloat(k.Get(u"сумма")) +
                      GenToFloat(k.Get(u"суммаскидки"));
      if (number == 0 && as_discount) continue;
      QString mark;
      if (row.Get(u"естьоплата") == Value(true) && GenToInteger(row.Get(u"подтверждение")) == 0)
        mark = u"2"_s;
      else if (row.Get(u"естьожиданиеоплаты") == Value(true))
        mark = u"3"_s;
      const int32_t first_code = kPayTypeKey + 10000 * kkm.Number() + 100 * position;
      const Currency signed_amount = amount * sign;
      int32_t code = first_code;
      data.Call(u"писатьвремтранзакцию", code, static_cast<int32_t>(TransactionType::kPayment), kOmitted,
                number == 0 ? 1 : 0, mark, line_change, pay_type, signed_amount, kkm.Number(), QString());
      PayLine line{data, code, cache.Get(u"видоплаты"), signed_amount, kkm.Number()};
      line.Detail(PayDetail::kRrn, GenTrimAll(GenString(row.Get(u"rrn"))));
      line.Detail(PayDetail::kAuthCode, GenTrimAll(GenString(row.Get(u"authcode"))));
      line.Detail(PayDetail::kCertificate, CertificateDetail(row, form));
      line.Detail(PayDetail::kCardType, GenTrimAll(GenString(row.Get(u"cardtype"))));
      line.Detail(PayDetail::kCardNumber, GenTrimAll(GenString(row.Get(u"cardnumber"))));
      if (GenToInteger(row.Get(u"способоплаты")) > 0)
        line.Detail(PayDetail::kMethod,
                    GenString(Global().Call(u"глФормат", row.Get(u"способоплаты"), u"ЧГ=")));
      code = line.code;
      if (advances.IsEmpty() || GenToInteger(advances.Call(u"количество")) == 0) continue;
      const QString identifier = GenString(row.Get(u"строкаво").Get(u"идентификатор"));
      if (GenIsBlankString(identifier)) continue;
      const Value advance = form.Call(u"получитьавансовыйплатеж", identifier);
      if (advance.IsEmpty()) continue;
      const Currency rest =
          GenString(advance.Get(u"идентификаторпредоплаты")) == u"order"
              ? Currency(0)
              : GenToFloat(advance.Get(u"остаток")) - GenToFloat(advance.Get(u"сумма")) * sign;
      data.Call(u"писатьвремтранзакцию", ++code, static_cast<int32_t>(TransactionType::kAdvance), kOmitted,
                advance.Get(u"источникаванса"), GenTrimAll(identifier), 0, -signed_amount, rest, kkm.Number(),
                QString());
      if (GenToInteger(advance.Get(u"источникаванса")) == 2 &&
          !GenToBoolean(Global().Call(u"СравнитьДваЗначения", identifier, k.Get(u"идентификаторпредоплаты"))))
        data.Call(u"писатьвремтранзакцию", ++code, static_cast<int32_t>(TransactionType::kPrepayment),
                  kOmitted, 1, GenTrimAll(identifier), 0, -signed_amount, rest, kkm.Number(), QString());
    }
  }
}

void dodeletepaytypestrans() {
  const Value data = Data();
  const int32_t bound = kPayTypeKey + 10000 * GenToInteger(data.Get(u"списокккм").Call(u"количество")) + 9999;
  const Value all = data.Get(u"получитьвремтранзакциичека");
  all.Call(u"сортировать", u"Код ВОЗР");
  for (int32_t i = GenToInteger(all.Call(u"количество")) - 1; i >= 0; --i) {
    const int32_t code = GenToInteger(GenGetItem(all, i).Get(u"код"));
    if (code < kPayTypeKey + 10000) break;
    if (code >= bound) continue;
    data.Call(u"удалитьвремтранзакцию", code);
  }
}

void rewritebonustranspayonbuy(const Value& list, const Value&, bool is_return) {
  const Value data = Data();
  for (const Value t : data.Call(u"получитьвремтранзакциипотипу", kGoodsShareType))
    data.Call(u"удалитьвремтранзакцию", t.Get(u"код"));
  const Value now = Global().Call(u"ТекущаяДата");
  const int32_t sign = is_return ? -1 : 1;
  for (const Value kkm : list) {
    const Value pays = kkm.Get(u"видыоплаты");
    if (pays.IsEmpty()) continue;
    for (const Value row : pays) {
      const Value goods = row.Get(u"потоварам");
      if (goods.IsEmpty()) continue;
      const Value cache = row.Get(u"строкаво").Get(u"строкакэш");
      const int32_t section = GenToInteger(cache.Get(u"номероплатывккм")) == 0 ? 1 : 0;
      for (const Value line : goods) {
        const int32_t code = 100 * GenToInteger(line.Get(u"строкиномер")) + kGoodsShareSlot;
        const Value existing = data.Call(u"получитьвремтранзакцию", code);
        const Currency share = Sum(line) * sign;
        if (GenToBoolean(existing.Call(u"пустая")))
          data.Call(u"писатьвремтранзакцию", code, kGoodsShareType, Value(), section, QString(), 0,
                    row.Get(u"видоплаты"), share, kkm.Get(u"номер"), QString());
        else
          data.Call(u"изменитьвремтранзакцию", code, kGoodsShareType, now, section, QString(), 0,
                    row.Get(u"видоплаты"), Sum(existing) + share, kkm.Get(u"номер"), QString());
      }
    }
  }
}

Value getbonuspaystructurebydiscountschemes(const Value& kkm) {
  const Value data = Data();
  const Value schemes = NewObject(u"таблицазначений");
  for (const QStringView column : {u"КодСхемы", u"КодСкидки", u"Секция", u"Сумма"})
    schemes.Get(u"колонки").Call(u"добавить", column);
  const Value result = NewObject(u"структура", u"Increment, Paysum", schemes, 0);
  if (kkm.IsEmpty()) return result;
  const Value all = data.Get(u"получитьвремтранзакциичека");
  if (all.IsEmpty() || GenToInteger(all.Call(u"количество")) == 0) return result;
  const Value own = all.Call(u"найтистроки", NewObject(u"структура", u"НомерЛУККМ", kkm.Get(u"номер")));
  if (GenToInteger(own.Call(u"количество")) == 0) return result;
  QString scheme;
  int32_t discount = 0, discount_section = 0, goods_section = 0;
  Currency pay_sum;
  for (const Value t : own) {
    const int32_t type = GenToInteger(t.Get(u"типтранзакции"));
    const int32_t section = GenToInteger(t.Get(u"секция"));
    if (type == 17) {
      discount_section = section;
    } else if ((type == 70 || type == 71) && section == 2) {
      scheme = GenString(t.Get(u"кодтовара"));
      discount = GenToInteger(t.Get(u"цена"));
    } else if ((type == 70 || type == 71) && section == 4) {
      pay_sum = pay_sum + GenToFloat(t.Get(u"цена"));
      const Value found =
          schemes.Call(u"найтистроки", NewObject(u"структура", u"КодСхемы, КодСкидки", scheme, discount));
      if (GenToInteger(found.Call(u"количество")) > 0) {
        const Value first = GenGetItem(found, 0);
        first.Set(u"сумма", GenToFloat(first.Get(u"сумма")) + GenToFloat(t.Get(u"количество")));
      } else {
        if (type == 71 && goods_section == 0) goods_section = GenToInteger(data.Get(u"номерсекции"));
        const Value row = schemes.Call(u"добавить");
        row.Set(u"кодсхемы", scheme);
        row.Set(u"кодскидки", discount);
        row.Set(u"сумма", t.Get(u"количество"));
        row.Set(u"секция", type == 70 ? discount_section : goods_section);
      }
      scheme.clear();
      discount = 0;
      discount_section = 0;
    } else if (type != 70 && type != 71 && goods_section == 0 &&
               (type == 1 || type == 3 || type == 11 || type == 13)) {
      goods_section = section;
    }
  }
  result.Set(u"paysum", pay_sum);
  return result;
}

}  // namespace tillon::cashier
