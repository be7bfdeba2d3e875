#include "cashier/frame/closing_methods.h"

#include "cashier/compiled/closing/closing.h"

namespace tillon::tallix {

void OpenCheckMethod(ArrayForm& call) { call.Result() = cashier::opencheck(call.Value(0), call.Value(1)); }

void CloseCheckMethod(ArrayForm& call) {
  call.Result() = cashier::closecheck(call.Integer(0), call.Value(1));
}

void SetCheckNumberMethod(ArrayForm&) { cashier::setchecknumber(); }

void CheckNumberFromTransactionsMethod(ArrayForm& call) {
  call.Result() = cashier::getchecknumberfromtrans(cashier::GenToInteger(call.Value(0)));
}

void ClearPictureCacheMethod(ArrayForm&) { cashier::очиститькэшкартинок(); }

void RowActivationMethod(ArrayForm& call) {
  cashier::приактивизациистрокитаблицы(call.Value(0), call.Value(1));
}

void MapSumOnRegistersMethod(ArrayForm& call) { cashier::mapsumonkkm(call.Value(0)); }

// A mode left Null counts as 0.
void DoMapSumOnRegistersMethod(ArrayForm& call) {
  const Variant& mode = call.Value(4);
  call.Result() =
      cashier::domapsumonkkm_бул(call.Value(0), call.Value(1), call.Fixed(2), call.Value(3),
                                 mode.IsEmpty() || mode.IsNull() ? 0 : cashier::GenToInteger(mode));
}

void RecountCheckModeSumsMethod(ArrayForm& call) { cashier::пересчитатьсуммыпорежимучека(call.Value(0)); }

void WritePayTypeTransactionsMethod(ArrayForm& call) {
  cashier::dowritepaytypestrans(call.Value(1), call.Fixed(0));
}

void DeletePayTypeTransactionsMethod(ArrayForm&) { cashier::dodeletepaytypestrans(); }

void ChooseSellerMethod(ArrayForm& call) { cashier::setassistant(call.Value(0)); }

void RegisterDiscountSumMethod(ArrayForm& call) {
  call.Result() = cashier::получитьсуммускидкиккм(call.Value(0), call.Integer(1), call.Value(2));
}

// A Null register stands for Undefined.
void BonusesBySchemeMethod(ArrayForm& call) {
  const Variant& kkm = call.Value(0);
  call.Result() = cashier::getbonuspaystructurebydiscountschemes(kkm.IsNull() ? cashier::Value() : kkm);
}

void RegisterDiscountPaymentsMethod(ArrayForm& call) {
  call.Result() = cashier::получитьсуммуоплатыскидкойккм(call.Value(0));
}

}  // namespace tillon::tallix
