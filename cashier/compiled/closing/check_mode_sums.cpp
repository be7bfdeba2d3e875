// The sums of a prepayment or a credit repayment: each register pays a given amount rather than
// its lines' own sums, and the amount is spread over the register's lines. And a register's
// discount sums: from the check's discount transactions, and from its pay rows that the register
// does not record as payments.
#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return DataModule::Get().value(); }
bool Same(const Value& a, const Value& b) {
  return GenToBoolean(Global().Call(u"СравнитьДваЗначения", a, b));
}

// What register `key` pays in the check mode: its credit repayment or its prepayment.
Currency RegisterAmount(const Value& key, bool credit) {
  const Value list = Data().Get(u"списокккм");
  const int32_t number = GenToInteger(key);
  if (number <= 0 || number > GenToInteger(list.Call(u"количество"))) return Currency(0);
  return GenToFloat(GenGetItem(list, number - 1).Get(credit ? u"суммагашениякредита" : u"суммапредоплаты"));
}

// Adds `item` to the array of `groups` under `key`, making the array at the key's first item.
void AddToGroup(const Value& groups, const Value& key, const Value& item) {
  Value group = groups.Call(u"получить", key);
  if (group.IsEmpty()) {
    group = NewObject(u"массив");
    groups.Call(u"вставить", key, group);
  }
  group.Call(u"добавить", item);
}

}  // namespace

void пересчитатьсуммыпорежимучека(const Value& form) {
  Value context = form;
  const HookName hook{u"ProtectedModules.ПересчитатьСуммыПоРежимуЧека.ПредОбработка"};
  if (PreProcess(FindHook(hook, ByRef(context)), ByRef(context))) return;
  const Value mode = form.Get(u"текущийрежимчека");
  const bool credit = Same(mode, 3);
  if (!Same(mode, 2) && !credit) return;
  const Value data = Data();
  // The register's amount with the check's sign, brought onto a group's rows.
  const auto spread = [&](const Value& key, Value& rows, QStringView column) {
    const Currency amount = RegisterAmount(key, credit);
    const Currency sign = Currency(GenToInteger(form.Call(u"получитьзнаксуммычека")));
    form.Get(u"функциискидки")
        .Call(u"номализоватьсуммывколлкции", amount.Times(sign, Rounding::kHalfEven), ByRef(rows), column);
  };
  if (GenToBoolean(form.Get(u"просмотрчека"))) {
    const Value groups = NewObject(u"соответствие");
    for (const Value line : form.Get(u"составчека")) {
      line.Set(u"суммапорежимучека", 0);
      if (GenToInteger(form.Call(u"влияниепокупкинасуммучека", line)) != 0)
        AddToGroup(groups, line.Get(u"номерлуккм"), line);
    }
    for (const Value group : groups) {
      Value lines = group.Get(u"значение");
      spread(group.Get(u"ключ"), lines, u"СуммаСоСкидкой");
      for (const Value line : lines) {
        line.Set(u"суммапорежимучека", line.Get(u"суммасоскидкой"));
        line.Set(u"суммасоскидкой",
                 GenToFloat(line.Get(u"суммапокупки")) - GenToFloat(line.Get(u"суммаскидки")));
      }
    }
    return;
  }
  const Value temporary = data.Get(u"получитьвремтранзакциичека");
  const Value groups = NewObject(u"соответствие");
  for (const Value line : form.Get(u"составчека")) {
    line.Set(u"суммапорежимучека", 0);
    if (GenToInteger(form.Call(u"влияниепокупкинасуммучека", line)) == 0) continue;
    const Value t = temporary.Call(u"найти", GenToInteger(line.Get(u"номерстроки")) * 100, u"Код");
    if (t.IsEmpty() || GenToFloat(t.Get(u"количество")) == Currency(0)) continue;
    AddToGroup(groups, t.Get(u"номерлуккм"), t);
    t.Set(u"сумма", line.Get(u"суммасоскидкой"));
  }
  const Value lines = form.Get(u"составчека");
  for (const Value group : groups) {
    Value transactions = group.Get(u"значение");
    spread(group.Get(u"ключ"), transactions, u"Сумма");
    for (const Value t : transactions) {
      const int32_t code = GenToInteger(t.Get(u"код"));
      GenGetItem(lines, code / 100 - 1).Set(u"суммапорежимучека", Global().Call(u"абс", t.Get(u"сумма")));
      if (!GenToBoolean(form.Get(u"просмотрчека")))
        data.Call(u"изменитьвремтранзакцию", code, kOmitted, kOmitted, kOmitted, kOmitted, kOmitted, kOmitted,
                  t.Get(u"сумма"));
    }
  }
}

Currency получитьсуммускидкиккм(const Value& kkm, int32_t kind, const Value& form) {
  const int32_t base = kind != 0 ? 15 : 35;
  Value kind_ref = kind;
  const Value selection = form.Get(u"ид_окна").IsEmpty()
                              ? form.Call(u"получитьтаблицутранзакций", ByRef(kind_ref))
                              : Data().Call(u"получитьвыборкускидок", ByRef(kind_ref));
  Currency sum;
  if (GenToInteger(selection.Call(u"количество")) == 0) return sum;
  for (const Value t : selection) {
    const int32_t type = GenToInteger(t.Get(u"типтранзакции"));
    if (!isvalidkkm_бул(kkm, t) || type < base || type > base + 3) continue;
    const QString digits =
        GenString(Global().Call(u"глФормат", t.Get(u"типтранзакции"), u"ЧДЦ=0; ЧН=0; ЧГ="));
    const int32_t digit = digits.right(1).toInt();
    const Currency amount = GenToFloat(Global().Call(u"абс", t.Get(u"сумма")));
    sum = digit == 5 || digit == 7 ? sum + amount : sum - amount;
  }
  return sum;
}

Currency получитьсуммуоплатыскидкойккм(const Value& kkm) {
  Currency sum;
  const Value pays = kkm.Get(u"видыоплаты");
  if (!pays.IsEmpty()) {
    for (const Value row : pays) {
      // A row that pays nothing is passed over before its pay type is looked at.
      if (GenToFloat(row.Get(u"сумма")) == Currency(0)) continue;
      const Value cache = row.Get(u"строкаво").Get(u"строкакэш");
      if (GenToInteger(cache.Get(u"номероплатывккм")) != 0 || GenToBoolean(cache.Get(u"учитыватькакскидку")))
        continue;
      sum = sum + GenToFloat(row.Get(u"сумма"));
    }
  }
  const Currency check_sum = GenToFloat(kkm.Get(u"сумма")) - GenToFloat(kkm.Get(u"суммаскидки"));
  if (check_sum > Currency(0) && check_sum < sum) sum = check_sum;
  return sum;
}

}  // namespace tillon::cashier
