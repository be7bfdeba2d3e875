/*
 * Formats each message into one line and appends it to the module's log file when logging is on.
 * LogInfo and LogError both go through Write, which builds the shared LogFile on the first call;
 * the ini file is read only then, so a changed setting needs a restart.
 */
#include "devices/small/ports/log.h"

#include <mutex>

#include "platform/core/clock.h"
#include "platform/io/library.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"

namespace tillon::portavo {
namespace {

struct LogFile {
  LogFile() {
    // The address of a function here finds this module's path rather than that of the program that
    // loaded it.
    const QString module = ModulePathOf(reinterpret_cast<const void*>(&LogInfo));
    const IniFile settings(ChangeExtension(module, u".ini"));
    if (settings.Integer(u"log", u"enable") != 1) return;
    const QString own =
        JoinPath(ModuleDataFolder(FolderOf(module)), FileNameOf(ChangeExtension(module, u".log")));
    path = settings.Text(u"log", u"name", own);
    try {
      MakeFolders(FolderOf(path));
    } catch (const Error&) {
      // The writes say nothing either.
    }
  }

  std::mutex mutex;
  QString path;  // empty while logging is off
};

LogFile& File() {
  static LogFile file;
  return file;
}

void Write(QStringView level, QStringView logger, QStringView message) {
  LogFile& file = File();
  if (file.path.isEmpty()) return;
  const QString line = u"[" + level.toString().leftJustified(5) + u"] " +
                       Now().Format(u"yyyy-mm-dd hh:nn:ss.zzz") + u" [" + QString::number(CurrentThreadId()) +
                       u"] " + logger + u" - " + message + u"\r\n";
  // Guards the appends only; path is fixed after construction, so the check above reads it
  // unlocked.
  const std::lock_guard lock(file.mutex);
  try {
    AppendToFile(file.path, line.toUtf8());
  } catch (const Error&) {
    // A log that cannot be written must not change what the till does.
  }
}

}  // namespace

void LogInfo(QStringView logger, QStringView message) { Write(u"INFO", logger, message); }
void LogError(QStringView logger, QStringView message) { Write(u"ERROR", logger, message); }

}  // namespace tillon::portavo
