// Gift cards of the configuration's catalogue, whose nominal the payment manager reads from the
// bank's gift-card service. The manager is the shared object "МенеджерОплат", looked up anew
// before every call on it.

#include "cashier/compiled/goods/steps.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// Card operations go through one shared payment manager, which is set up by properties and then
// called, so Prepare must succeed before each operation. Prepare tests that the manager supports
// the operation and sets the pay type, card number, terminal and check number; the caller then
// runs the operation and reads its results back from the manager. getgiftcardbybarcode works apart
// from this, matching a number against the catalogue alone. Money crosses to and from the manager
// in kopecks.
Value Manager() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МенеджерОплат");
}

// The manager made ready for an operation on the card; its pay-type index, or nothing after a
// refusal (shown already). `allowed` is the capability method of the operation.
std::optional<Value> Prepare(const Value& card, const QString& number, QStringView allowed,
                             QStringView nominal_allowed = {}) {
  const Value pay_type = card.Get(u"номербанковскойоплаты");
  // A card with no bank pay type is refused without a message, as is one whose nominal cannot be
  // read, further down.
  if (GenToInteger(pay_type) == 0) return std::nullopt;
  if (Manager().IsEmpty()) {
    ShowError(u"Менеджер оплат не загружен"_s);
    return std::nullopt;
  }
  Value pay_type_ref = pay_type;
  Value index = GenToInteger(Manager().Call(u"getpaytypeindex", ByRef(pay_type_ref)));
  if (GenToInteger(Manager().Call(allowed, ByRef(index))) == 0) {
    ShowError(u"Не загружен модуль менеджера оплат для вида оплаты \""_s +
              GenString(Manager().Call(u"getpaytype", ByRef(index))) + u"\""_s);
    return std::nullopt;
  }
  if (!nominal_allowed.isEmpty() && GenToInteger(Manager().Call(nominal_allowed, ByRef(index))) != 1)
    return std::nullopt;
  Manager().Set(u"paytype", index);
  // A zero answer means the terminal reads the card itself, so the number is passed on empty.
  const bool terminal_reads = GenToInteger(Manager().Call(u"readcardoncash", ByRef(index))) == 0;
  Manager().Set(u"cardnumber", terminal_reads ? QString() : number);
  const Value data = Data();
  Manager().Set(u"cashnumber", data.Call(u"получитьпостерминал", kOmitted).Get(u"код"));
  Manager().Set(u"checknumber", data.Get(u"номерчека"));
  return index;
}

void ReportFailure() {
  const Value code = Manager().Get(u"lasterror");
  // A zero code means the manager has no error to tell of, and the operation then fails without a
  // message.
  if (GenToInteger(code) == 0) return;
  const QString text = u"["_s + GenString(AppDispatch().Call(u"глФормат", code, u"ЧДЦ=0; ЧН=0; ЧГ=")) +
                       u"] "_s + GenString(Manager().Get(u"lasterrormsg"));
  ShowError(AppDispatch().Call(u"получитьязыковуюстроку", 71, NewObject(u"структура", u"п1", text)));
}

}  // namespace

Value getgiftcardbybarcode(const QString& number) {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  for (const QStringView column : {u"Код", u"Наименование", u"СтрокаПК"}) columns.Call(u"добавить", column);
  for (const Value entry : Data().Call(u"получитьподарочныекарты", kOmitted)) {
    const int32_t length = GenToInteger(entry.Get(u"длинакода"));
    // A zero length in the catalogue accepts numbers of any length, and an empty prefix below
    // accepts any beginning. Every card that fits is returned, so the table may have no rows or
    // several.
    if (length != 0 && GenStrLen(number) != length) continue;
    const QString prefix = GenString(entry.Get(u"префикс"));
    if (!prefix.isEmpty() && GenLeft(number, GenStrLen(prefix)) != prefix) continue;
    const Value row = table.Call(u"добавить", kOmitted);
    row.Set(u"код", entry.Get(u"код"));
    row.Set(u"наименование", entry.Get(u"наименование"));
    row.Set(u"строкапк", entry);
  }
  return table;
}

bool goodrecbygiftcard(const Value& record, const Value& card, const QString& number) {
  if (!Prepare(card, number, u"activategiftcardallow", u"getgiftcardnominalallow")) return false;
  // Zero means failure here. On success the nominal is left in the manager's amount, in kopecks:
  // 50000 is read as 500.00.
  if (GenToInteger(Manager().Call(u"getgiftcardnominal", kOmitted)) == 0) {
    ReportFailure();
    return false;
  }
  const Currency nominal = Currency::FromKopecks(GenToInteger(Manager().Get(u"amount")));
  // The card's goods are found by exact nominal; a nominal the card does not list yields no goods,
  // and the record is left untouched.
  const Value row = card.Get(u"товары").Call(u"найти", nominal, u"Номинал");
  if (row.IsEmpty()) return false;
  const Value goods = Data().Call(u"получитьтовар", row.Get(u"кодтовара"), u"Код");
  if (GenToBoolean(goods.Call(u"пустая"))) return false;
  record.Set(u"good", goods);
  record.Set(u"ed", Value());
  record.Set(u"barcodetype", 2);
  record.Set(u"sertnominal", nominal);
  record.Set(u"sertificatetype", card);
  record.Set(u"sertificate", row);
  record.Set(u"fixnominal", nominal != Currency());
  return true;
}

bool getpreactivationslip(const Value& card, const Value& nominal_row, Value& slip, const QString& number,
                          const Value& amount) {
  if (!Prepare(card, number, u"giftcardpreactivationslipallow")) return false;
  const Currency commission = GenToFloat(nominal_row.Get(u"суммакомиссии"));
  // The amount sent includes the commission, which is also sent separately: 1000 with a commission
  // of 30 gives 103000 and 3000 kopecks.
  Manager().Set(u"amount", (GenToFloat(amount) + commission).ToKopecks(Rounding::kHalfAway));
  Manager().Set(u"commission", commission.ToKopecks(Rounding::kHalfAway));
  if (GenToInteger(Manager().Call(u"giftcardpreactivationslip", kOmitted)) != 0) {
    // The slip is assigned only on success, so after a failure the caller's value is unchanged.
    slip = Manager().Get(u"stringforprint");
    return true;
  }
  ReportFailure();
  return false;
}

}  // namespace tillon::cashier
