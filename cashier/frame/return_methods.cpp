/*
 * Passes 1C's storno and return calls to the functions of `cashier`, one function a method, and
 * stores each answer as the result.
 */
#include "cashier/frame/return_methods.h"

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/returns/returns.h"

namespace tillon::tallix {

void StornoMethod(ArrayForm& call) {
  call.Result() = cashier::storno(call.Value(0), call.Value(1), call.Boolean(2));
}

void ReturnSaleMethod(ArrayForm& call) { call.Result() = cashier::returnsale(call.Value(0), call.Value(1)); }

void ReturnByTransactionsMethod(ArrayForm& call) {
  // The function works on local copies of these three; they go back into `call` only after it has
  // returned, so an error stores none.
  cashier::Value first = call.Value(1);
  cashier::Value last = call.Value(2);
  cashier::Value pos = call.Value(4);
  call.Result() = cashier::returnonecheckbynumber(call.Value(0), first, last, call.Integer(3), pos);
  call.Value(1) = first;
  call.Value(2) = last;
  call.Value(4) = pos;
}

void IsFiscalReturnMethod(ArrayForm& call) {
  call.Result() = cashier::checkreturnincurrentday(call.Value(0));
}

}  // namespace tillon::tallix
