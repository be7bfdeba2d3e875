// An earlier check found by its barcode or fiscal QR code: the actions it allows, which the
// configuration's handlers may extend, and the one the cashier picks.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// The transaction types the map keeps a goods code for.
constexpr int32_t kMapKeys[] = {13, 33, 500, 600, 700};

// One action: its value and presentation, and the map key whose goods code offers it (0: always;
// the return is offered when keys 13 and 33 are both blank).
struct Action {
  QStringView value;
  QStringView presentation;
  int32_t key;
};
// The list is filled in this order. Each value must equal a literal that
// выполнитьвыбранноедействиенадчеком compares with, so change the two together: a value with no
// match there would be offered and then do nothing.
constexpr Action kActions[] = {
    {u"Возврат", u"Возврат по чеку", -1},
    {u"Просмотр", u"Просмотр чека", 0},
    {u"ОтгрузкаПредоплаты", u"Отгрузка предоплаты", 600},
    {u"ОплатаКредита", u"Оплата кредита", 500},
    {u"ЗачетАванса", u"Зачет аванса", 700},
};

// Gives an empty string for a blank entry, which is how the callers tell that the check has no
// goods code for this key.
QString KeyText(const Value& map, int32_t key) { return GenString(map.Call(u"получить", key)); }

constexpr QStringView kCancelFirst =
    u"Перед выполнением операции требуется отменить текущий чек в форме регистрации";

}  // namespace

// Gathers the whole check around the transaction, files its goods codes by type, fills the choice
// form's list and runs the picked action. Each early return leaves the open check as it was.
void addcheckbybarcode(const Value& form, const Value& transaction) {
  const Value transactions = getchecktransactionsbyonetrans(transaction);
  // A check of fewer than two transactions is dropped without a message.
  if (transactions.IsEmpty() || GenToInteger(transactions.Call(u"количество")) < 2) return;
  const Value map = NewObject(u"соответствие");
  // Each key starts blank, so a type that the check doesn't hold reads as blank later and its
  // action is not offered.
  for (const int32_t key : kMapKeys) map.Call(u"вставить", key, QString());
  const bool prepayment_as_advance = SettingIs(u"использоватьчекпредоплатыдляоплатыавансом");
  for (const Value row : transactions) {
    const int32_t type = GenToInteger(row.Get(u"типтранзакции"));
    if (std::find(std::begin(kMapKeys), std::end(kMapKeys), type) == std::end(kMapKeys)) continue;
    // Section 0 marks the rows that count as an advance here. With the setting on, a type 600 row
    // of section 0 is filed under both 700 and 600, so its check offers ЗачетАванса and
    // ОтгрузкаПредоплаты; with the setting off it is filed under 600 alone.
    const bool advance =
        (type == 700 || (type == 600 && prepayment_as_advance)) && GenToInteger(row.Get(u"секция")) == 0;
    if (advance) map.Call(u"вставить", 700, row.Get(u"кодтовара"));
    // Skips only the row already filed under 700 above. Inserting replaces what the key held, so
    // with several rows of one type the last one's goods code stays.
    if (!(advance && type == 700)) map.Call(u"вставить", type, row.Get(u"кодтовара"));
  }
  const Value choice_form =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1");
  // The list is filled in place and not set back on the form. It is cleared first so that only
  // this check's actions are shown.
  Value list = choice_form.Get(u"списокчеков");
  list.Call(u"очистить");
  заполнитьсписокдействийнадчекомрасш(form, map, transactions, list);
  // The built-in filling always adds Просмотр, so an empty list means that a handler took over or
  // removed the entries. No form is opened then.
  if (GenToInteger(list.Call(u"количество")) == 0) return;
  const Value chosen = choice_form.Call(u"выполнитьоткрытиемодально");
  if (chosen.IsEmpty()) return;
  выполнитьвыбранноедействиенадчеком(form, chosen.Get(u"значение"), map, transactions);
}

// The outer of two layers of handlers: only this one hands them the transactions. The list comes
// by reference, so what a handler does to it reaches the caller.
void заполнитьсписокдействийнадчекомрасш(Value form, Value map, Value transactions, Value& list) {
  const auto before =
      FindHook({u"ProtectedModules.ЗаполнитьСписокДействийНадЧекомРасш.ПредОбработка"}, ByRef(form));
  // A handler that takes over here skips the built-in filling, the inner handlers and the post
  // handler below.
  if (PreProcess(before, ByRef(form), ByRef(map), ByRef(transactions), ByRef(list))) return;
  заполнитьсписокдействийнадчеком(form, map, list);
  const auto after =
      FindHook({u"ProtectedModules.ЗаполнитьСписокДействийНадЧекомРасш.ПостОбработка"}, ByRef(form));
  PostProcessProcedure(after, ByRef(form), ByRef(map), ByRef(transactions), ByRef(list));
}

void заполнитьсписокдействийнадчеком(Value form, Value map, Value& list) {
  const auto before =
      FindHook({u"ProtectedModules.ЗаполнитьСписокДействийНадЧеком.ПредОбработка"}, ByRef(form));
  if (PreProcess(before, ByRef(form), ByRef(map), ByRef(list))) return;
  for (const Action& action : kActions) {
    // The return is the one action that needs blanks. A check whose only filed code is 25 under
    // key 500 gets Возврат, Просмотр and ОплатаКредита; if key 13 held a code too, Возврат would
    // drop out.
    const bool offered = action.key == -1 ? KeyText(map, 13).isEmpty() && KeyText(map, 33).isEmpty()
                                          : action.key == 0 || !KeyText(map, action.key).isEmpty();
    if (offered) list.Call(u"добавить", action.value, action.presentation);
  }
  const auto after =
      FindHook({u"ProtectedModules.ЗаполнитьСписокДействийНадЧеком.ПостОбработка"}, ByRef(form));
  PostProcessProcedure(after, ByRef(form), ByRef(map), ByRef(list));
}

// Runs the picked action on the range from the first to the last transaction, which
// getchecktransactionsbyonetrans has already cut down to one check.
void выполнитьвыбранноедействиенадчеком(Value form, Value action, Value map, Value transactions) {
  const auto before =
      FindHook({u"ProtectedModules.ВыполнитьВыбранноеДействиеНадЧеком.ПредОбработка"}, ByRef(form));
  if (PreProcess(before, ByRef(form), ByRef(action), ByRef(map), ByRef(transactions))) return;
  // Read after the handler, which gets the action and the transactions by reference and may have
  // changed them.
  const int32_t count = GenToInteger(transactions.Call(u"количество"));
  const Value first = GenGetItem(transactions, 0);
  const Value last = GenGetItem(transactions, count - 1);
  const Value check_number = GenToInteger(last.Get(u"номерчека"));
  const QString chosen = GenString(action);
  // The actions that change the check want it empty.
  const auto may_change = [&](const QString& right) {
    if (!Right(right)) return false;
    if (GenToInteger(form.Get(u"составчека").Call(u"количество")) > 0) {
      ShowError(kCancelFirst.toString());
      return false;
    }
    return true;
  };
  // A value that matches none of the branches does nothing. An action that a handler adds to the
  // list must therefore be carried out by the handler above.
  if (chosen == u"Возврат") {
    if (may_change(u"АннулированиеВозвратПоНомеруЧека"_s)) {
      Value first_code = first.Get(u"код");
      Value last_code = last.Get(u"код");
      Value pos = first.Get(u"номерпос");
      ReturnOneCheckByNumber(form, first_code, last_code, GenToInteger(check_number), pos);
    }
  } else if (chosen == u"Просмотр") {
    if (may_change(u"ПросмотрПечатьЧека"_s)) {
      form.Call(u"просмотретьчекподиапазонутранзакций", first.Get(u"код"), last.Get(u"код"), check_number,
                first.Get(u"номерпос"));
    }
  } else if (chosen == u"ОтгрузкаПредоплаты") {
    if (may_change(u"ОтгрузкаПоПредоплате"_s)) prepaymentshipment(KeyText(map, 600), form);
  } else if (chosen == u"ОплатаКредита") {
    if (may_change(u"ВводЧекаОплатыКредита"_s)) loanpayment(KeyText(map, 500), form);
  } else if (chosen == u"ЗачетАванса") {
    const QString code = KeyText(map, 700);
    // The map keeps only the code, while the advance needs the row's type as well: it may be 600
    // or 700, since both can be filed under key 700. This branch doesn't ask may_change, so it
    // also runs when the open check has lines.
    const Value found = transactions.Call(u"найти", code, u"КодТовара");
    if (!found.IsEmpty())
      form.Call(u"функцияформырегистрации_зачетаванса", code, found.Get(u"типтранзакции"));
  }
}

}  // namespace tillon::cashier
