// The correction of a closed check: the checks of the number the cashier gives are found in the
// shared transaction table, one is chosen and loaded into the open check in the correction mode,
// each line's discount folded into its price.
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/goods/prepayment_checks.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
Value Global() { return AppDispatch(); }
void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }
int32_t Count(const Value& collection) { return GenToInteger(collection.Call(u"количество")); }
constexpr int32_t kMode = static_cast<int32_t>(CheckMode::kCorrection);

// A read of the shared base judged with the outcome's second argument False, asked again on -1.
template <class Read>
bool ReadWithOutcome(Read read) {
  // The read may run several times, so it should only assign its result and change nothing else.
  // Outcome 0 ends with success, -1 repeats the read, and any other value gives up.
  const Value data = Data();
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  for (;;) {
    read();
    const int32_t outcome = GenToInteger(Global().Call(u"отт_обработатьрезультатвыполнения", data, false));
    if (outcome == 0) return true;
    if (outcome != -1) return false;
  }
}

}  // namespace

// Turns a transaction type into its basic type, so that the caller tests one set of numbers for
// all sorts of check. If 655 has the analog 55, it returns 55 and sets the sort to prepayment; a
// type without an analog comes back unchanged and leaves the sort alone.
int32_t AnalogType(const Value& analogs, int32_t own, CheckSort& sort) {
  const Value analog = analogs.Call(u"получить", own);
  if (analog.IsEmpty()) return own;
  if (own > 600 && own < 699)
    sort = CheckSort::kPrepayment;
  else if (own > 500 && own < 599)
    sort = CheckSort::kCreditPayment;
  return GenToInteger(analog);
}

// Builds the line the cashier chooses by, with the date and sum taken from the check's end
// transaction, for example "Чек №12 от 05.03.2024 на сумму 150.00".
QString CheckPresentation(int32_t number, const Value& end, CheckSort sort) {
  const Value global = Global();
  QString prefix = u"Чек №"_s;
  if (GenToBoolean(global.Call(u"СравнитьДваЗначения", static_cast<int32_t>(sort), 2)))
    prefix = u"Предоплата №"_s;
  else if (GenToBoolean(global.Call(u"СравнитьДваЗначения", static_cast<int32_t>(sort), 3)))
    prefix = u"Оплата кредита №"_s;
  return prefix + GenString(global.Call(u"глФормат", number, u"ЧДЦ=0; ЧН=0; ЧГ="_s)) + u" от " +
         GenString(global.Call(u"глФормат", end.Get(u"дататранзакции"), u"ДФ=dd.MM.yyyy"_s)) + u" на сумму " +
         GenString(global.Call(u"глФормат", end.Get(u"сумма"), u"ЧДЦ=2; ЧН=0.00; ЧРД=.; ЧГ="_s));
}

// Goes through the transactions once to collect the closed checks that still have goods, lets the
// cashier choose if there are several, then walks back from the chosen end to find the range.
// Returns the end transaction and fills first, last and pos; on an empty result these three are
// left untouched.
Value selectcheckforcorrectionfromtrans(int32_t number, Value& first, Value& last, Value& pos) {
  const Value data = Data();
  Value transactions;
  Value number_ref = number;
  if (!ReadSharedBase([&] {
        transactions = data.Call(u"получитьтранзкциипономеручека", ByRef(number_ref), Value(), Value(),
                                 data.Get(u"пределвозвратапросмотрачека"));
      }))
    return Value();
  const int32_t count = transactions.IsEmpty() ? 0 : Count(transactions);
  if (count == 0) return Value();

  const Value list = NewObject(u"списокзначений");
  // Holds the goods of the check being read and is emptied at each check's end, so quantities
  // never run over into the next check.
  const Value goods = NewObject(u"таблицазначений");
  goods.Get(u"колонки").Call(u"добавить", u"КодТовара"_s);
  goods.Get(u"колонки").Call(u"добавить", u"КоличествоТовара"_s);
  const Value analogs = Global().Call(u"получитьаналогитиповтранзакций", false);
  CheckSort sort = CheckSort::kOrdinary;
  for (const Value t : transactions) {
    const int32_t basic = AnalogType(analogs, GenToInteger(t.Get(u"типтранзакции")), sort);
    if (IsGoodsType(basic)) {
      const Value row = goods.Call(u"добавить");
      row.Set(u"кодтовара", t.Get(u"кодтовара"));
      const Currency quantity = GenToFloat(t.Get(u"количество"));
      // Basic types from 31 up take goods out of the check, so a sale of 2 and a reversal of 2 add
      // up to 0.
      row.Set(u"количествотовара", basic >= 31 ? -quantity : quantity);
    } else if (basic == 56 || basic == 58) {
      // These types end a check without making it a candidate: its goods and sort are thrown away.
      goods.Call(u"очистить");
      sort = CheckSort::kOrdinary;
    } else if (basic == 55) {
      goods.Call(u"свернуть", u"КодТовара"_s, u"КоличествоТовара"_s);
      // Goes from the end so that a deletion doesn't shift the rows still to be looked at.
      for (int32_t i = Count(goods) - 1; i >= 0; --i) {
        const Value row = GenGetItem(goods, i);
        if (GenToFloat(row.Get(u"количествотовара")) == Currency()) goods.Call(u"удалить", row);
      }
      // A check whose goods all cancelled out has no rows left and is not offered.
      if (Count(goods) > 0) list.Call(u"добавить", t, CheckPresentation(GenToInteger(number_ref), t, sort));
      goods.Call(u"очистить");
      // Each check is of its own sort: a prepayment before it does not make it one.
      sort = CheckSort::kOrdinary;
    }
  }
  const int32_t candidates = Count(list);
  if (candidates == 0) return Value();
  Value chosen;
  // A single candidate is taken without asking.
  if (candidates == 1) {
    chosen = GenGetItem(list, 0).Get(u"значение");
  } else {
    const Value choice_form =
        Global().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1"_s);
    choice_form.Set(u"списокчеков", list);
    const Value answer = choice_form.Call(u"выполнитьоткрытиемодально");
    if (answer.IsEmpty()) return Value();
    chosen = answer.Get(u"значение");
  }

  // Finds the chosen transaction's place by its code, from the end; the walk below goes on from
  // the same index.
  int32_t i = count - 1;
  Value t = GenGetItem(transactions, i);
  while (i > 0 && !двацелыхравны_бул(GenToInteger(chosen.Get(u"код")), GenToInteger(t.Get(u"код")))) {
    --i;
    t = GenGetItem(transactions, i);
  }
  first = t.Get(u"код");
  last = first;
  pos = t.Get(u"номерпос");
  // Steps back to the end of the previous check or to another pos. With codes 101 (a check's end),
  // 102 (type 64), 103 and 104 (chosen), last is 104 and first becomes 103: 102 is passed over, as
  // a range must not start at type 64, and 101 stops the walk.
  while (i > 0) {
    --i;
    t = GenGetItem(transactions, i);
    if (GenToBoolean(Global().Call(u"этотранзакцияконцачека", t.Get(u"типтранзакции"), t.Get(u"секция"))) ||
        !GenToBoolean(Global().Call(u"СравнитьДваЗначения", t.Get(u"номерпос"), pos)))
      break;
    if (GenToInteger(t.Get(u"типтранзакции")) != 64) first = t.Get(u"код");
  }
  return chosen;
}

// The last step of a correction, run when the form is already loaded and repriced. The handler's
// answer counts only if it refuses; in all other cases the result is true.
bool correctonecheckbynumber_success(const Value& transactions, const Value& form, const Value& loading) {
  Value form_ref = form;
  const auto handler =
      FindHook(HookName{u"ProtectedModules.CorrectOneCheckByNumber_Success.ПредОбработка"}, ByRef(form_ref));
  if (!handler) return true;
  handler->SetResult(true);
  Value transactions_ref = transactions;
  Value loading_ref = loading;
  const Value answer = handler->Run(ByRef(transactions_ref), ByRef(form_ref), ByRef(loading_ref));
  if (handler->Refused()) return GenToBoolean(answer);
  return true;
}

// Loads the range twice: first into the loading context as a trial, then into the form itself.
// Only a trial that succeeds and yields lines lets the open check's temporary transactions be
// deleted.
bool correctonecheckbynumber(const Value& form, const Value& loading, Value& first, Value& last,
                             int32_t number, Value& pos) {
  Value form_ref = form;
  Value loading_ref = loading;
  Value number_ref = number;
  const HookName before{
      u"_ЗащищеннаяКомпонента.ФункцияФормыCheckOperation_CorrectOneCheckByNumber.ПредОбработка"};
  if (const auto handler = FindHook(before, ByRef(form_ref))) {
    // The default answer for a handler that refuses without setting a result: the correction then
    // counts as not done.
    handler->SetResult(false);
    const Value answer = handler->Run(ByRef(form_ref), ByRef(loading_ref), ByRef(first), ByRef(last),
                                      ByRef(number_ref), ByRef(pos));
    if (handler->Refused()) return GenToBoolean(answer);
  }
  const Value data = Data();
  Value transactions;
  if (!ReadWithOutcome([&] {
        transactions = data.Call(u"получитьтранзакцииподиапазону", ByRef(first), ByRef(last), ByRef(pos));
      }))
    return false;
  const Value old_mode = form_ref.Get(u"текущийрежимчека");
  // One row of type 13 or 33 is enough to treat the whole check as a return.
  const bool is_return = !transactions.Call(u"найти", 13, u"ТипТранзакции").IsEmpty() ||
                         !transactions.Call(u"найти", 33, u"ТипТранзакции").IsEmpty();

  // The table and mode are passed by reference, so each load gets new ones and the second starts
  // from the same values as the trial.
  const auto load = [&](const Value& context) {
    context.Set(u"типчека_продажа", !is_return);
    Value table;
    Value mode = kMode;
    return GenToBoolean(
        context.Call(u"подобратьчекпотаблицетранзакций", ByRef(transactions), ByRef(table), ByRef(mode)));
  };
  // A failed trial resets only the loading context; the temporary transactions have not been
  // touched yet.
  if (!load(loading_ref)) {
    loading_ref.Call(u"функцияформырегистрации_сброс");
    return false;
  }
  // A load can succeed and still bring no lines. The cashier is then told so with the check's
  // number, and the loading context gets back the mode read before the loads.
  if (Count(loading_ref.Get(u"составчека")) == 0) {
    const QString text = GenString(
        Global().Call(u"получитьязыковуюстроку", 273, NewObject(u"структура", u"п1"_s, number_ref)));
    clearformandshowmessage(0, text, form_ref);
    loading_ref.Set(u"текущийрежимчека", old_mode);
    loading_ref.Call(u"открытьчек", true, true);
    return false;
  }
  loading_ref.Set(u"номероригчекапродажи", number_ref);

  // The deletions stand between the start and end calls as one change. They come after the trial
  // because nothing below puts these transactions back, not even when the second load fails.
  data.Call(u"начатьизменениевременныхтранзакций");
  for (const Value t : data.Get(u"получитьвремтранзакциичека"))
    data.Call(u"удалитьвремтранзакцию", t.Get(u"код"));
  data.Call(u"закончитьизменениевременныхтранзакций", true);

  if (!load(form_ref)) {
    form_ref.Call(u"функцияформырегистрации_сброс");
    return false;
  }
  form_ref.Set(u"номероригчекапродажи", number_ref);
  const Value rounding = data.Get(u"коэффокругленияцены");
  for (const Value line : form_ref.Get(u"составчека")) {
    // Lines that don't affect the check's sum keep their prices and discounts.
    if (GenToFloat(form_ref.Call(u"влияниепокупкинасуммучека", line)) == Currency()) continue;
    // The discount moves into the price, so it must not stay beside it or it would count twice. A
    // line of 2 at 50.00 with 10.00 off becomes 2 at 45.00 with no discount.
    line.Set(u"суммаскидки", 0);
    line.Set(u"процентскидки", 0);
    const Currency sum = GenToFloat(line.Get(u"суммасоскидкой")).Round(4, Rounding::kHalfEven);
    const Currency quantity = GenToFloat(line.Get(u"количествосостава"));
    // The price is rounded by the configured coefficient, but the line keeps its own sum. If that
    // rounds to 0.01, a sum of 100.00 for 3 gives a price of 33.33 and the sum stays 100.00, not
    // 99.99.
    const Currency price =
        GenToFloat(Global().Call(u"округлить", sum.DividedBy(quantity, Rounding::kHalfEven), rounding))
            .Round(4, Rounding::kHalfEven);
    for (const QStringView name : {u"цена", u"оригцена", u"ценасостава"}) line.Set(name, price);
    for (const QStringView name : {u"суммапокупки", u"суммапокупкисостава"}) line.Set(name, sum);
  }
  // Called once all lines carry their new prices and zeroed discounts.
  form_ref.Call(u"рассчетскидки");
  return correctonecheckbynumber_success(transactions, form_ref, loading_ref);
}

// Checks the state of the form, asks the cashier to confirm and to give a number, then finds the
// check and corrects it. Every refusal returns false after a call that clears the form, some with
// a message.
bool correctcheck(const Value& form, const Value& loading) {
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true)) || GenToBoolean(form.Get(u"просмотрчека"))) {
    ResetForm(form);
    return false;
  }
  // The correction fills the open check itself, so it must have no lines yet.
  if (Count(form.Get(u"составчека")) > 0) {
    clearformandshowmessage(45, QString(), form);
    return false;
  }
  const Value global = Global();
  // Any answer other than "Да" cancels.
  if (GenString(global.Call(u"интерфвопросданет", u"Вы действительно хотите оформить коррекцию чека?"_s)) !=
      u"Да") {
    ResetForm(form);
    return false;
  }
  Value mode = kMode;
  const Value asked = form.Call(u"получитьномерчека", ByRef(mode));
  if (asked.IsEmpty()) {
    ResetForm(form);
    return false;
  }
  const int32_t number = GenToInteger(asked);
  const Value data = Data();
  // The right is asked for before the database settings are changed, so this exit has nothing to
  // reset.
  if (!GenToBoolean(data.Call(u"праводоступно", u"СформироватьЧекКоррекции"_s, true, false))) {
    clearformandshowmessage(142, QString(), form);
    return false;
  }
  // Once the setting is made, each way out must call отт_сброситьнастройкибд with this same flag,
  // as both paths below do.
  const bool keep = GenToBoolean(data.Get(u"отт_устанавливатьсохранениенастроек"));
  if (keep) data.Call(u"отт_установитьнастройкубд", u"СохранятьНастройкиУспешнойОперацииБД"_s, true);
  Value first, last, pos;
  const Value chosen = selectcheckforcorrectionfromtrans(number, first, last, pos);
  // Covers a failed read, no check with goods left under this number, and a choice form closed
  // without a choice; all three show the same message.
  if (chosen.IsEmpty()) {
    data.Call(u"отт_сброситьнастройкибд", keep);
    const QString text = GenString(global.Call(
        u"получитьязыковуюстроку", 69,
        NewObject(u"структура", u"п1"_s, global.Call(u"глФормат", number, u"ЧДЦ=0; ЧН=0; ЧГ="_s))));
    clearformandshowmessage(0, text, form);
    return false;
  }
  const bool result = correctonecheckbynumber(form, loading, first, last, number, pos);
  data.Call(u"отт_сброситьнастройкибд", keep);
  // Done after success and failure alike, which is why the result is kept in a variable first.
  ResetForm(form);
  return result;
}

}  // namespace tillon::cashier
