// The choice of the sold check of a return by number: the checks of that number rebuilt from the
// shared transaction table, less those cancelled, those that are returns themselves and those
// returned in full.
#include "cashier/compiled/goods/prepayment_checks.h"
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Finds returnable checks in one pass over the transactions of a number, gathering goods until a
// row ends the check. An ended check that is neither cancelled nor itself a return has its earlier
// returns subtracted, and becomes a candidate if goods remain. The cashier's choice is then
// located in the same transactions, and a walk backwards from it finds where the check begins. The
// pass relies on the rows of a check standing together, with the ending row last.
Value Data() { return DataModule::Get().value(); }

bool CountsNegatively(int32_t kind) { return kind >= 31 && kind <= 33; }
bool IsCancellation(int32_t kind) { return kind == 56 || kind == 58; }

// A shared-base read, asked again while the base answers -1. False when it failed.
template <class Read>
bool ReadSharedBase(Read read, bool inner) {
  const Value data = Data();
  for (;;) {
    read();
    // `inner` decides whether an extra false is passed: the reads of links and return checks pass
    // it, the first read by number does not.
    const int32_t answer =
        GenToInteger(inner ? AppDispatch().Call(u"отт_обработатьрезультатвыполнения", data, false)
                           : AppDispatch().Call(u"отт_обработатьрезультатвыполнения", data));
    if (answer == 0) return true;
    if (answer != -1) return false;
  }
}

Value GoodsTable() {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Get(u"колонки");
  columns.Call(u"добавить", u"КодТовара"_s);
  columns.Call(u"добавить", u"КоличествоТовара"_s);
  return table;
}

void AddGoods(const Value& table, const Value& transaction, int32_t kind) {
  const Value row = table.Call(u"добавить");
  row.Set(u"кодтовара", transaction.Get(u"кодтовара"));
  const Currency quantity = GenToFloat(transaction.Get(u"количество"));
  // Kinds 31 to 33 change sign: kind 31 with quantity 2 is added as -2, and a kind 32 row with -2
  // as +2, so the two cancel out when folded.
  row.Set(u"количествотовара", CountsNegatively(kind) ? -quantity : quantity);
}

// Subtracts from `sold` what the return checks linked to the sold check's end `end` gave back.
// False when a read failed.
bool SubtractReturns(const Value& end, const Value& sold) {
  const Value data = Data();
  Value links;
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  if (!ReadSharedBase(
          [&] { links = data.Call(u"отт_получить80транзакции", end.Get(u"код"), end.Get(u"номерпос")); },
          true))
    return false;
  // One table serves all the links and is cleared for each, so a return check's goods are not
  // counted twice.
  const Value returned = GoodsTable();
  for (const Value link : links) {
    returned.Call(u"очистить");
    Value return_check;
    data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
    if (!ReadSharedBase(
            [&] {
              return_check =
                  data.Call(u"отт_получитьтранзакциичековвозвратов", link.Get(u"код"), link.Get(u"номерчека"),
                            link.Get(u"дататранзакции"), link.Get(u"номерпос"));
            },
            true))
      return false;
    for (const Value t : return_check) {
      const int32_t kind = GenToInteger(t.Get(u"типтранзакции"));
      if (IsGoodsType(kind)) {
        AddGoods(returned, t, kind);
      } else if (kind == 55) {
        // Row 55 ends the return check and its goods count; a cancellation empties them, so a
        // cancelled return takes nothing off the sold quantity.
        break;
      } else if (IsCancellation(kind)) {
        returned.Call(u"очистить");
        break;
      }
    }
    returned.Call(u"свернуть", u"КодТовара"_s, u"КоличествоТовара"_s);
    for (const Value row : returned) {
      const Value found = sold.Call(u"найти", row.Get(u"кодтовара"), u"КодТовара");
      // Goods that the sold check does not have are passed over.
      if (found.IsEmpty()) continue;
      // Added, not subtracted, because returned goods of kinds 31 to 33 already carry a minus: 3
      // sold and -2 returned leaves 1.
      found.Set(u"количествотовара",
                GenToFloat(found.Get(u"количествотовара")) + GenToFloat(row.Get(u"количествотовара")));
    }
  }
  return true;
}

void DropReturnedGoods(const Value& sold) {
  // Runs from the end because deleting a row shifts the ones after it. A quantity of exactly zero
  // is dropped as well.
  for (int32_t i = GenToInteger(sold.Call(u"количество")) - 1; i >= 0; --i) {
    const Value row = GenGetItem(sold, i);
    if (GenToFloat(row.Get(u"количествотовара")) <= Currency()) sold.Call(u"удалить", row);
  }
}

}  // namespace

void selectcheckforreturnfromtrans(int32_t number, Value& first, Value& last, Value& pos, const Value& form,
                                   Value& chosen) {
  const Value data = Data();
  // Cleared before anything can fail, so every early return below leaves the caller with Empty.
  chosen = Value();
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  Value transactions;
  if (!ReadSharedBase(
          [&] {
            // Placed inside the read, so each retry sets it again; the shared-base setting above
            // is made once.
            data.Call(u"отт_установитьнастройкубд", u"КодОперации"_s, 1);
            Value number_ref = number;
            transactions = data.Call(u"получитьтранзкциипономеручека", ByRef(number_ref), Value(), Value(),
                                     data.Get(u"пределвозвратапросмотрачека"));
          },
          false))
    return;
  const int32_t count = transactions.IsEmpty() ? 0 : GenToInteger(transactions.Call(u"количество"));
  if (count == 0) return;

  const Value candidates = NewObject(u"списокзначений");
  const Value sold = GoodsTable();
  const Value analogs = AppDispatch().Call(u"получитьаналогитиповтранзакций", false);
  bool is_return = false;
  CheckSort sort = CheckSort::kOrdinary;
  // Resets everything gathered about one check. It must run at every ending row, or goods and
  // marks would leak into the next check.
  const auto next_check = [&] {
    sold.Call(u"очистить");
    is_return = false;
    sort = CheckSort::kOrdinary;
  };
  // Goods, goods, 55 may yield a candidate; goods then 56 yields none; goods, 80, 55 yields none
  // because 80 marks a return.
  for (const Value t : transactions) {
    const int32_t kind = AnalogType(analogs, GenToInteger(t.Get(u"типтранзакции")), sort);
    if (IsGoodsType(kind)) {
      AddGoods(sold, t, kind);
      continue;
    }
    if (IsCancellation(kind)) {
      next_check();
      continue;
    }
    if (kind != 55) {
      if (kind == 80) is_return = true;
      continue;
    }
    if (is_return) {
      next_check();
      continue;
    }
    // Folding comes before the subtraction because that looks up one row per product; a product
    // sold on two lines must be a single row by then.
    sold.Call(u"свернуть", u"КодТовара"_s, u"КоличествоТовара"_s);
    // A failed read gives up the whole selection, including candidates already found.
    if (!SubtractReturns(t, sold)) return;
    DropReturnedGoods(sold);
    // One product with a positive quantity left is enough to offer the check. The list holds its
    // end transaction as the value.
    if (GenToInteger(sold.Call(u"количество")) > 0)
      candidates.Call(u"добавить", t, CheckPresentation(number, t, sort));
    // Each check is of its own sort: a prepayment before it does not make it one.
    next_check();
  }
  if (GenToInteger(candidates.Call(u"количество")) == 0) return;

  const Value choice = selectcheckforreturnfromlist(form, candidates);
  if (choice.IsEmpty()) return;
  int32_t index = count - 1;
  // Compares codes from the last row down, to get the position of the chosen end transaction that
  // the walk below starts from.
  while (index > 0 && !двацелыхравны_бул(GenToInteger(GenGetItem(transactions, index).Get(u"код")),
                                         GenToInteger(choice.Get(u"код"))))
    --index;
  const Value found = GenGetItem(transactions, index);
  last = found.Get(u"код");
  first = last;
  pos = found.Get(u"номерпос");
  // Goes back until the end of the previous check or a row of another POS. With codes 10 to 13,
  // where 10 and 13 are ends, choosing 13 gives last 13 and first 11.
  for (int32_t i = index - 1; i >= 0; --i) {
    const Value t = GenGetItem(transactions, i);
    if (GenToBoolean(
            AppDispatch().Call(u"этотранзакцияконцачека", t.Get(u"типтранзакции"), t.Get(u"секция"))) ||
        !GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", t.Get(u"номерпос"), pos)))
      break;
    const int32_t kind = GenToInteger(t.Get(u"типтранзакции"));
    // Types 64 and 66 do not count as the beginning, but the walk goes on past them: if 11 were a
    // 64, first would be 12.
    if (kind != 64 && kind != 66) first = t.Get(u"код");
  }
  // Set last, together with the codes and POS above, so a chosen check comes with all of them.
  chosen = found;
}

Value selectcheckforreturnfromlist(const Value& form, const Value& list) {
  Value choice;
  Value form_ref = form;
  Value list_ref = list;
  const Value modules = LogicalModules();
  const auto find = [&](QStringView hook) -> std::optional<HookHandler> {
    const Value handler = modules.Call(u"получитьобработчик", hook, ByRef(form_ref));
    if (handler.IsEmpty()) return std::nullopt;
    return HookHandler(handler, HookName{hook}.Method());
  };
  // A result from this hook is final: neither the dialog nor the later hook runs.
  if (const auto taken =
          PreProcessWithResult(find(u"ProtectedModules.SelectCheckForReturnFromList.ПредОбработка"), choice,
                               form_ref, ByRef(list_ref)))
    return *taken;
  if (GenToInteger(list.Call(u"количество")) == 1) {
    choice = GenGetItem(list, 0).Get(u"значение");
  } else {
    const Value dialog = AppDispatch()
                             .Get(u"менеджеробъектов")
                             .Call(u"получитьобщийобъект", u"Регистрация.ФормаВыбораНомер1"_s);
    dialog.Set(u"списокчеков", list);
    const Value item = dialog.Call(u"выполнитьоткрытиемодально");
    // A cancelled dialog returns at once, so the later hook is not asked.
    if (item.IsEmpty()) return Value();
    choice = item.Get(u"значение");
  }
  const auto after = find(u"ProtectedModules.SelectCheckForReturnFromList.ПостОбработка");
  if (after) {
    // The choice is handed over before the hook runs, so the hook can see it; its answer replaces
    // the choice only when Refused() is true.
    after->SetResult(choice);
    const Value answer = after->Run(form_ref, list_ref);
    if (after->Refused()) choice = answer;
  }
  return choice;
}

}  // namespace tillon::cashier
