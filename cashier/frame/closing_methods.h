// The procedures of the check methods: opening a check, its numbers, and the goods picture cache.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void OpenCheckMethod(ArrayForm& call);
void CloseCheckMethod(ArrayForm& call);
void SetCheckNumberMethod(ArrayForm& call);
void CheckNumberFromTransactionsMethod(ArrayForm& call);
void ClearPictureCacheMethod(ArrayForm& call);

}  // namespace tillon::tallix
