// The procedures of the receipt methods: print arrays, blocks, taxes, check printing and bank slips.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void ConvertToPrintArrayMethod(ArrayForm& call);
void PrintEasyStringsMethod(ArrayForm& call);
void PrintHeaderMethod(ArrayForm& call);
void PrintBuyMethod(ArrayForm& call);
void RegisterSaleMethod(ArrayForm& call);
void CloseCheckOnRegisterMethod(ArrayForm& call);
void PrintBankCheckMethod(ArrayForm& call);
void CancelAllBankPaymentsMethod(ArrayForm& call);
void HeaderBlockMethod(ArrayForm& call);
void BottomBlockMethod(ArrayForm& call);
void CashIncomeBlockMethod(ArrayForm& call);
void ReportBlockMethod(ArrayForm& call);
void LineTaxesMethod(ArrayForm& call);
void PayStructureMethod(ArrayForm& call);
void BonusesMethod(ArrayForm& call);

}  // namespace tillon::tallix
