// The procedures of the fiscal-register methods fnkkm_* and of the register's array forms.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

#define TILLON_DEVICE_METHODS(X)                                                                           \
  X(KkmInit)                                                                                               \
  X(KkmDone) X(KkmGetDate) X(KkmSetDate) X(KkmIsReady) X(KkmGetErrorText) X(KkmGetParam) X(KkmConnect)     \
      X(KkmDisconnect) X(KkmGetCashInDrawer) X(KkmPrintStringBlock) X(KkmDiscountOnCheck) X(KkmOpenDrawer) \
          X(KkmCashIncome) X(KkmXReport) X(KkmZReport) X(KkmCalculationStateReport) X(KkmGetCheckNumber)   \
              X(KkmRegisterSale) X(KkmSettings) X(KkmBeginPrint) X(KkmFinishPrint) X(KkmCorrectionCheck)   \
                  X(KkmCorrectionCheck12) X(KkmOpenCheck) X(KkmBeep) X(KkmCloseCheck) X(KkmCancelCheck)    \
                      X(KkmDiscountOnBuy) X(KkmStorno) X(KkmStornoDiscountOnBuy) X(KkmIsInited)            \
                          X(KkmResetParam) X(KkmSetParam) X(KkmGetEklzParam) X(KkmSessionIsClosed)         \
                              X(KkmGetTax) X(KkmSetSno) X(KkmSetPrintMode) X(KkmSetPrintModeFiscalReports) \
                                  X(KkmGetParamArray) X(KkmPrintStringBlockArray) X(KkmDisconnectArray)

#define TILLON_DECLARE_METHOD(name) void name##Method(ArrayForm& call);
TILLON_DEVICE_METHODS(TILLON_DECLARE_METHOD)
#undef TILLON_DECLARE_METHOD

}  // namespace tillon::tallix
