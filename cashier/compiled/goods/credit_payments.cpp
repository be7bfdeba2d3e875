// The payment of a credit: the goods of a check sold on credit loaded into the open check, which
// pays them off; and the manual return of a credit payment.
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/prepayment_checks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Both entry points put the open check into credit-payment mode, but differ in what they load.
// loanpayment turns an identifier into the credit's stored transactions, stops if the credit is
// paid off, switches the mode, and lets LoadCredit fill the form and settle discounts before the
// check is shown. If loading fails, it puts the earlier mode back and reopens the check.
// returnloanpayment loads no goods: after an optional question to the cashier it switches the mode
// and notifies the sale display. Neither starts on a partly closed check, one being viewed, or one
// that already has lines.
Value Data() { return DataModule::Get().value(); }
Value Global() { return AppDispatch(); }
void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }
void ShowError(const QString& text) { Global().Call(u"интерфошибка", text); }
int32_t Count(const Value& collection) { return GenToInteger(collection.Call(u"количество")); }
bool HasLines(const Value& form) { return Count(form.Get(u"составчека")) > 0; }
constexpr int32_t kMode = static_cast<int32_t>(CheckMode::kCreditPayment);
constexpr int32_t kCredit = static_cast<int32_t>(TransactionType::kCreditPayment);

// Loads the credit check's goods into the open check and settles the discounts for the payment.
// False when nothing is left to pay; the cashier has been told.
bool LoadCredit(Value check, const QString& identifier, const Value& form) {
  const Value data = Data();
  Value pick;
  bool success =
      GenToBoolean(form.Call(u"подобратьчекпотаблицетранзакций", ByRef(check), ByRef(pick), kMode));
  // Drops only this function's own handle, which is not used again; the caller keeps its own.
  check = Value();
  // The form may leave the pick table Undefined; there is nothing to empty then.
  if (!pick.IsEmpty()) pick.Call(u"очистить");
  // This message is for a selection that succeeded yet gave no lines; a failed selection falls
  // through to the plain return below.
  if (success && !HasLines(form)) {
    clearformandshowmessage(0, u"В чеке не найдены товары."_s, form);
    return false;
  }
  if (!success) return false;
  const Value pays = form.Get(u"видыоплаты");
  // Clearing the table removes its rows but not its columns, so the column may remain from an
  // earlier credit check and is searched for before being added.
  if (pays.Get(u"колонки").Call(u"найти", u"ОригСуммаВозврата"_s).IsEmpty())
    pays.Get(u"колонки").Call(u"добавить", u"ОригСуммаВозврата"_s);
  pays.Call(u"очистить");
  // Opens the change of temporary transactions that is closed after the discounts are settled. A
  // return added between the two calls would leave it open.
  data.Get(u"начатьизменениевременныхтранзакций");
  for (const Value t : data.Get(u"получитьвремтранзакциичека"))
    data.Call(u"изменитьвремтранзакцию", t.Get(u"код"), kOmitted, Global().Call(u"ТекущаяДата"));
  form.Get(u"функциискидки").Call(u"расчетскидки_возвратиличастичнаяотгрузка", identifier, kCredit, pick);
  data.Call(u"закончитьизменениевременныхтранзакций", true);
  // Lines are counted a second time because the discount settlement can leave the check without
  // goods, and then there is nothing to pay.
  if (!HasLines(form)) {
    clearformandshowmessage(0, u"Все товары отгружены"_s, form);
    return false;
  }
  return true;
}

}  // namespace

bool loanpayment(QString identifier, const Value& form) {
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true)) || GenToBoolean(form.Get(u"просмотрчека"))) {
    ResetForm(form);
    return false;
  }
  // The check must start without lines, since LoadCredit judges its result by whether the form has
  // any; goods already there would pass for goods of the credit.
  if (HasLines(form)) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value data = Data();
  vc_opencheck(true, data.Get(u"номерчека"), 0, true, 0);
  // Without an identifier the check is only put into credit-payment mode, with no goods loaded,
  // and the result is that of the switch.
  if (GenTrimAll(identifier).isEmpty()) {
    const bool switched = GenToBoolean(form.Call(u"переключитьрежимчека", kMode, true, false));
    ResetForm(form);
    return switched;
  }
  if (!TakeIdentifierOfFiscalQr(
          identifier, form, TransactionType::kCreditPayment,
          {u"Чек кредита не найден", u"Не удалось получить данные чека для оплаты кредита",
           u"Считанный чек не является чеком оплаты в кредит!"}))
    return false;
  const std::optional<Value> found =
      SharedTransactions(u"получитьтранзакциидляоплатыкредита", identifier,
                         u"Чек для оплаты кредита с данным идентификатором не найден в транзакциях");
  if (!found) return false;
  const Value& credits = *found;
  const Value first = GenGetItem(credits, 0);
  const Value last = GenGetItem(credits, Count(credits) - 1);
  // Paid off means that the last transaction has a zero sum while the first has a positive price:
  // a first price of 500 and a last sum of 0 is refused, a last sum of 120 goes on.
  if (GenToFloat(last.Get(u"сумма")) == Currency() && GenToFloat(first.Get(u"цена")) > Currency()) {
    ShowError(u"Кредит полностью оплачен!"_s);
    return false;
  }
  const Value check = getchecktransactionsbyonetrans(first);
  if (check.IsEmpty() || Count(check) == 0) {
    ShowError(u"Чек для оплаты кредита не найден в транзакциях"_s);
    return false;
  }
  // Read before the switch below changes the mode, so that a failed load can put it back.
  const Value saved_mode = form.Get(u"текущийрежимчека");
  if (!GenToBoolean(form.Call(u"переключитьрежимчека", kMode, true, false))) return false;
  if (!LoadCredit(check, identifier, form)) {
    ResetForm(form);
    // The mode is set directly, not through the switching method, and the check is reopened only
    // once the form has been reset and the mode restored.
    form.Set(u"текущийрежимчека", saved_mode);
    form.Call(u"открытьчек", true, true);
    return false;
  }
  ShowLoadedCheck(data, first, form);
  return true;
}

bool returnloanpayment(const Value&, const Value& form) {
  // A partly closed check is refused here without resetting the form, unlike in loanpayment.
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true))) return false;
  if (GenToBoolean(form.Get(u"просмотрчека"))) {
    ResetForm(form);
    return false;
  }
  if (HasLines(form)) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value data = Data();
  // The question is asked only when the setting is on; any answer other than "Да" cancels the
  // return.
  if (GenToBoolean(data.Get(u"подтверждениевозвратаоплатыкредита")) &&
      GenString(Global().Call(u"интерфвопросданет",
                              u"Вы действительно хотите оформить возврат оплаты кредита вручную?"_s)) !=
          u"Да") {
    ResetForm(form);
    return false;
  }
  vc_opencheck(false, data.Get(u"номерчека"), 0, true, 0);
  if (!GenToBoolean(form.Call(u"переключитьрежимчека", kMode, false))) {
    // A refused switch follows the first vc_opencheck call with a second one, whose last two
    // arguments are false and 3 instead of true and 0.
    vc_opencheck(false, data.Get(u"номерчека"), 0, false, 3);
    ResetForm(form);
    return false;
  }
  ResetForm(form);
  sendtosaledisplay(7, NewObject(u"структура", u"ТипВозврата"_s, 0));
  return true;
}

}  // namespace tillon::cashier
