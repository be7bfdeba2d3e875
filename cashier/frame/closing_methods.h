// The procedures of the check methods: opening and closing a check, its numbers, the spreading of
// its payment over the registers, its pay-type transactions and the goods picture cache.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void OpenCheckMethod(ArrayForm& call);
void CloseCheckMethod(ArrayForm& call);
void SetCheckNumberMethod(ArrayForm& call);
void CheckNumberFromTransactionsMethod(ArrayForm& call);
void ClearPictureCacheMethod(ArrayForm& call);
void RowActivationMethod(ArrayForm& call);
void MapSumOnRegistersMethod(ArrayForm& call);
void DoMapSumOnRegistersMethod(ArrayForm& call);
void RecountCheckModeSumsMethod(ArrayForm& call);
void WritePayTypeTransactionsMethod(ArrayForm& call);
void DeletePayTypeTransactionsMethod(ArrayForm& call);
void ChooseSellerMethod(ArrayForm& call);
void RegisterDiscountSumMethod(ArrayForm& call);
void RegisterDiscountPaymentsMethod(ArrayForm& call);
void BonusesBySchemeMethod(ArrayForm& call);

}  // namespace tillon::tallix
