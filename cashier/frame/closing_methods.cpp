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

}  // namespace tillon::tallix
