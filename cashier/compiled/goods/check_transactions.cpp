// The whole check around one transaction of the shared transaction table: from the check's first
// transaction to its end, without the links and notes (types 64 and 80) that sit among them.
#include "cashier/compiled/goods/neighbours.h"
#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }

bool IsCheckEnd(const Value& t) {
  return GenToBoolean(Global().Call(u"этотранзакцияконцачека", t.Get(u"типтранзакции"), t.Get(u"секция")));
}

// The transaction types that end the part of a check that a transaction belongs to.
bool EndsCheck(int32_t type) { return type == 55 || type == 555 || type == 655 || type == 56 || type == 58; }

int32_t Count(const Value& table) { return GenToInteger(table.Call(u"количество")); }

}  // namespace

Value getchecktransactionsbyonetrans(const Value& transaction) {
  Value given = transaction;
  if (const auto handler =
          FindHook(HookName{u"ProtectedModules.GetCheckTransactionsByOneTrans.ПредОбработка"})) {
    Value answer = handler->Run(ByRef(given));
    if (handler->Refused()) return answer;
  }
  const Value data = DataModule::Get().value();
  Value pos = GenToInteger(given.Get(u"номерпос"));
  data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе"_s, true);
  Value transactions;
  for (;;) {
    transactions = data.Call(u"получитьтранзкциипономеручека", given.Get(u"номерчека"), kOmitted, ByRef(pos));
    const int32_t outcome = GenToInteger(Global().Call(u"отт_обработатьрезультатвыполнения", data, false));
    if (outcome == 0) break;
    if (outcome != -1) return Value();
  }
  if (transactions.IsEmpty()) return Value();
  const int32_t own_pos = GenToInteger(pos);
  const Value found = transactions.Call(
      u"найтистроки", NewObject(u"структура", u"НомерПОС, Код"_s, own_pos, given.Get(u"код")));
  if (found.IsEmpty() || Count(found) == 0) return Value();
  const Value own = GenGetItem(found, 0);

  int32_t i = GenToInteger(transactions.Call(u"индекс", own));
  while (i > 0) {
    --i;
    const Value t = GenGetItem(transactions, i);
    if (!GenToBoolean(Global().Call(u"СравнитьДваЗначения", t.Get(u"номерчека"), given.Get(u"номерчека"))) ||
        IsCheckEnd(t) || GenToInteger(t.Get(u"номерпос")) != own_pos) {
      ++i;
      break;
    }
  }
  for (; i > 0; --i) transactions.Call(u"удалить", 0);

  for (const int32_t type : {64, 80}) {
    const Value rows = transactions.Call(u"найтистроки", NewObject(u"структура", u"ТипТранзакции"_s, type));
    for (const Value row : rows) transactions.Call(u"удалить", row);
  }

  // A given link or note was deleted with the others and has no place left in its check.
  const Value position = transactions.Call(u"индекс", own);
  if (GenToInteger(position) < 0) return Value();
  int32_t last = Count(transactions) - 1;
  for (int32_t j = GenToInteger(position); j <= last; ++j) {
    if (EndsCheck(GenToInteger(GenGetItem(transactions, j).Get(u"типтранзакции")))) {
      last = j;
      break;
    }
  }
  for (int32_t k = Count(transactions) - 1 - last; k > 0; --k)
    transactions.Call(u"удалить", Count(transactions) - 1);
  return transactions;
}

}  // namespace tillon::cashier
