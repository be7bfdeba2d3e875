/*
 * Connects 1C's receipt calls to the functions of `cashier`. The small helpers at the top read a
 * parameter as a run-time value, as a register or with Null turned to Empty; the procedures
 * combine them with the typed accessors and store the answer as the result, where there is one.
 * The index of a parameter is its place in the method's row, so a change of the row's order has to
 * be followed here.
 */
#include "cashier/frame/receipt_methods.h"

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"

namespace tillon::tallix {
namespace {

using cashier::Register;

// Gives a reference to the parameter, so a value stored in it earlier in the same procedure is the
// one read here.
const cashier::Value& V(ArrayForm& call, int index) {
  return static_cast<const cashier::Value&>(call.Value(index));
}
// The register is the first parameter by default; PrintBuyMethod and RegisterSaleMethod have
// another one before it and pass 1.
Register Kkm(ArrayForm& call, int index = 0) { return Register(V(call, index)); }
// A parameter for which Null stands for Undefined.
cashier::Value NullIsEmpty(ArrayForm& call, int index) {
  return call.Value(index).IsNull() ? cashier::Value() : V(call, index);
}

}  // namespace

void ConvertToPrintArrayMethod(ArrayForm& call) {
  call.Result() = cashier::convertkkmstringtoptintarray(call.Text(0));
}

void PrintEasyStringsMethod(ArrayForm& call) {
  call.Result() = cashier::fr_printeasystrings_бул(Kkm(call), call.Text(1), call.Boolean(2));
}

void PrintHeaderMethod(ArrayForm& call) {
  call.Result() = cashier::fr_printheader_бул(Kkm(call), call.Text(1), V(call, 2));
}

void PrintBuyMethod(ArrayForm& call) {
  call.Result() = cashier::fr_printbuy_бул(V(call, 0), Kkm(call, 1), call.Boolean(2), call.Text(3),
                                           V(call, 4), V(call, 5));
}

// Only parameter 8 has its Null turned to Empty; a Null in 0, 5 or 7 goes on as Null.
void RegisterSaleMethod(ArrayForm& call) {
  call.Result() =
      cashier::fr_registersale_бул(V(call, 0), Kkm(call, 1), call.Fixed(2), call.Fixed(3), call.Integer(4),
                                   V(call, 5), call.Integer(6), V(call, 7), NullIsEmpty(call, 8));
}

// An Empty payments parameter is the register's payments as the close hands them over.
void CloseCheckOnRegisterMethod(ArrayForm& call) {
  const Register kkm = Kkm(call);
  // The structure has to be stored before parameter 2 is read for the close below. The test is for
  // Empty alone: a Null is passed on as it came.
  if (call.Value(2).IsEmpty())
    call.Value(2) = cashier::getpaystructure(kkm.value().Get(u"видыоплаты"), V(call, 6));
  call.Result() = cashier::fr_closecheck_бул(kkm, call.Fixed(1), V(call, 2), call.Boolean(3), call.Integer(5),
                                             V(call, 6));
}

void PrintBankCheckMethod(ArrayForm& call) { cashier::fr_printbankcheck(Kkm(call), call.Boolean(1)); }

// The second argument is fixed, so 1C has no say in it.
void CancelAllBankPaymentsMethod(ArrayForm& call) { cashier::docancelallbankpay(V(call, 0), true); }

void HeaderBlockMethod(ArrayForm& call) {
  call.Result() =
      cashier::getheadercheckblock(Kkm(call), call.Fixed(1), call.Fixed(2), call.Text(3), V(call, 4));
}

void BottomBlockMethod(ArrayForm& call) {
  call.Result() =
      cashier::getbottomcheckblock(Kkm(call), call.Fixed(1), call.Fixed(2), call.Text(3), V(call, 4));
}

void CashIncomeBlockMethod(ArrayForm& call) {
  call.Result() = cashier::getcashincomeblock(call.Text(0), call.Fixed(1), call.Boolean(2));
}

void ReportBlockMethod(ArrayForm& call) {
  call.Result() = cashier::getreportblock(call.Text(0), V(call, 1), call.Boolean(2));
}

void LineTaxesMethod(ArrayForm& call) { call.Result() = cashier::gettaxesonbuy(V(call, 0)); }

void PayStructureMethod(ArrayForm& call) { call.Result() = cashier::getpaystructure(V(call, 0), V(call, 1)); }

void BonusesMethod(ArrayForm& call) { call.Result() = cashier::getbonuspaystructure(Kkm(call)); }

}  // namespace tillon::tallix
