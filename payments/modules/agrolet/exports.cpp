// The exports of Agrolet, a payment module that speaks to its PIN pad itself.
#include "payments/kit/export_frame.h"
#include "payments/kit/terminal_base.h"
#include "payments/modules/agrolet/control.h"
#include "platform/core/export.h"

namespace tillon::agrolet {
namespace {

constinit payments::ModuleObject<CTerminalControl> module;

}  // namespace

// The settings dialog, which lives in the dialogs module.
int32_t ShowSettingsDialog(CTerminalControl& control);

}  // namespace tillon::agrolet

using tillon::agrolet::CTerminalControl;
using tillon::agrolet::module;
using tillon::payments::Guarded;
using tillon::payments::RunMember;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return Guarded(0, [&] {
    if (!info) return 0;
    if (const CTerminalControl* object = module.Get()) return object->GetInfo(*info);
    tillon::terminals::FillVersion(*info, tillon::agrolet::kVersionBeforeInit);
    return 1;
  });
}

TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) {
  return Guarded(0, [&] {
    module.Make().Init(path);
    return 1;
  });
}

TILLON_EXPORT int32_t Done() {
  return Guarded(1, [&] {
    module.Destroy();
    return 1;
  });
}

TILLON_EXPORT int32_t Pay(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::Pay);
}
TILLON_EXPORT int32_t CancelLastTransaction(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::CancelLast);
}
TILLON_EXPORT int32_t CloseDay(TPayStructure0* record) {
  return RunMember(module, record, &CTerminalControl::CloseDay);
}

TILLON_EXPORT int32_t ShowProperties() {
  return Guarded(0, [&] {
    CTerminalControl* object = module.Get();
    return object ? tillon::agrolet::ShowSettingsDialog(*object) : 0;
  });
}
