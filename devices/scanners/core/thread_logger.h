// The second driver's log: one file a day for the whole process, in place of the first driver's
// per-device logs. Any thread hands a line to ThreadLog, which stamps it and appends it to a
// buffer under a lock; a writer thread takes the whole buffer once a second and appends it to
// "<folder>/<dd.mm.yyyy>_StrobelX.log", UTF-16 little-endian without a byte-order mark, CR LF after
// each line. Lines are "[h:nn:ss] [ticks in lower-case hex] text", in the regional long time; a
// text of two characters or more that begins with the character 5 is stored without it and
// without the stamp (the banners' separators).
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/scanners/core/core_log.h"

namespace tillon::scanners {

inline constexpr QStringView kThreadLogSuffix = u"_StrobelX.log";

// The four switches of the process, read from the driver's key when the logger starts.
struct TLogSwitches {
  std::atomic<bool> driver_log = false;  // while off no line is taken
  std::atomic<bool> detailed = false;    // while off detailed lines are dropped
  std::atomic<bool> keyboard = false;    // the keyboard lines of the key hook
  std::atomic<bool> methods = true;      // the objects' method and property lines
};
TLogSwitches& LogSwitches();

// The buffer and its writer. The process has one, through the functions below; a test may make
// its own.
class TThreadLogger {
 public:
  // `folder` empty: the user's application-data folder (never the root of a drive).
  explicit TThreadLogger(QString folder);
  // Stops the writer after a last flush.
  ~TThreadLogger();
  TThreadLogger(const TThreadLogger&) = delete;
  TThreadLogger& operator=(const TThreadLogger&) = delete;

  // Stamps and buffers the line. False when the switches drop it.
  bool Add(const QString& text, bool detailed);
  // Takes the buffer and appends it to the day's file; the lines are gone either way.
  void Flush();
  // Takes the folder and, when a day count is set, deletes the old files of the new one.
  void SetFileDir(const QString& folder);
  // Takes the count and, above 0, deletes the files of the folder older than that many days.
  void SetDayCount(int days);
  int DayCount() const;
  QString FileDir() const;
  // The day's file, as the next flush will name it.
  QString FileName() const;
  QStringList Buffered() const;

  // The writer thread: a flush a second, a last one when stopped.
  void StartWriter();
  void StopWriter();

 private:
  QString FolderLocked() const;

  mutable std::mutex lock_;
  QStringList lines_;
  QString folder_;
  int day_count_ = 0;
  std::jthread writer_;
};

// Every file of `folder` whose name ends with `suffix` and whose last write lies more than `days`
// whole days back. Errors are ignored.
void DeleteOldLogs(const QString& folder, QStringView suffix, int days);

// The process's logger. It starts with the banner of `driver_name` when the switches take it, and
// stops with the closing banner and a last flush; lines before the start and after the stop are
// dropped. A start while it runs does nothing; a start after a stop starts it afresh.
void StartThreadLog(const QString& driver_name);
void StopThreadLog();
bool ThreadLogRunning();
bool ThreadLog(const QString& text, bool detailed = false);
// A line of the core or the page by its kind: a keyboard line only while the keyboard log is on.
void ThreadLogLine(const QString& text, TCoreLine line);
// The folder and the day count while the logger runs; nothing otherwise.
void SetThreadLogDir(const QString& folder);
void SetThreadLogDayCount(int days);
QString ThreadLogFileName();

}  // namespace tillon::scanners
