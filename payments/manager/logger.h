// The manager's one log per process. Lines logged before the settings are read are held back and
// sorted out once they are; after that each line is written or dropped at once. The file is opened
// and closed for every line, and moved to an archive name when its period has passed.
#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/qt_messages.h"

namespace tillon::tendora {

struct LogSettings {
  bool enabled = false;
  int level = 0;  // clamped to 0..9
  bool method_call = false;
  QString file_name;
  int arch_period = 0;  // 0 none, 1 day, 2 week, 3 month, 4 year
  bool compress = false;
  QString arch_command;  // with %filename% and %archname%
};

class TLogger {
 public:
  // The process's log. Any thread may use it; lines never mix.
  static TLogger& Instance();

  // A line of a module, from any thread: written when 0 < level <= the configured level.
  void LogProc(int32_t level, QByteArrayView ansi_message);
  // Call, result and property lines, written only with method calls on.
  void SetOLEProperty(QStringView name, QStringView value);
  void CallOLEMethod(QStringView name, QStringView args);
  void CallOLEMethod_Result(int32_t result, QStringView fields);
  // A line of the manager's own, written as it is.
  void LowLevel(QStringView message);

  // Which pay type and which module operation the lines written meanwhile belong to.
  void StartOperation(QStringView name, int32_t module_id);
  void EndOperation();

  void Apply(const LogSettings& settings);
  // Sorts out the lines held back; only the first call finds any.
  void ParamsLoaded();
  int Level() const;

  // Waits for every archiver that is still running.
  void JoinArchivers();

 private:
  enum class Kind { kModule, kMethod, kLowLevel };
  struct Held {
    QString text;
    DateTime time;
    Kind kind;
  };

  void WriteData(const QString& text, Kind kind, int level);
  void WriteDataToFile(const QString& text, DateTime time);
  void ArchvateFile();
  void StartArchiver(const QString& archive);

  mutable std::mutex mutex_;
  LogSettings settings_;
  QString module_method_;
  int32_t module_id_ = 0;
  DateTime last_date_;
  std::optional<std::vector<Held>> held_{std::in_place};
  std::vector<std::jthread> archivers_;
  // Qt's own messages, such as those of the modules' wait windows, are the manager's lines too. Last,
  // so that it is given up before the rest goes.
  QtMessageLog qt_messages_{[this](QtMsgType, const QString& line) { LowLevel(line); }};
};

// The log callback that every module gets.
void LogProc(int32_t level, const char* message);

// "%09", "%0A" and "%0D" for TAB, LF and CR.
QString ConvertString(QString text);

// The time of the first line of a log file's text (its first 19 characters); the zero when they
// are no time.
DateTime StampOf(QByteArrayView text);

// Whether a line logged at `now` moves the log to an archive first, the last line having been
// logged at `last`: period 1 a new day, 2 a new week, 3 a new month, 4 a new year; never otherwise.
bool ArchiveDue(int period, DateTime last, DateTime now);

// The words of the archiver's command, the names put in after the split so that no name can
// change what runs; nothing when the command has no blank after its program.
std::optional<QStringList> ArchiverCommand(QStringView command, QStringView archive);

}  // namespace tillon::tendora
