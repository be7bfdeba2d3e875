#include "platform/storage/folders.h"

#include <QDir>

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

QString PathVariable(const char* name) { return NativePath(QString::fromUtf8(qgetenv(name))); }

// Tillon's folder under one XDG base folder. The XDG rules have a relative value ignored.
QString BaseFolder(const char* xdg_variable, QStringView default_in_home) {
  if (const QString home = PathVariable("TILLON_HOME"); !home.isEmpty()) return QDir(home).absolutePath();
  const QString base = PathVariable(xdg_variable);
  return JoinPath(IsAbsolutePath(base) ? base : JoinPath(QDir::homePath(), default_in_home), u"tillon");
}

QString DataFolder(QStringView name) { return JoinPath(BaseFolder("XDG_DATA_HOME", u".local/share"), name); }

}  // namespace

QString StateFolder() { return BaseFolder("XDG_STATE_HOME", u".local/state"); }

QString UserDataFolder() { return DataFolder(u"user-data"); }

QString MachineDataFolder() { return DataFolder(u"machine-data"); }

QString TempFolder() {
  const QString folder = JoinPath(BaseFolder("XDG_CACHE_HOME", u".cache"), u"temp");
  MakeFolders(folder);
  return folder;
}

}  // namespace tillon
