// The driver's one log file per process, which every class of the driver writes through its own
// TLogger (logger.h).
//
// A line reads "[21.12.2026 18:46:11.123] [00004711] [DEBUG] text" and ends with CR LF, in code
// page 1251. While the log is off nothing is formatted: callers ask Enabled() first.
//
// A line is made on the thread that logs it, its header at that moment, and put into a bounded
// queue; the file is written by one writer thread of the log file, or by a thread whose TLogScope
// ends, so that no line costs the thread that logs it a system call. The lines of the file are in
// the order of their headers, and a line is never cut by another. A file that cannot be written
// (a full disk) loses lines, never the work they describe.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/automation/variant.h"

namespace tillon {
class AppendFile;
}

namespace tillon::driver {

class TLogFile {
 public:
  enum class Level { kTrace, kInfo, kError, kDebug };

  // Disabled, with no name and no limits.
  TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;
  ~TLogFile();

  // Cheap and lock-free, so that a caller can skip building a line that would be dropped.
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // A change of either closes the file; the next line opens it again.
  void SetEnabled(bool value);
  void SetFileName(const QString& value);
  QString FileName() const;
  // In MiB; 0 is no limit.
  void SetMaxFileSize(int32_t value);
  int32_t MaxFileSize() const;
  // The number of older files kept beside the current one; 0 or less never rolls over.
  void SetMaxFileCount(int32_t value);
  int32_t MaxFileCount() const;
  // Whether the file is open once the lines queued are written.
  bool Opened();

  void Trace(QStringView data) { AddLine(Level::kTrace, data); }
  void Info(QStringView data) { AddLine(Level::kInfo, data); }
  void Debug(QStringView data) { AddLine(Level::kDebug, data); }
  void Error(QStringView data) { AddLine(Level::kError, data); }
  // `data`, a blank and the exception's message.
  void Error(QStringView data, const std::exception& error);
  // `data` "=" the value's text.
  void Debug(QStringView data, const Variant& value);
  // `data`, the parameters' text, "=" and the value.
  void Debug(QStringView data, std::span<const Variant> params, const Variant& value);
  // `data` and the parameters' text.
  void Trace(QStringView data, std::span<const Variant> params);
  void Info(QStringView data, std::span<const Variant> params);
  void Debug(QStringView data, std::span<const Variant> params);
  void Error(QStringView data, std::span<const Variant> params);

  // Queues one line at `level`, header included. Never raises and never waits for the file: a line
  // that finds the queue full, or a file that cannot be opened or written, is lost and counted.
  void AddLine(Level level, QStringView text);
  // The same with `name` and a blank in front of the text, as a logger writes it.
  void AddLine(Level level, QStringView name, QStringView text);
  // The same with a text made of `parts` in a row, which go into the line as they are.
  void AddLine(Level level, QStringView name, std::initializer_list<QStringView> parts);

  // Returns once every line queued before the call is in the file or lost. The calling thread writes
  // them itself unless the writer thread already is; it waits for that at most a second, so a disk
  // that hangs makes the lines late, never the caller stuck.
  void Flush();
  // Flushes and ends the writer thread; the next line starts it again. The last engine of the
  // process calls it, and FreeLogFile.
  void Stop();
  // The lines lost since the log was made: to a full queue, or to a file that could not be written.
  int64_t LostLines() const;

  // Writes the lines queued, then closes the file, which the next line opens again.
  void CloseFile();

  // "[dd.mm.yyyy hh:nn:ss.zzz] [thread] [LEVEL] " of the current moment and thread.
  static QString GetLineHeader(Level level);

 private:
  // The lines taken from the queue at once: their bytes, and where each of them ends.
  struct Batch {
    QByteArray bytes;
    std::vector<qsizetype> ends;
  };
  class FileRole;

  void Enqueue(Level level, QStringView name, std::initializer_list<QStringView> parts);
  // Writes at `at` the header of a line of the current moment and thread, the text of its second
  // kept from the line before when that was of the same second; returns its end. At most 64 bytes.
  // Called with the lock held.
  char* WriteHeader(char* at, Level level);
  // Takes the queue and writes it, as the holder of the file role.
  void WriteQueued(std::unique_lock<std::mutex>& lock);
  void WriteBatch(const Batch& batch);
  void WriteLines(QByteArrayView bytes, int64_t lines);
  // Made, when missing, for this account alone where `owner_only`.
  bool OpenFile(bool owner_only = false);
  void TellOfOthersFolder();
  void RollOver();
  void CloseFileHeld();
  void WakeWriter();
  void RunWriter(std::stop_token stop);

  std::atomic<bool> enabled_{false};

  // Guards what follows, except the file and its accounting, which belong to the thread that holds
  // the file role (`writing_`): the writer thread, a flushing thread or a setter.
  mutable std::mutex lock_;
  std::condition_variable work_;  // for the writer thread: lines to write, or its end
  std::condition_variable room_;  // the file role came free, the queue has room, or lines were written
  Batch queued_;
  Batch spare_;  // the last batch written, emptied: its room serves the next queue
  int64_t queued_bytes_ = 0;
  uint64_t lines_queued_ = 0;   // since the log was made
  uint64_t lines_settled_ = 0;  // of those, written or lost
  int64_t lines_lost_ = 0;
  bool writing_ = false;
  bool writer_woken_ = false;  // the writer thread is told of the lines queued
  bool stalled_ = false;  // a flush gave up waiting for the file role; flushes skip the wait until it frees
  std::jthread writer_;
  // "[dd.mm.yyyy hh:nn:ss" of the second of the last line's header, counted from the zero moment.
  int64_t header_second_ = -1;
  char header_second_text_[20] = {};

  QString file_name_;
  int32_t max_file_size_ = 0;
  int32_t max_file_count_ = 0;
  std::unique_ptr<AppendFile> file_;
  // What this process believes the file holds. Other processes may append to the same file, so
  // the real size is asked again every kLinesPerMeasure lines and whenever this estimate alone
  // would roll the file over.
  int64_t size_estimate_ = 0;
  int lines_since_measure_ = 0;
};

// The lines of one piece of work, such as a device command, that must be in the file by the time
// it returns its result, so that a process killed right after loses none of them. The outermost
// scope of a thread flushes the log when it ends; inside one, a line wakes no writer thread.
class TLogScope {
 public:
  TLogScope();
  ~TLogScope();
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;

  // Whether the calling thread is inside a scope.
  static bool Active();
};

// The process's log file, made on first use. It is never freed while the process runs, so that
// a thread still logging at the end finds it; FreeLogFile closes it and puts it back to its new state.
TLogFile& GlobalLogger();
void FreeLogFile();

// How values show in the log.
// Null gives "NULL", a text goes through StrToText, an array through VarArrayToStr; any other value
// gives its plain text.
QString VariantToStr(const Variant& value);
// "(", the items' texts joined by ", ", ")".
QString VarArrayToStr(std::span<const Variant> items);
QString ParamsToStr(std::span<const Variant> params);
// Runs of printable characters between single quotes and each control character as #$hh:
// 'ABC'#$0d#$0a. An empty text gives ''.
QString StrToText(QStringView text);

}  // namespace tillon::driver
