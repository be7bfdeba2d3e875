/*
 * Connects 1C's prepayment, advance, credit and correction calls to the functions of `cashier`: a
 * procedure takes the converted parameters by index, calls one function and stores what it returns
 * as the result. The indexes and accessors must agree with the kinds in the method's row, since
 * asking an integer parameter for its text, for example, raises. Nothing is caught here, so an
 * error fails the 1C call.
 */
#include "cashier/frame/prepayment_methods.h"

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/prepayment_checks.h"

namespace tillon::tallix {

void PrepaymentMethod(ArrayForm& call) { call.Result() = cashier::prepayment(call.Value(0), call.Value(1)); }

void ReturnPrepaymentMethod(ArrayForm& call) {
  call.Result() = cashier::returnprepayment(call.Value(0), call.Value(1));
}

void PrepaymentShipmentMethod(ArrayForm& call) {
  // ToText makes a separate text for the function; parameter 0 itself keeps the type it came with.
  call.Result() = cashier::prepaymentshipment(call.Value(0).ToText(), call.Value(1));
}

void AdvanceReceiptMethod(ArrayForm& call) { call.Result() = cashier::getadvancepayment(call.Value(0)); }

// The error text starts empty whatever 1C passed in it.
void AdvanceOffsetMethod(ArrayForm& call) {
  call.Text(4).clear();
  call.Result() =
      cashier::prepayoffset(call.Text(0), call.Integer(1), call.Boolean(2), call.Value(3), call.Text(4));
}

void ReturnAdvanceMethod(ArrayForm& call) {
  call.Result() = cashier::returnadvancepayment(call.Value(0), call.Value(1));
}

void CreditPaymentMethod(ArrayForm& call) {
  call.Result() = cashier::loanpayment(call.Value(0).ToText(), call.Value(1));
}

void ReturnCreditPaymentMethod(ArrayForm& call) {
  call.Result() = cashier::returnloanpayment(call.Value(0), call.Value(1));
}

void CorrectionMethod(ArrayForm& call) {
  call.Result() = cashier::correctcheck(call.Value(0), call.Value(1));
}

void CheckTransactionsByOneMethod(ArrayForm& call) {
  call.Result() = cashier::getchecktransactionsbyonetrans(call.Value(0));
}

}  // namespace tillon::tallix
