#include "cashier/frame/receipt_methods.h"

#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"

namespace tillon::tallix {
namespace {

using cashier::Register;

const cashier::Value& V(ArrayForm& call, int index) {
  return static_cast<const cashier::Value&>(call.Value(index));
}
Register Kkm(ArrayForm& call, int index = 0) { return Register(V(call, index)); }

}  // namespace

void ConvertToPrintArrayMethod(ArrayForm& call) {
  call.Result() = cashier::convertkkmstringtoptintarray(call.Text(0));
}

void PrintEasyStringsMethod(ArrayForm& call) {
  call.Result() = cashier::fr_printeasystrings_бул(Kkm(call), call.Text(1), call.Boolean(2));
}

}  // namespace tillon::tallix
