#include "driver/common/driver_types.h"

#include <atomic>

#include "driver/common/bin_utils.h"
#include "platform/io/library.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

std::atomic<const void*> driver_module{nullptr};

QString MadeFolder(const QString& path) {
  try {
    MakeFolders(path);
  } catch (const std::exception&) {
    // Whoever opens a file there reports it.
  }
  return path;
}

}  // namespace

RegistryRoot GetRegRootKey(int32_t root_key_type) {
  return root_key_type == 0 ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser;
}

DateTime ECRDateTimeToDateTime(const TECRDateTime& value) {
  const std::optional<DateTime> date = DoEncodeDate(2000 + value.Year, value.Month, value.Day);
  const std::optional<DateTime> time = DoEncodeTime(value.Hour, value.Min, value.Sec, 0);
  if (!date || !time) return {};
  return date->At(*time);
}

void SetDriverModule(const void* address) { driver_module.store(address); }

QString GetDllFileName() {
  const void* module = driver_module.load();
  return module ? ModulePathOf(module) : ProgramPath();
}

QString GetUserKorvelPath() {
  return MadeFolder(JoinPath(JoinPath(UserDataFolder(), u"KORVEL-T"), u"Fiskora"));
}

QString GetDefaultLogFileName() {
  return JoinPath(MadeFolder(JoinPath(GetUserKorvelPath(), u"Logs")), u"Fiskora.log");
}

QString GetBackupTablesPath() { return JoinPath(GetUserKorvelPath(), u"Tables"); }

}  // namespace tillon::driver
