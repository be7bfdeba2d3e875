// The procedures of the registered methods that fill the receipt's blocks.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void FillTopBottomBlockMethod(ArrayForm& call);
void AdBlockMethod(ArrayForm& call);
void BuyBlockMethod(ArrayForm& call);
void RegistrationDataMethod(ArrayForm& call);

}  // namespace tillon::tallix
