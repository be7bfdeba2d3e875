/*
 * Reads the logging settings from the registry and appends the messages that pass them to text
 * files. LoadLogSettings fills a local LogSettings and then replaces the shared one under
 * settings_mutex. LogMessage and LogCodedMessage each take a copy under the same mutex, filter by
 * level or by code, and hand the line to WriteLogLine, so no file is touched while the lock is
 * held. Before the first load the folder is empty, and nothing is written.
 */
#include "cashier/frame/component_log.h"

#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/qt_messages.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"

namespace tillon::tallix {
namespace {

struct LogSettings {
  QString folder;
  int level = 0;
  QString codes;
};

// Written at load and read by the 1C thread and the cloud worker.
std::mutex settings_mutex;
// Allocated once and not deleted, so a late message from another thread at process exit still
// finds it. Use the reference only while holding settings_mutex.
LogSettings& Settings() {
  static LogSettings* const settings = new LogSettings;
  return *settings;
}

LogSettings Snapshot() {
  const std::lock_guard lock(settings_mutex);
  return Settings();
}

// The process id is in hexadecimal: category "Tallix" in process 4660 gives
// "tillon5_Tallix_1234.log".
QString FileName(QStringView category) {
  return Format(u"%s_%s_%s.log", kLogName, category, QString::number(CurrentProcessId(), 16));
}

void WriteLogLine(const QString& folder, QStringView file_name, QStringView text) {
  try {
    if (!FolderExists(folder)) {
      // Trailing slashes are cut so that "D:/log/" and "D:/log" lead to the same parent check. If
      // that parent is missing, the line is dropped.
      QString bare = NativePath(folder);
      while (bare.size() > 1 && bare.endsWith(u'/')) bare.chop(1);
      if (!FolderExists(FolderOf(bare))) return;  // one level only
      MakeFolders(folder);
    }
    QString path = folder;
    if (!path.endsWith(u'\\') && !path.endsWith(u'/')) path += u'/';
    path += file_name;
    if (const std::optional<QString> note = NoteOnOthersFolder(folder))
      AppendToFile(path, ToAnsi(Format(u"%s  %s\r\n", Now().Format(u"dd.mm.yyyy hh:nn:ss"), *note)));
    // The tick count is in hexadecimal, 255 showing as (ff).
    const QString line = Format(u"%s (%s)  %s\r\n", Now().Format(u"dd.mm.yyyy hh:nn:ss"),
                                QString::number(static_cast<qulonglong>(Ticks().count()), 16), text);
    AppendToFile(path, ToAnsi(line));
  } catch (const std::exception&) {
    // A log must not change the outcome of the call that writes it.
  }
}

}  // namespace

void LoadLogSettings() {
  // Qt's own messages, such as those of the windows that the component shows, are its lines too.
  static const QtMessageLog* const qt_messages = new QtMessageLog([](QtMsgType type, const QString& line) {
    // Debug and info messages need LogLevel 2 or more; warnings and errors appear from level 1.
    LogMessage(type == QtDebugMsg || type == QtInfoMsg ? 2 : 1, line);
  });
  (void)qt_messages;
  LogSettings read;
  QString failure;
  try {
    const std::optional<RegistryKey> key =
        ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\" + kLogName.toString());
    if (key) {
      // An absent value counts as success and leaves the default; a value of the wrong type
      // records the failure and returns false.
      const auto text = [&](QStringView name, QString& into) {
        if (!key->Has(name)) return true;
        const std::optional<QString> value = key->Text(name);
        if (!value) failure = Format(u"Invalid data type for '%s'", name);
        into = value.value_or(QString());
        return value.has_value();
      };
      if (text(u"LogDir", read.folder)) {
        bool good = true;
        if (key->Has(u"LogLevel")) {
          const std::optional<int32_t> level = key->Integer(u"LogLevel");
          if (level) {
            read.level = *level;
          } else {
            failure = QStringLiteral("Invalid data type for 'LogLevel'");
            good = false;
          }
        }
        if (good) text(u"LogCodeC", read.codes);
      }
    }
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  {
    // Replaces the whole set even after a failure or when the key is missing, so a reload can also
    // turn logging off.
    const std::lock_guard lock(settings_mutex);
    Settings() = read;
  }
  // Shown after the lock is released: a Qt message raised by the window would come back through
  // LogMessage, which locks the same non-recursive mutex.
  if (!failure.isEmpty()) ui::ShowError(u"Error", failure);
}

void LogMessage(int level, QStringView text, QStringView category) {
  const LogSettings settings = Snapshot();
  if (settings.level <= 0 || settings.folder.isEmpty() || level > settings.level) return;
  WriteLogLine(settings.folder, FileName(category), text);
}

void LogCodedMessage(QStringView code, QStringView text, QStringView category) {
  const LogSettings settings = Snapshot();
  if (code.contains(u"SC")) return;
  // A blank code is refused here because every string contains the empty one. The test below is by
  // substring, so code "A1" also passes when the list holds "A12".
  if (Trim(settings.codes).isEmpty() || Trim(code).isEmpty()) return;
  if (!settings.codes.contains(code)) return;
  if (settings.folder.isEmpty()) return;
  WriteLogLine(settings.folder, FileName(category), text);
}

}  // namespace tillon::tallix
