#include "cashier/frame/block_methods.h"

#include "cashier/compiled/layout/block_tags.h"

namespace tillon::tallix {
namespace {

using cashier::Register;

const cashier::Value& V(ArrayForm& call, int index) {
  return static_cast<const cashier::Value&>(call.Value(index));
}

}  // namespace

void FillTopBottomBlockMethod(ArrayForm& call) {
  call.Result() =
      cashier::replacetegsintopbottmblocks(cashier::GenString(V(call, 0)), Register(V(call, 1)),
                                           call.Fixed(2), call.Fixed(3), call.Text(4), V(call, 5));
}

void AdBlockMethod(ArrayForm& call) {
  call.Result() = cashier::getadcheckblock(Register(V(call, 0)), cashier::GenString(V(call, 1)), V(call, 2));
}

void BuyBlockMethod(ArrayForm& call) {
  call.Result() = cashier::getbuyblock(V(call, 0), Register(V(call, 1)), call.Text(2), V(call, 3));
}

// The flag asks for the data without the configuration's handler.
void RegistrationDataMethod(ArrayForm& call) {
  const Register kkm(V(call, 1));
  call.Result() = call.Boolean(3) ? cashier::getadditionaldataex_вар(V(call, 0), kkm, V(call, 2))
                                  : cashier::getadditionaldata_вар(V(call, 0), kkm, V(call, 2));
}

}  // namespace tillon::tallix
