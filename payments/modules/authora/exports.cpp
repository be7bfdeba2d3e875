// The exports of Authora, a payment module that reaches the bank through the authorisation library
// beside it.
#include "payments/kit/export_frame.h"
#include "payments/modules/authora/control.h"
#include "payments/modules/authora/dialogs.h"
#include "platform/core/export.h"
#include "platform/io/dialog_library.h"

namespace tillon::authora {
namespace {

constinit payments::ModuleObject<CTerminalControl> module;

int32_t ShowSettingsDialog(CTerminalControl& control) {
  AuthoraDialogs& dialogs = LoadDialogs<AuthoraDialogs>(u"AuthoraDialogs", "GetAuthoraDialogs", &module);
  // A file that cannot be written keeps the old values; the new ones are used until Done.
  const bool saved = dialogs.EditSettings(control.Settings(), control.Folder(),
                                          [&control] { control.Settings().Save(control.SettingsPath()); });
  if (saved) control.SettingsChanged();
  return saved ? 1 : 0;
}

}  // namespace
}  // namespace tillon::authora

using tillon::authora::CTerminalControl;
using tillon::authora::module;
using tillon::payments::Guarded;
using tillon::payments::RunDone;
using tillon::payments::RunGetInfo;
using tillon::payments::RunMember;
using tillon::payments::RunShowProperties;

TILLON_EXPORT int32_t GetInfo(TInfo* info) { return RunGetInfo(module, info, tillon::authora::kVersion); }

TILLON_EXPORT int32_t Init(const char* path, TErrorStruct* error) {
  return Guarded(0, [&] { return module.Make().Init(path, error); });
}

TILLON_EXPORT int32_t Done() { return RunDone(module); }

TILLON_EXPORT int32_t Pay(TPayStructure2* record) {
  return RunMember(module, record, &CTerminalControl::Pay);
}
TILLON_EXPORT int32_t CloseDay(TPayStructure2* record) {
  return RunMember(module, record, &CTerminalControl::CloseDay);
}

TILLON_EXPORT int32_t ShowProperties() {
  return RunShowProperties(module, tillon::authora::ShowSettingsDialog);
}
