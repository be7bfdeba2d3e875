// The procedures of the receipt methods: print arrays, blocks, taxes, check printing and bank slips.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void ConvertToPrintArrayMethod(ArrayForm& call);
void PrintEasyStringsMethod(ArrayForm& call);

}  // namespace tillon::tallix
