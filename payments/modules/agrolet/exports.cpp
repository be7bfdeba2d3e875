// The exports of Agrolet, a payment module that speaks to its PIN pad itself.
#include "payments/kit/export_frame.h"
#include "payments/modules/agrolet/control.h"
#include "platform/core/export.h"

namespace tillon::agrolet {
namespace {

// With constinit the holder is ready as soon as the library is loaded, so no export depends on the
// order in which static objects are constructed.
constinit payments::ModuleObject<CTerminalControl> module;

}  // namespace

// The settings dialog, which lives in the dialogs module.
int32_t ShowSettingsDialog(CTerminalControl& control);

}  // namespace tillon::agrolet

using tillon::agrolet::CTerminalControl;
using tillon::agrolet::module;
using tillon::payments::RunDone;
using tillon::payments::RunGetInfo;
using tillon::payments::RunInit;
using tillon::payments::RunMember;
using tillon::payments::RunShowProperties;

// The version passed here is for a call before Init, when there is no control to ask.
TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return RunGetInfo(module, info, tillon::agrolet::kVersionBeforeInit);
}
// The error structure is ignored, so the caller may pass null and learns the outcome from the
// return value alone.
TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) { return RunInit(module, path); }
TILLON_EXPORT int32_t Done() { return RunDone(module); }

TILLON_EXPORT int32_t Pay(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::Pay);
}
TILLON_EXPORT int32_t CancelLastTransaction(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::CancelLast);
}
TILLON_EXPORT int32_t CloseDay(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::CloseDay);
}

// There is no pay record here, so the call cannot go through RunMember like the operations above.
TILLON_EXPORT int32_t ShowProperties() {
  return RunShowProperties(module, tillon::agrolet::ShowSettingsDialog);
}
