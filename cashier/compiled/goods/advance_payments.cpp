// Advances: money left without goods named, taken in or returned as one line of the advance goods,
// and offset later against a check as one of its payments.
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/prepayment_checks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
Value Global() { return AppDispatch(); }
void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }
int32_t Count(const Value& collection) { return GenToInteger(collection.Call(u"количество")); }
constexpr int32_t kMode = static_cast<int32_t>(CheckMode::kAdvance);
constexpr int32_t kAdvance = static_cast<int32_t>(TransactionType::kAdvance);
constexpr int32_t kPrepayment = static_cast<int32_t>(TransactionType::kPrepayment);

constexpr QStringView kAlreadyApplied = u"Выбранный аванс уже был применен в текущем чеке";

// The goods the advances are registered as, or Empty when the workplace names none.
Value AdvanceGoods() {
  const Value data = Data();
  const Value code = data.Get(u"кодтовараавансовыйплатеж");
  if (GenToInteger(code) <= 0) return Value();
  const Value goods = data.Call(u"получитьтовар", code, u"Код"_s);
  if (GenToBoolean(goods.Call(u"пустая")) || GenToBoolean(goods.Call(u"этогруппа"))) return Value();
  return goods;
}

// Marks the goods as a payment (subject of settlement 10) made as an advance (settlement method 3).
void MarkAsAdvance(const Value& goods) {
  goods.Set(u"признакпредметарасчета", 10);
  const Value requisites = goods.Get(u"допреквизиты");
  Value requisite = requisites.Call(u"найти", 36, u"Код"_s);
  if (requisite.IsEmpty()) requisite = requisites.Call(u"добавить");
  requisite.Set(u"код", 36);
  requisite.Set(u"типреквизита", 1);
  requisite.Set(u"подтипреквизита", u"999."_s);
  requisite.Set(u"названиедляотчета", u"payment_type_sign"_s);
  requisite.Set(u"значение", u"3"_s);
}

// The balance transactions of `identifier` in the shared base; Empty when the read failed.
std::optional<Value> ReadBalance(QStringView read, const QString& identifier) {
  Value transactions;
  if (!ReadSharedBase([&] { transactions = Data().Call(read, identifier); })) return std::nullopt;
  return transactions;
}

}  // namespace

bool getadvancepaymentex(const Value& form, bool receipt) {
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true)) || GenToBoolean(form.Get(u"просмотрчека")))
    return false;
  const Value global = Global();
  if (Count(form.Get(u"составчека")) > 0) {
    global.Call(u"интерфошибка", 45);
    return false;
  }
  const Value goods = AdvanceGoods();
  if (goods.IsEmpty()) {
    global.Call(u"интерфошибка", u"Не задан товар для приёма авансового платежа"_s);
    return false;
  }
  if (!receipt && GenString(global.Call(
                      u"интерфвопросданет",
                      u"Вы действительно хотите оформить возврат авансового платежа вручную?"_s)) != u"Да")
    return false;
  const Value data = Data();
  if (!GenToBoolean(form.Call(u"переключитьрежимчека", kMode, receipt))) {
    vc_opencheck(false, data.Get(u"номерчека"), 0, false, 3);
    return false;
  }
  const Value amount = global.Get(u"менеджеробъектов")
                           .Call(u"получитьобщийобъект", u"Регистрация.ФормаЗапросКоличества"_s)
                           .Call(u"получитьсумму");
  bool success = false;
  if (GenValueIsFilled(amount)) {
    MarkAsAdvance(goods);
    form.Set(u"количество", 1);
    form.Set(u"ручноедобавлениетовара", false);
    const bool added =
        addbycode(goods, u"Подбор"_s, QString(), GenToFloat(amount), false, form, 0, QString());
    if (added && Count(form.Get(u"составчека")) > 0) {
      GenGetItem(form.Get(u"составчека"), 0).Set(u"доступендляскидок", false);
      form.Call(u"рассчетскидки");
      success = true;
    }
  }
  if (!success || (GenToBoolean(global.Call(u"СравнитьДваЗначения", form.Get(u"текущийрежимчека"), kMode)) &&
                   GenToFloat(form.Get(u"промежуточныйитог")) == Currency()))
    form.Call(u"переключитьрежимчека", data.Get(u"основнойрежимчека"), true, false);
  return success;
}

bool getadvancepayment(const Value& form) {
  const bool result = getadvancepaymentex(form, true);
  ResetForm(form);
  return result;
}

bool returnadvancepayment(const Value&, const Value& form) {
  vc_opencheck(false, Data().Get(u"номерчека"), 0, true, 0);
  const bool result = getadvancepaymentex(form, false);
  if (result) sendtosaledisplay(7, NewObject(u"структура", u"ТипВозврата"_s, 0));
  ResetForm(form);
  return result;
}

bool prepayoffset(QString& identifier, int32_t kind, bool check_right, const Value& form, QString& error) {
  if (GenTrimAll(identifier).isEmpty()) return false;
  if (!form.Call(u"получитьавансовыйплатеж", identifier).IsEmpty()) {
    ResetForm(form);
    error = kAlreadyApplied.toString();
    return false;
  }
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true)) || GenToBoolean(form.Get(u"просмотрчека"))) {
    ResetForm(form);
    return false;
  }
  const Value data = Data();
  if (check_right && !GenToBoolean(data.Call(u"праводоступно", u"ЗачетАванса"_s))) return false;
  if (GenToBoolean(data.Get(u"использоватьчекпредоплатыдляоплатыавансом"))) {
    if (kind != 0 && kind != kPrepayment && kind != kAdvance) kind = 0;
  } else {
    kind = kAdvance;
  }
  const bool advances = kind == 0 || kind == kAdvance;
  const bool prepayments = kind == 0 || kind == kPrepayment;

  std::vector<TransactionType> wanted;
  if (advances) wanted.push_back(TransactionType::kAdvance);
  if (prepayments) wanted.push_back(TransactionType::kPrepayment);
  const QrRefusals refusals{u"Чек для зачета аванса не найден",
                            u"Не удалось получить данные чека для зачета аванса",
                            u"Считанный чек не является чеком предоплаты или чеком приема аванса!"};
  if (const auto own = TransactionOfFiscalQr(identifier, form, wanted, refusals)) {
    if (!own->refusal.isEmpty()) {
      Global().Call(u"интерфошибка", own->refusal);
      return false;
    }
    identifier = own->goods_code;
    kind = own->type;
    if (!form.Call(u"получитьавансовыйплатеж", identifier).IsEmpty()) {
      ResetForm(form);
      error = kAlreadyApplied.toString();
      return false;
    }
  }

  Value balance;
  bool found = false;
  if (kind == 0 || kind == kAdvance) {
    const auto read = ReadBalance(u"получитьтранзакцииавансовогоплатежа", identifier);
    if (!read) {
      ResetForm(form);
      return false;
    }
    balance = *read;
    found = !balance.IsEmpty() && Count(balance) > 0;
  }
  if (!found && (kind == 0 || kind == kPrepayment)) {
    const auto read = ReadBalance(u"получитьтранзакциипредоплаты", identifier);
    if (!read) {
      ResetForm(form);
      return false;
    }
    balance = *read;
    found = !balance.IsEmpty() && Count(balance) > 0;
  }
  if (!found) {
    ResetForm(form);
    error = u"Чек предоплаты с указанным идентификатором не найден в транзакциях"_s;
    return false;
  }
  const Value last = GenGetItem(balance, Count(balance) - 1);
  Value rest = last.Get(u"сумма");
  if (GenToFloat(rest) <= Currency()) {
    ResetForm(form);
    error = u"Аванс полностью потрачен"_s;
    return false;
  }
  Value name = GenString(form.Call(u"сформироватьнаименованиеаванса", last, Value()));
  Value payment_kind = GenToInteger(last.Get(u"типтранзакции")) == kPrepayment ? 2 : 1;
  Value error_ref = error;
  const bool result = GenToBoolean(form.Call(u"добавитьавансовыйплатеж", ByRef(rest), ByRef(name),
                                             last.Get(u"кодтовара"), ByRef(payment_kind), ByRef(error_ref)));
  error = GenString(error_ref);
  ResetForm(form);
  return result;
}

}  // namespace tillon::cashier
