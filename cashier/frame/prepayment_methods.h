// The procedures of the prepayment, advance, credit-payment and correction methods, and of the
// transactions of a check by one of them.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void PrepaymentMethod(ArrayForm& call);
void ReturnPrepaymentMethod(ArrayForm& call);
void PrepaymentShipmentMethod(ArrayForm& call);
void AdvanceReceiptMethod(ArrayForm& call);
void AdvanceOffsetMethod(ArrayForm& call);
void ReturnAdvanceMethod(ArrayForm& call);
void CreditPaymentMethod(ArrayForm& call);
void ReturnCreditPaymentMethod(ArrayForm& call);
void CorrectionMethod(ArrayForm& call);
void CheckTransactionsByOneMethod(ArrayForm& call);

}  // namespace tillon::tallix
