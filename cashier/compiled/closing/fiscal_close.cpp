// The fiscal close on one register: the check's sales registered as the register takes them (whole,
// by section or a sale a fiscal-data row), the register's payments, the close, and the fiscal data
// of the receipt (its transaction 54 and QR text) read back after it. What it promises: the sales of
// a receipt that a refused close left open are not registered again; on a register with a fiscal
// drive the document number is committed before the register closes, and a receipt it closed has
// its fiscal data recorded once, even when a later step of the close failed.
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/closing/held_receipts.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/compiled/marking/gs1.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"

#include <QRegularExpression>

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
bool SettingIs(QStringView name) { return GenToBoolean(Data().Get(name)); }
Value ObjectManager() { return AppDispatch().Get(u"менеджеробъектов"); }
Value Format1C(const Value& value, QStringView format) {
  return AppDispatch().Call(u"глФормат", value, format);
}
bool IsCancelled(int32_t kind) {
  return kind == static_cast<int32_t>(LineKind::kCancelledGoods) ||
         kind == static_cast<int32_t>(LineKind::kCancelledService);
}

// A refused registration or close has been handled by the receipt procedures; error code 0 means
// the cashier cancelled the check, which ends the fiscal close as a cancelled one.
bool AfterRefusal(int32_t error_code, int32_t& mode) {
  if (error_code != 0) return false;
  mode = static_cast<int32_t>(CloseMode::kCancelled);
  return true;
}

// The whole check as one sale a section, the check's discount spread over the sections by their
// sums; the last section with a sum takes what rounding leaves of the discount.
// Nothing while the close goes on; else what the fiscal close answers.
std::optional<bool> RegisterBySection(const Register& kkm, Value& block, Currency discount, int32_t& mode,
                                      const Value& form) {
  const Value sections = NewObject(u"таблицазначений");
  for (const QStringView name : {u"Секция", u"Сумма", u"СуммаСкидки"})
    sections.Get(u"колонки").Call(u"добавить", name);
  for (const Value line : form.Get(u"составчека")) {
    // A cancelled service line counts neither way: its payment was never added.
    const int32_t kind = GenToInteger(line.Get(u"тип"));
    if (IsCancelled(kind)) continue;
    const int32_t sign =
        kind == static_cast<int32_t>(LineKind::kGoods) || kind == static_cast<int32_t>(LineKind::kService)
            ? 1
            : -1;
    if (!isvalidkkm_бул(kkm.value(), line)) continue;
    const Value row = sections.Call(u"добавить");
    row.Set(u"Секция", line.Get(u"секция"));
    row.Set(u"Сумма", (GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки"))) * sign);
    row.Set(u"СуммаСкидки", 0);
  }
  sections.Call(u"свернуть", u"Секция", u"Сумма, СуммаСкидки");
  const Currency total = GenToFloat(sections.Call(u"итог", u"Сумма"));
  if (discount != Currency(0) && total != Currency(0)) {
    Value last;
    for (const Value row : sections) {
      const Currency sum = GenToFloat(row.Get(u"сумма"));
      if (sum == Currency(0)) continue;
      last = row;
      row.Set(u"суммаскидки",
              AppDispatch().Call(u"округлить", sum.MulDiv(discount, total, Rounding::kHalfEven),
                                 Data().Get(u"коэффокругленияцены")));
    }
    const Value shared = sections.Call(u"итог", u"СуммаСкидки");
    if (!last.IsEmpty() && !GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", shared, discount)))
      last.Set(u"суммаскидки", GenToFloat(last.Get(u"суммаскидки")) - GenToFloat(shared) + discount);
  }
  for (const Value row : sections) {
    int32_t error_code = 0;
    const Currency sum = (GenToFloat(row.Get(u"сумма")) - GenToFloat(row.Get(u"суммаскидки"))).Abs();
    if (!fr_registersale_бул(block, kkm, sum, Currency(1), GenToInteger(row.Get(u"секция")), Value(),
                             error_code, form, Value()))
      return AfterRefusal(error_code, mode);
    block = Value();
  }
  return std::nullopt;
}

// The amount of a fiscal-data row in hundred-thousandths of the currency.
int64_t RowAmount(const Register& kkm, const Value& row) {
  if (GenToInteger(kkm.value().Get(u"передачасуммырегистрацииофд")) == 0) {
    // 100 × price has two decimals and 1000 × quantity at most one, so the product is exact.
    const Currency hundred_prices = GenToFloat(row.Get(u"цена")) * 100;
    const Currency thousand_units = GenToFloat(row.Get(u"количество")) * 1000;
    const Value exact =
        AppDispatch().Call(u"округлитьсумму", hundred_prices.Times(thousand_units, Rounding::kHalfEven), -3);
    return GenToFloat(exact).Raw() / Currency::kScale;
  }
  return (GenToFloat(row.Get(u"сумма")) * 100000).Raw() / Currency::kScale;
}

// What the registration leaves: the sum the payments close, or the fiscal close's answer.
struct Registered {
  bool go_on = true;
  bool answer = false;
  Currency to_pay;
};

// Registration for a register of protocol 0: the whole check as one or more sales.
Registered RegisterWhole(const Register& kkm, Value& block, Currency check_discount, Currency pay_discount,
                         int32_t& mode, const Value& form) {
  Registered result;
  result.to_pay = GenToFloat(kkm.value().Get(u"сумма")) - check_discount - pay_discount;
  if (result.to_pay < Currency(0)) result.to_pay = Currency(0);
  const Currency discount = check_discount + pay_discount;
  const auto stop = [&](bool answer) {
    result.go_on = false;
    result.answer = answer;
    return result;
  };
  if (SettingIs(u"каждаяпозициякакотдельнаярегистрация")) {
    if (discount == Currency(0)) {
      if (!block.IsEmpty() && !kkm_printstringblock_бул(kkm, block)) return stop(false);
    } else if (!kkm_discountoncheck_бул(kkm, discount, block, gettaxesdiscount(kkm, form), true)) {
      return stop(false);
    }
    return result;
  }
  if (SettingIs(u"разделятьрегистрациюпосекциям")) {
    if (const std::optional<bool> answer = RegisterBySection(kkm, block, discount, mode, form))
      return stop(*answer);
    return result;
  }
  int32_t error_code = 0;
  if (!fr_registersale_бул(block, kkm, result.to_pay.Abs(), Currency(1),
                           GenToInteger(Data().Get(u"номерсекции")), Value(), error_code, form, Value()))
    return stop(AfterRefusal(error_code, mode));
  return result;
}

// Registration for a register that takes the fiscal-data rows: a sale a row, then the check's
// discount.
Registered RegisterRows(const Register& kkm, Value& block, int32_t& mode, const Value& form) {
  Registered result;
  const auto stop = [&](bool answer) {
    result.go_on = false;
    result.answer = answer;
    return result;
  };
  int64_t positions = 0;
  const Value rows = kkm.value().Get(u"составчекаофд");
  if (SettingIs(u"каждаяпозициякакотдельнаярегистрация")) {
    for (const Value row : rows) positions += RowAmount(kkm, row);
  } else {
    for (const Value row : rows) {
      const Value line = form.Get(u"составчека").Call(u"найти", row.Get(u"номерстроки"), u"НомерСтроки");
      if (line.IsEmpty() || IsCancelled(GenToInteger(line.Get(u"тип")))) continue;
      positions += RowAmount(kkm, row);
      const Value additional = getadditionaldata_вар(row, kkm, form);
      addbuyexdatatoadditionaldata(additional, line, row);
      const Value taxes = GenToBoolean(additional.Call(u"свойство", u"Налоги"))
                              ? GenGetItem(additional, u"Налоги"_s)
                              : gettaxesonbuy(line);
      int32_t error_code = 0;
      if (!fr_registersale_бул(block, kkm, GenToFloat(row.Get(u"цена")), GenToFloat(row.Get(u"количество")),
                               GenToInteger(line.Get(u"секция")), taxes, error_code, form, additional))
        return stop(AfterRefusal(error_code, mode));
      block = Value();
    }
  }
  const Currency check_discount = GenToFloat(kkm.value().Get(u"суммаскидкиначекофд"));
  if (!kkm_discountoncheck_бул(kkm, check_discount, block, Value(), true)) return stop(false);
  // The positions count hundred-thousandths; the sum to pay keeps four decimals.
  result.to_pay = Currency::FromRaw(positions).DividedBy(Currency(10), Rounding::kHalfEven) - check_discount;
  if (result.to_pay < Currency(0)) result.to_pay = Currency(0);
  return result;
}

// The fiscal data of a register's check: the document number, fiscal sign and drive read after the
// close, kept as the register's transaction 54 and shown as the check's QR text. `document` is the
// number of the document to read, 0 for the register's last; once read, the number is noted where
// the register owes its fiscal data.
void RecordFiscalDocument(const Register& kkm, bool closed_after_lost_link, const Value& form,
                          int32_t document = 0) {
  const Value k = kkm.value();
  const Value data = Data();
  const int32_t number = kkm.Number();
  const int32_t key = kFiscalDataKey + number;
  bool write = true;
  if (closed_after_lost_link) {
    const Value t = data.Call(u"получитьвремтранзакцию", key);
    const QString sign = GenStrGetLine(GenStrReplace(GenString(t.Get(u"кодтовара")), u"|"_s, u"\n"_s), 2);
    write = false;
    if (GenIsBlankString(sign) && GenToFloat(t.Get(u"цена")) == Currency(0)) {
      document = kkm_getintparam_инт(kkm, u"ФД"_s, 0);
      write = true;
    }
  }
  if (!write) return;
  if (ReadFiscalDocument(kkm, document) == -1) {
    kkm_geterrortext_стр(kkm, true);
    return;
  }
  Value read_number = GenToInteger(kkm_getparam(kkm, u"ФД"_s));
  if (const auto owed = Modules().registers_owing_fiscal_data.find(number);
      owed != Modules().registers_owing_fiscal_data.end())
    owed->second = GenToInteger(read_number);
  const QString fd = GenString(AppDispatch().Call(u"глФормат", ByRef(read_number), u"ЧГ=;ЧН="));
  const QString sign = убратьлидирующиенули(GenTrimAll(GenString(kkm_getparam(kkm, u"ФПД"_s))));
  const QString drive = GenTrimAll(GenString(kkm_getparam(kkm, u"ФН"_s)));
  const QString time = GenTrimAll(GenString(kkm_getparam(kkm, u"ВремяФД"_s)));
  const QString buyer = GenString(form.Get(u"получитьданныепокупателя"));
  Value goods = fd + u"|" + sign + u"|" + drive + u"|" + time + u"|" + buyer;
  Value shift = kkm_getparam(kkm, u"НомерСмены"_s);
  const Currency prepaid = GenToFloat(k.Get(u"суммапредоплаты"));
  Value sum =
      prepaid > Currency(0) ? prepaid : GenToFloat(k.Get(u"сумма")) - GenToFloat(k.Get(u"суммаскидки"));
  k.Set(u"qrкодчека", u"t=" + time + u"&s=" + GenString(Format1C(sum, u"ЧДЦ=2; ЧРД=.; ЧН=; ЧГ=")) + u"&fn=" +
                          drive + u"&i=" + fd + u"&fp=" + sign + u"&n=1");
  data.Call(u"писатьвремтранзакцию", key, static_cast<int32_t>(TransactionType::kFiscalData), kOmitted,
            number, ByRef(goods), 0, ByRef(shift), ByRef(sum), number, QString());
  if (!GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", number, data.Get(u"использоватьккм")))) return;
  const Value state = ObjectManager().Call(u"получитьобщийобъект", u"МенеджерОбъектов.МенеджерСостоянияПОС");
  if (state.IsEmpty() || !GenToBoolean(state.Get(u"инициализирован"))) return;
  Value state_number = read_number;
  state.Call(u"установитьпараметрсостояния", state.Get(u"тэг_номердокументафн"), ByRef(state_number));
}

// Records the fiscal data of a receipt that the register has just closed, its last document. They
// are owed until they are recorded, so that a close run again after any failure records them once.
void RecordClosedReceipt(const Register& kkm, bool closed_after_lost_link, const Value& form) {
  Modules().registers_owing_fiscal_data.try_emplace(kkm.Number(), 0);
  RecordFiscalDocument(kkm, closed_after_lost_link, form);
  Modules().registers_owing_fiscal_data.erase(kkm.Number());
}

bool RecordsFiscalData(const Register& kkm, int32_t mode) {
  return mode == static_cast<int32_t>(CloseMode::kNormal) && GenToInteger(kkm.RegistrationProtocol()) > 0;
}

}  // namespace

void RecordOwedFiscalData(const Register& kkm, const Value& form) {
  std::map<int32_t, int32_t>& owed = Modules().registers_owing_fiscal_data;
  const auto entry = owed.find(kkm.Number());
  if (entry == owed.end()) return;
  // The register may have made other documents since the failed close (a report, say): its last
  // document is no longer the receipt, so the receipt is read by its number. A receipt whose number
  // was never read cannot be told from them, and no other document's sign is recorded for it.
  const int32_t receipt = entry->second;
  if (receipt <= 0) {
    owed.erase(entry);
    return;
  }
  RecordFiscalDocument(kkm, false, form, receipt);
  owed.erase(kkm.Number());
}

QString убратьлидирующиенули(const QString& text) {
  if (!text.startsWith(u'0')) return text;
  const qsizetype first = text.indexOf(QRegularExpression(u"[^0]"_s));
  return first < 0 ? u"0"_s : text.mid(first);
}

void writetransbeforeclosecheck(const Register& kkm, bool& result) {
  const Value data = Data();
  const bool debugging = GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимотладки"));
  if (!debugging && GenToInteger(kkm.RegistrationProtocol()) == 0) {
    result = true;
    return;
  }
  Value number = kkm_getdocumentnumber_инт(kkm, true);
  if (GenToInteger(number) < 0) {
    result = false;
    return;
  }
  const QString fd = GenString(AppDispatch().Call(u"глФормат", ByRef(number), u"ЧГ=;ЧН="));
  const QString drive = GenString(kkm_getparam(kkm, u"ФН"_s));
  const Value buyer = ObjectManager().Call(u"получитьобщийобъект", u"ОФД.ДанныеПокупателя");
  Value goods = fd + u"||" + drive + u"||" + GenTrimAll(buyer.IsEmpty() ? QString() : GenString(buyer));
  Value shift = kkm_getparam(kkm, u"НомерСмены"_s);
  const int32_t n = kkm.Number();
  data.Call(u"писатьвремтранзакцию", kFiscalDataKey + n, static_cast<int32_t>(TransactionType::kFiscalData),
            kOmitted, n, ByRef(goods), 0, ByRef(shift),
            GenToFloat(kkm.value().Get(u"сумма")) - GenToFloat(kkm.value().Get(u"суммаскидки")), n,
            QString());
  // Committed before the register closes the check: a link lost during the close is recovered
  // from this transaction.
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  data.Call(u"начатьизменениевременныхтранзакций");
  result = true;
}

bool closecheck_closefiscalcheckex_бул(const Register& kkm, int32_t& mode, bool, const Value& form) {
  const Value k = kkm.value();
  if (const std::optional<QString> refusal = UncachedPayType(k.Get(u"видыоплаты"), form)) {
    AppDispatch().Call(u"интерфошибка", *refusal);
    return false;
  }
  const QString model = GenString(Data().Get(u"макетчека"));
  Currency check_discount;
  Currency pay_discount;
  Value block = getbottomcheckblock(kkm, check_discount, pay_discount, model, form);

  const QString card_message = GenString(k.Get(u"текстсообщениядк"));
  if (!card_message.isEmpty()) {
    const Value message = converteasystringtoprintarray(card_message, false);
    if (!message.IsEmpty()) {
      if (block.IsEmpty()) block = NewObject(u"массив");
      const int32_t offset = GenToInteger(block.Call(u"количество"));
      for (const Value line : message) {
        line.Call(u"set", 4, GenToInteger(GenGetItem(line, 4)) + offset);
        block.Call(u"добавить", line);
      }
    }
  }

  // A receipt that a refused close left open already holds the sales: it is closed with them. One
  // that holds other sales, or only some, is for the closing's loop to cancel and begin anew.
  Registered registered;
  switch (HeldReceiptOf(kkm, form)) {
    case HeldReceipt::kSame: registered.to_pay = HeldReceiptSum(kkm); break;
    case HeldReceipt::kChanged:
      AppDispatch().Call(u"интерфошибка", u"ККМ \"" + GenString(k.Get(u"имяустройства")) +
                                              u"\". Открытый чек не соответствует чеку, его нужно отменить.");
      return false;
    case HeldReceipt::kNone:
      NoteRegistrationBegun(kkm, form);
      registered = GenToInteger(kkm.RegistrationProtocol()) == 0
                       ? RegisterWhole(kkm, block, check_discount, pay_discount, mode, form)
                       : RegisterRows(kkm, block, mode, form);
      if (!registered.go_on) {
        if (mode != static_cast<int32_t>(CloseMode::kNormal)) ForgetHeldReceipt(kkm);
        return registered.answer;
      }
      NoteRegistered(kkm, registered.to_pay);
      break;
  }

  vc_printbottomcheckblock(kkm, form);
  if (SettingIs(u"писатьтранзакцииналоговпопозициям") &&
      !GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", form.Get(u"текущийрежимчека"), 3)) &&
      !SplitTaxesOverPositions(kkm, form))
    return false;

  bool numbered = false;
  writetransbeforeclosecheck(kkm, numbered);
  if (!numbered) {
    AppDispatch().Call(u"интерфошибка", u"Не удалось получить номер ФД!");
    return false;
  }

  const Value& sold = ЧекПродажиВозврата();
  if (SettingIs(u"офд_отправлятьфппривозврате") && !sold.IsEmpty()) {
    Value sign = GenString(sold.Get(u"фпд"));
    ObjectManager().Call(u"выгрузитьобщийобъект", u"ОФД.ФПДВозвращаемогоЧека", u"MAIN");
    if (!GenIsBlankString(GenString(sign)))
      ObjectManager().Call(u"разместитьобщийобъект", u"ОФД.ФПДВозвращаемогоЧека", ByRef(sign), u"MAIN");
  }

  const int32_t slip_way = GenToInteger(Data().Get(u"способпечатислипа"));
  QString slip;
  if (slip_way == 2 || slip_way == 3) {
    slip = GenString(k.Get(u"текстдлябанковскойкарты"));
    Value kkm_ref = k;
    form.Call(u"выполнитьпечатьслипапоккм", ByRef(kkm_ref), 2, false);
  }

  int32_t error_code = 0;
  const Value payments = getpaystructure(k.Get(u"видыоплаты"), form);
  if (fr_closecheck_бул(kkm, registered.to_pay.Abs(), payments, false, error_code, form)) {
    ForgetHeldReceipt(kkm);
    form.Call(u"записатьфайлзакрытиячека", kkm.Number());
    const Value ad = getadcheckblock(kkm, GenString(Data().Get(u"макетчека")), form);
    if (!ad.IsEmpty()) kkm_printstringblock_бул(kkm, ad);
    kkm_finishprint_бул(kkm, true);
    return true;
  }
  if (slip_way == 2) k.Set(u"текстдлябанковскойкарты", slip);
  const bool cancelled = AfterRefusal(error_code, mode);
  if (cancelled) ForgetHeldReceipt(kkm);
  return cancelled;
}

bool closecheck_closefiscalcheck_бул(const Register& kkm, int32_t& mode, bool closed_after_lost_link,
                                     const Value& form) {
  Value kkm_ref = kkm.value();
  Value mode_ref = mode;
  Value form_ref = form;
  const HookName before{u"ProtectedModules.CloseCheck_CloseFiscalCheck_бул.ПредОбработка"};
  if (auto taken = PreProcess(FindHook(before, ByRef(form_ref)), ByRef(kkm_ref), ByRef(mode_ref),
                              closed_after_lost_link, ByRef(form_ref))) {
    mode = GenToInteger(mode_ref);
    return GenToBoolean(*taken);
  }
  mode = GenToInteger(mode_ref);
  const Register k(kkm_ref);

  // After a lost link the register has the check already: nothing fiscal is sent again.
  bool closed = true;
  if (closed_after_lost_link) {
    if (kkm_getboolparam_бул(k, u"ЧекНачалПечататься"_s, false)) kkm_finishprint_бул(k, true);
    k.value().Set(u"чекзакрыт", true);
  } else {
    try {
      closed = closecheck_closefiscalcheckex_бул(k, mode, closed_after_lost_link, form);
    } catch (const Error&) {
      // A step after the register closed the receipt failed (the closed check's file, the
      // advertising block): the receipt is the register's last document now, so its fiscal data
      // are read at once. The close still fails with its first error; should the recording fail
      // too, the data stay owed to the close run again.
      if (GenToBoolean(k.value().Get(u"чекзакрыт")) && RecordsFiscalData(k, mode)) {
        try {
          RecordClosedReceipt(k, false, form);
        } catch (const Error&) {
        }
      }
      throw;
    }
  }
  if (closed && RecordsFiscalData(k, mode)) RecordClosedReceipt(k, closed_after_lost_link, form);

  mode_ref = mode;
  const HookName after{u"ProtectedModules.CloseCheck_CloseFiscalCheck_бул.ПостОбработка"};
  closed = PostProcess(FindHook(after, ByRef(form_ref)), closed, ByRef(kkm_ref), ByRef(mode_ref),
                       closed_after_lost_link, ByRef(form_ref));
  mode = GenToInteger(mode_ref);
  return closed;
}

void closesessionregistration(int32_t number, bool after_fiscal_check) {
  for (const Register kkm : DataModule::Get().Registers()) {
    if (number > 0 &&
        !GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", kkm.value().Get(u"номер"), number)))
      continue;
    if (GenString(kkm_getparam(kkm, u"ФФД"_s)) == u"1.2")
      kkm_closesessionregistrationmc(kkm, after_fiscal_check);
  }
}

}  // namespace tillon::cashier
