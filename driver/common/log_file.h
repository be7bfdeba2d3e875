// The driver's one log file per process, which every class of the driver writes through its own
// TLogger (logger.h).
//
// A line reads "[21.12.2026 18:46:11.123] [00004711] [DEBUG] text" and ends with CR LF, in code
// page 1251. Every thread writes through the same object; a lock keeps each line whole, also across
// a roll-over. While the log is off nothing is formatted: callers ask Enabled() first.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>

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
  bool Opened() const;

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

  // One line at `level`, header included. Never raises: a file that cannot be opened or written
  // loses the line.
  void AddLine(Level level, QStringView text);

  // Closes the file, which the next line opens again.
  void CloseFile();

  // "[dd.mm.yyyy hh:nn:ss.zzz] [thread] [LEVEL] " of the current moment and thread.
  static QString GetLineHeader(Level level);

 private:
  void Write(QByteArrayView bytes);
  bool OpenFile();
  void RollOver();

  std::atomic<bool> enabled_{false};
  mutable std::recursive_mutex lock_;
  QString file_name_;          // guarded by lock_
  int32_t max_file_size_ = 0;  // guarded by lock_
  int32_t max_file_count_ = 0;
  std::unique_ptr<AppendFile> file_;
  // What this process believes the file holds. Other processes may append to the same file, so
  // the real size is asked again every kLinesPerMeasure lines and whenever this estimate alone
  // would roll the file over.
  int64_t size_estimate_ = 0;
  int lines_since_measure_ = 0;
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
