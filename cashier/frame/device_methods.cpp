/*
 * Connects the calls that 1C makes on registers, scales, scanners, video control and verification
 * to the procedures of the cashier namespace. A typical function reads its parameters from the
 * ArrayForm by position and type, calls one procedure and stores the answer in call.Result().
 * Where a procedure may change an untyped parameter that 1C must see, the function passes a local
 * variable and assigns it back after the call, so an exception on the way skips the assignment.
 * Nothing here keeps state between calls. The parameter indices are the contract with 1C, and a
 * shifted index would pass the wrong value.
 */
#include "cashier/frame/device_methods.h"

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/online_cash.h"
#include "cashier/compiled/devices/params_by_date.h"
#include "cashier/compiled/devices/scales.h"
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scanners.h"
#include "cashier/compiled/devices/verification.h"
#include "cashier/runtime/hooks.h"

namespace tillon::tallix {
namespace {

using cashier::Register;
using cashier::ReportArguments;

// Wraps parameter 0 as the device object. The scale and scanner methods use it as well, so it is
// not limited to fiscal registers. Methods whose parameter 0 is a number, a text or a plain value
// must not go through it.
Register Kkm(ArrayForm& call) { return Register(cashier::Value(call.Value(0))); }
// Gives a parameter as the value type of the compiled code, read-only. A method whose procedure
// needs a changeable value therefore declares its own variable first and writes it back itself.
const cashier::Value& V(ArrayForm& call, int index) {
  return static_cast<const cashier::Value&>(call.Value(index));
}

// The reports: the counters and the amounts go back to 1C.
template <bool (*Report)(const Register&, bool, ReportArguments&)>
void ReportMethod(ArrayForm& call) {
  // The initializers follow the member order of ReportArguments: value, two integers, two sums,
  // taken from parameters 2 to 6. The flag in parameter 1 is input only and stays outside the
  // structure.
  ReportArguments report{call.Value(2), call.Integer(3), call.Integer(4), call.Fixed(5), call.Fixed(6)};
  call.Result() = Report(Kkm(call), call.Boolean(1), report);
  // The write-back does not depend on the answer: 1C gets the five fields as the report left them
  // even when it returned false.
  call.Value(2) = report.value;
  call.Integer(3) = report.integer1;
  call.Integer(4) = report.integer2;
  call.Fixed(5) = report.sum1;
  call.Fixed(6) = report.sum2;
}

}  // namespace

// Init and done take an integer in parameter 0, where the working methods take the device object,
// hence call.Integer(0) and not Kkm(call).
void KkmInitMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_init(call.Integer(0), V(call, 1), V(call, 2));
}
void KkmDoneMethod(ArrayForm& call) { call.Result() = cashier::kkm_done(call.Integer(0), V(call, 1)); }
void KkmGetDateMethod(ArrayForm& call) { call.Result() = cashier::kkm_getdate_дат(Kkm(call)); }
void KkmSetDateMethod(ArrayForm& call) { call.Result() = cashier::kkm_setdate_бул(Kkm(call), call.Date(1)); }
void KkmIsReadyMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_isready_бул(Kkm(call), call.Boolean(1));
}
void KkmGetErrorTextMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_geterrortext_стр(Kkm(call), call.Boolean(1));
}
void KkmGetParamMethod(ArrayForm& call) { call.Result() = cashier::kkm_getparam(Kkm(call), call.Text(1)); }
void KkmConnectMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_connect_бул(Kkm(call), call.Boolean(1));
}
void KkmDisconnectMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_disconnect_бул(Kkm(call), call.Boolean(1));
}
void KkmGetCashInDrawerMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_getcashindrawer_дрб(Kkm(call), call.Boolean(1));
}
void KkmPrintStringBlockMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_printstringblock_бул(Kkm(call), V(call, 1));
}
void KkmDiscountOnCheckMethod(ArrayForm& call) {
  // Here the sum comes right after the register and the order of 1C is kept, unlike in
  // KkmDiscountOnBuyMethod.
  call.Result() =
      cashier::kkm_discountoncheck_бул(Kkm(call), call.Fixed(1), V(call, 2), V(call, 3), call.Boolean(4));
}
void KkmOpenDrawerMethod(ArrayForm& call) { call.Result() = cashier::kkm_opendrawer_бул(Kkm(call)); }

void KkmCashIncomeMethod(ArrayForm& call) {
  // The register acts first; the hook below runs afterwards and receives this result. What
  // PostProcess returns, not this value, is the answer that 1C gets.
  const bool result = cashier::kkm_cashincome_бул(Kkm(call), call.Fixed(1), call.Boolean(2), call.Boolean(3));
  const cashier::HookName after{u"ProtectedModules.FnKKM_CashIncome.ПостОбработка"};
  cashier::Value context = cashier::Check::Get().value();
  // The hook gets this local variable by reference, so a new value it assigns there ends with the
  // call. The sum is different: ByRef(call.Fixed(1)) refers to the call's own slot, and a change
  // made by the hook stays in it.
  cashier::Value kkm = V(call, 0);
  call.Result() = cashier::PostProcess(cashier::FindHook(after, ByRef(context)), result, ByRef(kkm),
                                       ByRef(call.Fixed(1)), call.Boolean(2), call.Boolean(3));
}

// Both reports share ReportMethod and so one parameter layout; the template argument picks the
// procedure at compile time.
void KkmXReportMethod(ArrayForm& call) { ReportMethod<cashier::kkm_xreport_бул>(call); }
void KkmZReportMethod(ArrayForm& call) { ReportMethod<cashier::kkm_zreport_бул>(call); }
void KkmCalculationStateReportMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_calculationstatereport_бул(Kkm(call));
}
void KkmGetCheckNumberMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_getchecknumber_инт(Kkm(call), call.Integer(1));
}
void KkmRegisterSaleMethod(ArrayForm& call) {
  // C++ leaves the order in which these arguments are evaluated open, so none of the parameter
  // reads may rely on another having been done before it.
  call.Result() = cashier::kkm_registersale_бул(Kkm(call), V(call, 1), call.Fixed(2), call.Fixed(3),
                                                call.Integer(4), V(call, 5), call.Integer(6), V(call, 7));
}
// Settings work without a register: parameter 0 is a text here. ScaleSettingsMethod has the same
// layout of text, integer, text.
void KkmSettingsMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_settings_бул(call.Text(0), call.Integer(1), call.Text(2));
}
void KkmBeginPrintMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_beginprint_бул(Kkm(call), call.Boolean(1), call.Integer(2));
}
void KkmFinishPrintMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_finishprint_бул(Kkm(call), call.Boolean(1));
}
void KkmCorrectionCheckMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_correctioncheck_бул(Kkm(call), V(call, 1));
}
void KkmCorrectionCheck12Method(ArrayForm& call) {
  call.Result() = cashier::kkm_correctioncheck_1_2(Kkm(call), V(call, 1));
}
void KkmOpenCheckMethod(ArrayForm& call) { call.Result() = cashier::kkm_opencheck_бул(Kkm(call)); }
// The procedure's answer, if there is one, is not passed on: call.Result() is left as it was. The
// same holds for the methods that reset or set a parameter.
void KkmBeepMethod(ArrayForm& call) { cashier::kkm_beep(Kkm(call)); }
void KkmCloseCheckMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_closecheck_бул(Kkm(call), call.Fixed(1), V(call, 2), call.Boolean(3),
                                              call.Date(4), call.Integer(5));
}
void KkmCancelCheckMethod(ArrayForm& call) { call.Result() = cashier::kkm_cancelcheck_бул(Kkm(call)); }
// 1C gives the sum last.
void KkmDiscountOnBuyMethod(ArrayForm& call) {
  // The procedure wants the sum second, so parameter 3 moves forward: a call (kkm, a, b, 50)
  // becomes (kkm, 50, a, b).
  call.Result() = cashier::kkm_discountonbuy_бул(Kkm(call), call.Fixed(3), V(call, 1), V(call, 2));
}
// The amounts, the count and the flag go back to 1C as it gave them.
void KkmStornoMethod(ArrayForm& call) {
  // The list names exactly the parameters read below through a typed accessor: 2 and 3 as Fixed, 4
  // as Integer, 6 as Boolean. Parameters 1 and 5 go as plain values and need no mark. If a typed
  // read is added or moved, this list must follow.
  for (const int typed : {2, 3, 4, 6}) call.KeepAsGiven(typed);
  call.Result() = cashier::kkm_storno_бул(Kkm(call), V(call, 1), call.Fixed(2), call.Fixed(3),
                                          call.Integer(4), V(call, 5), call.Boolean(6));
}
void KkmStornoDiscountOnBuyMethod(ArrayForm& call) {
  // The sum is parameter 1 here, not the last one as in KkmDiscountOnBuyMethod; the two index sets
  // are not interchangeable.
  call.Result() = cashier::kkm_stornodiscountonbuy_бул(Kkm(call), call.Fixed(1), V(call, 2), V(call, 3));
}
void KkmIsInitedMethod(ArrayForm& call) { call.Result() = cashier::kkm_isinited_бул(Kkm(call)); }
void KkmResetParamMethod(ArrayForm& call) { cashier::kkm_resetparam(Kkm(call)); }
void KkmSetParamMethod(ArrayForm& call) { cashier::kkm_setparam(Kkm(call), call.Text(1), V(call, 2)); }
void KkmGetEklzParamMethod(ArrayForm& call) {
  // The procedure takes the flag as a changeable argument, while V gives a read-only view; the
  // variable bridges the two, and the assignment after the call carries the new value to 1C.
  cashier::Value flag = V(call, 3);
  call.Result() = cashier::kkm_geteklzparam(Kkm(call), call.Integer(1), V(call, 2), flag);
  call.Value(3) = flag;
}
void KkmSessionIsClosedMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_sessionisclosed_бул(Kkm(call));
}
void KkmGetTaxMethod(ArrayForm& call) { call.Result() = cashier::kkm_gettax(Kkm(call)); }
void KkmSetSnoMethod(ArrayForm& call) { call.Result() = cashier::kkm_setsno_бул(Kkm(call), call.Integer(1)); }
// Parameter 0 is handed over as a plain value and no Register is built from it. The variant for
// fiscal reports reads the same position as text.
void KkmSetPrintModeMethod(ArrayForm& call) { call.Result() = cashier::setprintmode(V(call, 0)); }
void KkmSetPrintModeFiscalReportsMethod(ArrayForm& call) {
  call.Result() = cashier::setprintmode_fiscalreports(call.Text(0));
}

void KkmGetDocumentStatusMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_getdocumentstatus_инт(Kkm(call));
}
void KkmGetDocumentNumberMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_getdocumentnumber_инт(Kkm(call), call.Integer(1));
}
void KkmGetFiscalDocMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_getfiscaldoc_инт(Kkm(call), call.Integer(1));
}
void KkmGetStatusOfdMethod(ArrayForm& call) {
  // Parameters 2 to 4 are outputs as well as inputs. They are written back whether the procedure
  // answers true or false, so 1C has to look at the result before it uses them.
  cashier::Value x2 = V(call, 2), x3 = V(call, 3), x4 = V(call, 4);
  call.Result() = cashier::kkm_getstatusofd_бул(Kkm(call), V(call, 1), x2, x3, x4);
  call.Value(2) = x2;
  call.Value(3) = x3;
  call.Value(4) = x4;
}
void KkmExportFnMethod(ArrayForm& call) { call.Result() = cashier::kkm_exportfn_бул(Kkm(call), V(call, 1)); }
void KkmFnGetFiscalizationInfoMethod(ArrayForm& call) {
  call.Result() = cashier::fngetfiscalizationinfo(Kkm(call), call.Integer(1));
}
void KkmFnBuildReregistrationReportMethod(ArrayForm& call) {
  call.Result() = cashier::fnbuildreregistrationreport_бул(Kkm(call), V(call, 1), call.Boolean(2));
}
void KkmGetDriverInfoMethod(ArrayForm& call) { call.Result() = cashier::kkm_getdriverinfo(Kkm(call)); }
void KkmOpenSessionRegistrationMcMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_opensessionregistrationmc(Kkm(call));
}
void KkmCloseSessionRegistrationMcMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_closesessionregistrationmc(Kkm(call), call.Boolean(1));
}
void KkmCheckMarkingCodeInKkmMethod(ArrayForm& call) {
  // The seven values after the register are passed read-only and in their order; nothing but the
  // result is assigned back.
  call.Result() = cashier::kkm_checkmarkingcodeinkkm(Kkm(call), V(call, 1), V(call, 2), V(call, 3),
                                                     V(call, 4), V(call, 5), V(call, 6), V(call, 7));
}
void KkmSetMarkingCodeProcessingResultMethod(ArrayForm& call) {
  call.Result() = cashier::kkm_setmarkingcodeprocessingresult(Kkm(call), V(call, 1));
}
void KkmRebootMethod(ArrayForm& call) { call.Result() = cashier::kkm_reboot(Kkm(call)); }
// The first parameter is an integer for the call alone; the date goes back as a date.
void KkmGetSnoMethod(ArrayForm& call) {
  call.KeepAsGiven(0);
  call.Result() = cashier::gettaxsystembydate_инт(call.Integer(0), call.Date(1));
}
// The shift opens only when the check before it agrees.
void KkmOpenSessionMethod(ArrayForm& call) {
  // The check and the opening share this variable: whatever beforeopensession leaves in it is what
  // the shift is opened on. Parameter 0 itself is not assigned.
  cashier::Value kkm = V(call, 0);
  // On refusal the answer is false, kkm_opensession_бул is not called and parameter 1 stays as 1C
  // gave it.
  if (!cashier::GenToBoolean(cashier::beforeopensession(kkm))) {
    call.Result() = false;
    return;
  }
  cashier::Value parameters = V(call, 1);
  call.Result() = cashier::kkm_opensession_бул(Register(kkm), parameters);
  call.Value(1) = parameters;
}

// The array forms, registered under the procedures' own names.
void KkmGetParamArrayMethod(ArrayForm& call) { KkmGetParamMethod(call); }
// These forms forward the whole call, so both registrations read the same positions; a changed
// index in the plain method changes its array form too.
void KkmPrintStringBlockArrayMethod(ArrayForm& call) { KkmPrintStringBlockMethod(call); }
void KkmDisconnectArrayMethod(ArrayForm& call) { KkmDisconnectMethod(call); }

void ScaleSettingsMethod(ArrayForm& call) {
  call.Result() = cashier::scale_settings_бул(call.Text(0), call.Integer(1), call.Text(2));
}
void ScaleInitMethod(ArrayForm& call) {
  call.Result() = cashier::scale_init(call.Integer(0), V(call, 1), V(call, 2));
}
void ScaleDoneMethod(ArrayForm& call) { call.Result() = cashier::scale_done(call.Integer(0), V(call, 1)); }
void ScaleConnectMethod(ArrayForm& call) {
  call.Result() = cashier::scale_connect_бул(Kkm(call), call.Boolean(1));
}
void ScaleDisconnectMethod(ArrayForm& call) {
  call.Result() = cashier::scale_disconnect_бул(Kkm(call), call.Boolean(1));
}
// The name as the processing left it stays with this call.
void ScaleGetParamMethod(ArrayForm& call) {
  // The processing takes the name by reference and may change it; the local variable takes the
  // change in place of the call's own text.
  QString name = call.Text(1);
  call.Result() = cashier::scale_getparam(Kkm(call), name);
}
// This method and the two operation methods after it set no result.
void ScaleSetParamMethod(ArrayForm& call) { cashier::scale_setparam(Kkm(call), call.Text(1), V(call, 2)); }
void ScaleBeforeOperationMethod(ArrayForm& call) { cashier::scale_beforeoperation(Kkm(call), call.Text(1)); }
void ScaleAfterOperationMethod(ArrayForm& call) { cashier::scale_afteroperation(Kkm(call), call.Text(1)); }
void ScaleCheckStableMethod(ArrayForm& call) { call.Result() = cashier::scale_checkstable(Kkm(call)); }
void ScaleReadWeightMethod(ArrayForm& call) {
  call.Result() = cashier::scale_readweight(Kkm(call), call.Boolean(1));
}
void ScaleSetZeroMethod(ArrayForm& call) { call.Result() = cashier::scale_setzero(Kkm(call)); }
void ScaleSetTareMethod(ArrayForm& call) { call.Result() = cashier::scale_settare(Kkm(call)); }
// Forwarding is enough here because this method has no parameter to hand back. The parameter
// reader below cannot forward, since its plain form drops the changed name.
void ScaleDisconnectArrayMethod(ArrayForm& call) { ScaleDisconnectMethod(call); }
// The array form hands the name back as the processing left it.
void ScaleGetParamArrayMethod(ArrayForm& call) {
  call.Result() = cashier::scale_getparam(Kkm(call), call.Text(1));
}

void ScannerSettingsMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_settings_бул(call.Text(0), call.Text(1));
}
void ScannerInitMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_init(call.Integer(0), V(call, 1), V(call, 2));
}
void ScannerDoneMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_done(call.Integer(0), V(call, 1));
}
void ScannerConnectMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_connect_бул(Kkm(call), call.Boolean(1));
}
void ScannerDisconnectMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_disconnect_бул(Kkm(call), call.Boolean(1));
}
void ScannerGetParamMethod(ArrayForm& call) {
  // As with the scales, a changed name ends with this variable; ScannerGetParamArrayMethod passes
  // the call's own text instead.
  QString name = call.Text(1);
  call.Result() = cashier::scanner_getparam(Kkm(call), name);
}
void ScannerSetParamMethod(ArrayForm& call) {
  cashier::scanner_setparam(Kkm(call), call.Text(1), V(call, 2));
}
void ScannerGetDriverInfoMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_getdriverinfo(Kkm(call));
}
void ScannerDisconnectArrayMethod(ArrayForm& call) { ScannerDisconnectMethod(call); }
void ScannerGetParamArrayMethod(ArrayForm& call) {
  call.Result() = cashier::scanner_getparam(Kkm(call), call.Text(1));
}

void VcSettingsMethod(ArrayForm& call) {
  // The settings are both read and changed by the procedure, and parameter 1 receives them
  // whatever the answer is.
  cashier::Value settings = V(call, 1);
  call.Result() = cashier::vc_settings(V(call, 0), settings);
  call.Value(1) = settings;
}
void VcInitMethod(ArrayForm& call) { call.Result() = cashier::vc_init(call.Text(0), call.Text(1)); }
// Takes no parameter and no device object, as does the check whether video control is initialized,
// so both concern the process's one video control.
void VcDoneMethod(ArrayForm& call) { call.Result() = cashier::vc_done(); }
void VcIsInitedMethod(ArrayForm& call) { call.Result() = cashier::vc_isinited(); }

// The event is a template argument, so each instantiation keeps only its own branch. One event
// sends a typed sum; the others collect their parameters as values, two of them after replacing a
// Null.
template <cashier::VideoEvent event>
void VcEventMethod(ArrayForm& call) {
  using cashier::VideoEvent;
  if constexpr (event == VideoEvent::kPushCheck) {
    cashier::SendVideo<event>(call.Fixed(0));
  } else {
    if constexpr (event == VideoEvent::kAutorization) {
      // Must come before the values are gathered below, so that the event receives an empty
      // Variant where 1C gave Null.
      if (call.Value(3).IsNull()) call.Value(3) = Variant();
    } else if constexpr (event == VideoEvent::kSendEvent) {
      // Made only for a processing that takes it: with none, an event asks nothing of 1C.
      if (call.Value(1).IsNull() && cashier::VideoEventTaken(event))
        call.Value(1) = cashier::NewObject(u"соответствие");
    }
    std::vector<cashier::Value> values;
    // The event's arity decides how many parameters are read: with an arity of 3 these are 0, 1
    // and 2. Parameters beyond it are ignored.
    for (int index = 0; index < cashier::VideoEventArity(event); ++index) values.push_back(V(call, index));
    cashier::SendVideoEvent(event, values);
  }
}

// The template's body is in this source, not in the header, so other sources can link only to the
// instantiations listed here. A new event needs its own line, or its method stays an unresolved
// symbol.
#define TILLON_VIDEO_EVENT(name) template void VcEventMethod<cashier::VideoEvent::name>(ArrayForm&);
TILLON_VIDEO_EVENT(kOpenCheck)
TILLON_VIDEO_EVENT(kAddBuy)
TILLON_VIDEO_EVENT(kEditQuantOfBuy)
TILLON_VIDEO_EVENT(kEditPriceOfBuy)
TILLON_VIDEO_EVENT(kStorno)
TILLON_VIDEO_EVENT(kReturnBuy)
TILLON_VIDEO_EVENT(kDiscountOnBuy)
TILLON_VIDEO_EVENT(kCalculation)
TILLON_VIDEO_EVENT(kDiscountOnCheck)
TILLON_VIDEO_EVENT(kSubtotal)
TILLON_VIDEO_EVENT(kPay)
TILLON_VIDEO_EVENT(kPrintCheck)
TILLON_VIDEO_EVENT(kCancelCheck)
TILLON_VIDEO_EVENT(kOpenDrawer)
TILLON_VIDEO_EVENT(kAutorization)
TILLON_VIDEO_EVENT(kDiscountCard)
TILLON_VIDEO_EVENT(kPrincCheckCopy)
TILLON_VIDEO_EVENT(kCashIncome)
TILLON_VIDEO_EVENT(kTotal)
TILLON_VIDEO_EVENT(kReport)
TILLON_VIDEO_EVENT(kPushCheck)
TILLON_VIDEO_EVENT(kPopCheck)
TILLON_VIDEO_EVENT(kScanOutOfCheck)
TILLON_VIDEO_EVENT(kShutdownPc)
TILLON_VIDEO_EVENT(kShowSettings)
TILLON_VIDEO_EVENT(kPrintCommodityCheck)
TILLON_VIDEO_EVENT(kSendEvent)
#undef TILLON_VIDEO_EVENT

void VerificationSettingsMethod(ArrayForm& call) { cashier::настройка(call.Text(0), call.Text(1)); }
void VerificationInitMethod(ArrayForm& call) { call.Result() = cashier::инициализировать(V(call, 0)); }
void VerificationDoneMethod(ArrayForm& call) { call.Result() = cashier::деинициализировать(call.Text(0)); }
void VerificationNumberMethod(ArrayForm& call) {
  call.Result() = cashier::получитьномердлятранзакции(call.Text(0));
}
void VerificationCodeMethod(ArrayForm& call) {
  // Parameter 1 goes in and comes back through this variable, while parameter 2 is passed
  // read-only.
  cashier::Value value = V(call, 1);
  call.Result() = cashier::отправитькодподтверждения(call.Text(0), value, V(call, 2));
  call.Value(1) = value;
}

void UploadScalesMethod(ArrayForm& call) {
  // GenString turns parameter 0 into a separate string, whatever type 1C gave. The text in
  // parameter 4 follows three values; clearing has only two, which puts its text at index 3.
  call.Result() = cashier::загрузкавесов(cashier::GenString(V(call, 0)), V(call, 1), V(call, 2), V(call, 3),
                                         call.Text(4));
}
void ClearScalesMethod(ArrayForm& call) {
  // The result is deliberately not set, so 1C learns of a failure from the text in parameter 3 and
  // not from an answer.
  cashier::очисткавесов(cashier::GenString(V(call, 0)), V(call, 1), V(call, 2), call.Text(3));
}

void UzbSendCheckMethod(ArrayForm& call) {
  // Parameter 0 goes as a plain value and is not wrapped as a register, in sending and in
  // cancelling alike.
  call.Result() = cashier::uzb_createandsendcheque(V(call, 0), call.Text(1));
}
void UzbCancelCheckMethod(ArrayForm& call) {
  call.Result() = cashier::uzb_cancelcheque(V(call, 0), call.Boolean(1));
}

}  // namespace tillon::tallix
