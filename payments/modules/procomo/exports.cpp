// The exports of Procomo, a payment module that reaches the bank through its processing objects.
#include "payments/kit/export_frame.h"
#include "payments/kit/terminal_base.h"
#include "payments/modules/procomo/control.h"
#include "payments/modules/procomo/dialogs.h"
#include "platform/core/export.h"
#include "platform/io/dialog_library.h"

namespace tillon::procomo {
namespace {

constinit payments::ModuleObject<CTerminalControl> module;

int32_t ShowSettingsDialog(CTerminalControl& control) {
  ProcomoDialogs& dialogs = LoadDialogs<ProcomoDialogs>(u"ProcomoDialogs", "GetProcomoDialogs", &module);
  // A file that cannot be written keeps the old values; the new ones are used until Done.
  return dialogs.EditSettings(control.Settings(),
                              [&control] { control.Settings().Save(control.SettingsPath()); })
             ? 1
             : 0;
}

}  // namespace
}  // namespace tillon::procomo

using tillon::payments::Guarded;
using tillon::payments::RunMember;
using tillon::procomo::CTerminalControl;
using tillon::procomo::module;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return Guarded(0, [&] {
    if (!info) return 0;
    if (const CTerminalControl* object = module.Get()) return object->GetInfo(*info);
    tillon::terminals::FillVersion(*info, tillon::procomo::kVersion);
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
    return object ? tillon::procomo::ShowSettingsDialog(*object) : 0;
  });
}
