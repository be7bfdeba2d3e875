// The exports of Procomo, a payment module that reaches the bank through its processing objects.
#include "payments/kit/export_frame.h"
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

using tillon::payments::RunDone;
using tillon::payments::RunGetInfo;
using tillon::payments::RunInit;
using tillon::payments::RunMember;
using tillon::payments::RunShowProperties;
using tillon::procomo::CTerminalControl;
using tillon::procomo::module;

TILLON_EXPORT int32_t GetInfo(TInfo* info) { return RunGetInfo(module, info, tillon::procomo::kVersion); }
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

TILLON_EXPORT int32_t ShowProperties() {
  return RunShowProperties(module, tillon::procomo::ShowSettingsDialog);
}
