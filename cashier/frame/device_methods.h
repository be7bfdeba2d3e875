// The procedures of the fiscal-register methods fnkkm_* and of the register's array forms.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void KkmInitMethod(ArrayForm& call);
void KkmDoneMethod(ArrayForm& call);
void KkmGetDateMethod(ArrayForm& call);
void KkmSetDateMethod(ArrayForm& call);
void KkmIsReadyMethod(ArrayForm& call);
void KkmGetErrorTextMethod(ArrayForm& call);
void KkmGetParamMethod(ArrayForm& call);
void KkmConnectMethod(ArrayForm& call);
void KkmDisconnectMethod(ArrayForm& call);
void KkmGetCashInDrawerMethod(ArrayForm& call);
void KkmPrintStringBlockMethod(ArrayForm& call);
void KkmDiscountOnCheckMethod(ArrayForm& call);
void KkmOpenDrawerMethod(ArrayForm& call);
void KkmCashIncomeMethod(ArrayForm& call);
void KkmXReportMethod(ArrayForm& call);
void KkmZReportMethod(ArrayForm& call);
void KkmCalculationStateReportMethod(ArrayForm& call);
void KkmGetCheckNumberMethod(ArrayForm& call);
void KkmRegisterSaleMethod(ArrayForm& call);
void KkmSettingsMethod(ArrayForm& call);
void KkmBeginPrintMethod(ArrayForm& call);
void KkmFinishPrintMethod(ArrayForm& call);
void KkmCorrectionCheckMethod(ArrayForm& call);
void KkmCorrectionCheck12Method(ArrayForm& call);
void KkmOpenCheckMethod(ArrayForm& call);
void KkmBeepMethod(ArrayForm& call);
void KkmCloseCheckMethod(ArrayForm& call);
void KkmCancelCheckMethod(ArrayForm& call);
void KkmDiscountOnBuyMethod(ArrayForm& call);
void KkmStornoMethod(ArrayForm& call);
void KkmStornoDiscountOnBuyMethod(ArrayForm& call);
void KkmIsInitedMethod(ArrayForm& call);
void KkmResetParamMethod(ArrayForm& call);
void KkmSetParamMethod(ArrayForm& call);
void KkmGetEklzParamMethod(ArrayForm& call);
void KkmSessionIsClosedMethod(ArrayForm& call);
void KkmGetTaxMethod(ArrayForm& call);
void KkmSetSnoMethod(ArrayForm& call);
void KkmSetPrintModeMethod(ArrayForm& call);
void KkmSetPrintModeFiscalReportsMethod(ArrayForm& call);
void KkmGetParamArrayMethod(ArrayForm& call);
void KkmPrintStringBlockArrayMethod(ArrayForm& call);
void KkmDisconnectArrayMethod(ArrayForm& call);
void KkmGetDocumentStatusMethod(ArrayForm& call);
void KkmGetDocumentNumberMethod(ArrayForm& call);
void KkmGetFiscalDocMethod(ArrayForm& call);
void KkmGetStatusOfdMethod(ArrayForm& call);
void KkmExportFnMethod(ArrayForm& call);
void KkmFnGetFiscalizationInfoMethod(ArrayForm& call);
void KkmFnBuildReregistrationReportMethod(ArrayForm& call);
void KkmGetDriverInfoMethod(ArrayForm& call);
void KkmOpenSessionRegistrationMcMethod(ArrayForm& call);
void KkmCloseSessionRegistrationMcMethod(ArrayForm& call);
void KkmCheckMarkingCodeInKkmMethod(ArrayForm& call);
void KkmSetMarkingCodeProcessingResultMethod(ArrayForm& call);
void KkmRebootMethod(ArrayForm& call);
void KkmGetSnoMethod(ArrayForm& call);
void KkmOpenSessionMethod(ArrayForm& call);

}  // namespace tillon::tallix
