// The procedures of the fiscal-register methods fnkkm_* and of the register's array forms.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/frame/array_form.h"

namespace tillon::tallix {

// Reads an integer in parameter 0, not the register object that most methods below expect there.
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
// Runs the configuration's post-processing hook after the register has acted; the answer is the
// hook's outcome.
void KkmCashIncomeMethod(ArrayForm& call);
// Parameters 2 to 6 are overwritten with the report's value, integers and sums, even when the
// report answers false. KkmZReportMethod does the same.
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
// Leaves call.Result() untouched, as do KkmResetParamMethod and KkmSetParamMethod.
void KkmBeepMethod(ArrayForm& call);
void KkmCloseCheckMethod(ArrayForm& call);
void KkmCancelCheckMethod(ArrayForm& call);
// Expects the sum in parameter 3, after the two plain values.
void KkmDiscountOnBuyMethod(ArrayForm& call);
void KkmStornoMethod(ArrayForm& call);
// Expects the sum in parameter 1, unlike KkmDiscountOnBuyMethod.
void KkmStornoDiscountOnBuyMethod(ArrayForm& call);
void KkmIsInitedMethod(ArrayForm& call);
void KkmResetParamMethod(ArrayForm& call);
void KkmSetParamMethod(ArrayForm& call);
// Parameter 3 is also an output and is assigned after the call.
void KkmGetEklzParamMethod(ArrayForm& call);
void KkmSessionIsClosedMethod(ArrayForm& call);
void KkmGetTaxMethod(ArrayForm& call);
void KkmSetSnoMethod(ArrayForm& call);
// Takes no register; parameter 0 is the mode's value itself.
void KkmSetPrintModeMethod(ArrayForm& call);
void KkmSetPrintModeFiscalReportsMethod(ArrayForm& call);
// Same behaviour as KkmGetParamMethod, to which it forwards; the next two forward likewise.
void KkmGetParamArrayMethod(ArrayForm& call);
void KkmPrintStringBlockArrayMethod(ArrayForm& call);
void KkmDisconnectArrayMethod(ArrayForm& call);
void KkmGetDocumentStatusMethod(ArrayForm& call);
void KkmGetDocumentNumberMethod(ArrayForm& call);
void KkmGetFiscalDocMethod(ArrayForm& call);
// Parameters 2, 3 and 4 are outputs, assigned whatever the answer.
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
// Parameter 0 is an integer and parameter 1 a date; no register is involved.
void KkmGetSnoMethod(ArrayForm& call);
// Answers false without opening the shift when the preceding check refuses; parameter 1 is written
// back only after an opening attempt.
void KkmOpenSessionMethod(ArrayForm& call);
// Sets no result; the same goes for the two operation methods of the scales.
void ScaleSetParamMethod(ArrayForm& call);
// Goods upload to a label-printing scale and clearing of its goods memory; the clearing's own
// answer stays with the call, only its error text goes back.
void UploadScalesMethod(ArrayForm& call);
void ClearScalesMethod(ArrayForm& call);
void ScaleBeforeOperationMethod(ArrayForm& call);
void ScaleAfterOperationMethod(ArrayForm& call);
void ScaleSettingsMethod(ArrayForm& call);
void ScaleInitMethod(ArrayForm& call);
void ScaleDoneMethod(ArrayForm& call);
void ScaleConnectMethod(ArrayForm& call);
void ScaleDisconnectMethod(ArrayForm& call);
// A name changed by the processing does not reach 1C; use ScaleGetParamArrayMethod where it has
// to.
void ScaleGetParamMethod(ArrayForm& call);
void ScaleCheckStableMethod(ArrayForm& call);
void ScaleReadWeightMethod(ArrayForm& call);
void ScaleSetZeroMethod(ArrayForm& call);
void ScaleSetTareMethod(ArrayForm& call);
void ScaleDisconnectArrayMethod(ArrayForm& call);
void ScaleGetParamArrayMethod(ArrayForm& call);
void ScannerSettingsMethod(ArrayForm& call);
void ScannerInitMethod(ArrayForm& call);
void ScannerDoneMethod(ArrayForm& call);
void ScannerConnectMethod(ArrayForm& call);
void ScannerDisconnectMethod(ArrayForm& call);
void ScannerGetParamMethod(ArrayForm& call);
void ScannerSetParamMethod(ArrayForm& call);
void ScannerGetDriverInfoMethod(ArrayForm& call);
void ScannerDisconnectArrayMethod(ArrayForm& call);
// Hands the call's own text to the processing, so a changed name stays in parameter 1, unlike with
// ScannerGetParamMethod.
void ScannerGetParamArrayMethod(ArrayForm& call);
// Parameter 1 holds the settings and is assigned back after the call.
void VcSettingsMethod(ArrayForm& call);
void VcInitMethod(ArrayForm& call);
void VcDoneMethod(ArrayForm& call);
void VcIsInitedMethod(ArrayForm& call);
// An event's method forwards its parameters in their order.
template <cashier::VideoEvent event>
void VcEventMethod(ArrayForm& call);
// The only verification method that sets no result.
void VerificationSettingsMethod(ArrayForm& call);
void VerificationInitMethod(ArrayForm& call);
void VerificationDoneMethod(ArrayForm& call);
void VerificationNumberMethod(ArrayForm& call);
// Parameter 1 is both input and output; parameter 2 is input only.
void VerificationCodeMethod(ArrayForm& call);
void UzbSendCheckMethod(ArrayForm& call);
void UzbCancelCheckMethod(ArrayForm& call);

}  // namespace tillon::tallix
