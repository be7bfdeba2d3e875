// The procedures of the storno and return methods.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void StornoMethod(ArrayForm& call);
void ReturnSaleMethod(ArrayForm& call);
void ReturnByTransactionsMethod(ArrayForm& call);
void IsFiscalReturnMethod(ArrayForm& call);

}  // namespace tillon::tallix
