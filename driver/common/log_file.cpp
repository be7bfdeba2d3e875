#include "driver/common/log_file.h"

#include <optional>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/qt_messages.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

// How many lines may be written between two looks at the file's real size.
constexpr int kLinesPerMeasure = 64;
// The queue holds at most this much; a line that would pass it is lost. A burst of lines waits for
// the writer thread first, for as long as the writer makes progress.
constexpr int64_t kQueueLimit = int64_t{8} << 20;
// A scope's thread wakes the writer only for a queue this large, since its flush writes the rest.
constexpr int64_t kWakeWriterAt = int64_t{1} << 20;
// How long a flush or a full queue waits for the file to come free. Real time: a file that hangs
// does not follow a test's clock.
constexpr auto kFileWait = std::chrono::seconds(1);

// In the static block of thread storage, though the modules that carry it are opened late: the leak
// checker of the sanitizer build cannot walk a late module's dynamic thread storage, and crashes.
[[gnu::tls_model("initial-exec")]] thread_local int scope_depth = 0;

const char* LevelText(TLogFile::Level level) {
  switch (level) {
    case TLogFile::Level::kTrace: return "[TRACE] ";
    case TLogFile::Level::kInfo: return "[ INFO] ";
    case TLogFile::Level::kError: return "[ERROR] ";
    case TLogFile::Level::kDebug: return "[DEBUG] ";
  }
  return "[DEBUG] ";
}

QString Suffixed(const QString& name, int32_t number) { return name + u'.' + QString::number(number); }

// `value` in `width` decimal digits, the lowest ones when it has more.
char* Digits(char* at, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// "[dd.mm.yyyy hh:nn:ss" of `now`: 20 bytes.
char* SecondText(char* at, const DateTimeFields& now) {
  *at++ = '[';
  at = Digits(at, now.day, 2);
  *at++ = '.';
  at = Digits(at, now.month, 2);
  *at++ = '.';
  at = Digits(at, now.year, 4);
  *at++ = ' ';
  at = Digits(at, now.hour, 2);
  *at++ = ':';
  at = Digits(at, now.minute, 2);
  *at++ = ':';
  return Digits(at, now.second, 2);
}

// What follows the second in the header of GetLineHeader, in the bytes it has in any code page:
// ".zzz] [thread] [LEVEL] ".
char* HeaderRest(char* at, int millisecond, TLogFile::Level level) {
  *at++ = '.';
  at = Digits(at, millisecond, 3);
  *at++ = ']';
  *at++ = ' ';
  *at++ = '[';
  // %.8d: at least eight digits, more when the number has them.
  const uint32_t thread = CurrentThreadId();
  int width = 8;
  for (uint64_t bound = 100000000; thread >= bound && width < 10; bound *= 10) ++width;
  at = Digits(at, thread, width);
  *at++ = ']';
  *at++ = ' ';
  for (const char* text = LevelText(level); *text;) *at++ = *text++;
  return at;
}

// `text` in code page 1251 written at `at`, which has room for a byte a character; returns its end.
// The page keeps ASCII as it is, which most lines are.
char* WriteAnsi(char* at, QStringView text) {
  char* const start = at;
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) {
      const QByteArray ansi = ToAnsi(text);
      return std::copy(ansi.begin(), ansi.end(), start);
    }
    *at++ = static_cast<char>(c.unicode());
  }
  return at;
}

}  // namespace

// The file role, held for the life of the object: waits for it under `lock`, which it leaves held.
// With a `deadline`, gives up when the role is still taken then; Held() tells.
class TLogFile::FileRole {
 public:
  FileRole(TLogFile& log, std::unique_lock<std::mutex>& lock,
           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
      : log_(log), lock_(lock) {
    const auto free = [&] { return !log_.writing_; };
    held_ = deadline ? log_.room_.wait_until(lock_, *deadline, free) : (log_.room_.wait(lock_, free), true);
    if (held_) log_.writing_ = true;
  }
  ~FileRole() {
    if (!held_) return;
    if (!lock_.owns_lock()) lock_.lock();
    log_.writing_ = false;
    log_.stalled_ = false;
    log_.room_.notify_all();
    // The writer may have found the file taken when it was told of these lines.
    if (log_.queued_bytes_ > 0 && log_.writer_woken_) log_.work_.notify_one();
  }
  FileRole(const FileRole&) = delete;
  FileRole& operator=(const FileRole&) = delete;

  bool Held() const { return held_; }

 private:
  TLogFile& log_;
  std::unique_lock<std::mutex>& lock_;
  bool held_ = false;
};

TLogFile::TLogFile() = default;

TLogFile::~TLogFile() { Stop(); }

void TLogFile::SetEnabled(bool value) {
  {
    std::unique_lock lock(lock_);
    const FileRole role(*this, lock);
    if (value == Enabled()) return;
    // The lines queued were logged while the log was on.
    if (!value) WriteQueued(lock);
    CloseFileHeld();
    enabled_.store(value, std::memory_order_relaxed);
  }
  TellOfOthersFolder();
}

// Once the log is on and has its file: a root driver says that another account may change the folder.
void TLogFile::TellOfOthersFolder() {
  const QString name = FileName();
  if (!Enabled() || name.isEmpty()) return;
  try {
    if (const std::optional<QString> note = NoteOnOthersFolder(FolderOf(name))) AddLine(Level::kInfo, *note);
  } catch (const std::exception&) {
    // A folder that cannot be looked at is told of by the writes that fail there.
  }
}

void TLogFile::SetFileName(const QString& value) {
  {
    std::unique_lock lock(lock_);
    const FileRole role(*this, lock);
    if (value == file_name_) return;
    WriteQueued(lock);
    CloseFileHeld();
    file_name_ = value;
  }
  TellOfOthersFolder();
}

QString TLogFile::FileName() const {
  std::lock_guard guard(lock_);
  return file_name_;
}

void TLogFile::SetMaxFileSize(int32_t value) {
  std::unique_lock lock(lock_);
  const FileRole role(*this, lock);
  max_file_size_ = value;
}

int32_t TLogFile::MaxFileSize() const {
  std::lock_guard guard(lock_);
  return max_file_size_;
}

void TLogFile::SetMaxFileCount(int32_t value) {
  std::unique_lock lock(lock_);
  const FileRole role(*this, lock);
  max_file_count_ = value;
}

int32_t TLogFile::MaxFileCount() const {
  std::lock_guard guard(lock_);
  return max_file_count_;
}

bool TLogFile::Opened() {
  std::unique_lock lock(lock_);
  const FileRole role(*this, lock);
  WriteQueued(lock);
  return file_ != nullptr;
}

int64_t TLogFile::LostLines() const {
  std::lock_guard guard(lock_);
  return lines_lost_;
}

void TLogFile::CloseFile() {
  std::unique_lock lock(lock_);
  const FileRole role(*this, lock);
  WriteQueued(lock);
  CloseFileHeld();
}

void TLogFile::CloseFileHeld() { file_.reset(); }

void TLogFile::Error(QStringView data, const std::exception& error) {
  if (!Enabled()) return;
  AddLine(Level::kError, data.toString() + u' ' + ErrorText(error));
}

void TLogFile::Debug(QStringView data, const Variant& value) {
  if (!Enabled()) return;
  AddLine(Level::kDebug, data.toString() + u'=' + VariantToStr(value));
}

void TLogFile::Debug(QStringView data, std::span<const Variant> params, const Variant& value) {
  if (!Enabled()) return;
  AddLine(Level::kDebug, data.toString() + ParamsToStr(params) + u'=' + VariantToStr(value));
}

void TLogFile::Trace(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kTrace, data.toString() + ParamsToStr(params));
}
void TLogFile::Info(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kInfo, data.toString() + ParamsToStr(params));
}
void TLogFile::Debug(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kDebug, data.toString() + ParamsToStr(params));
}
void TLogFile::Error(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kError, data.toString() + ParamsToStr(params));
}

QString TLogFile::GetLineHeader(Level level) {
  const DateTimeFields now = Now().Fields();
  char header[64];
  char* at = SecondText(header, now);
  at = HeaderRest(at, now.millisecond, level);
  return QString::fromLatin1(header, at - header);
}

char* TLogFile::WriteHeader(char* at, Level level) {
  const DateTime now = Now();
  const int64_t since_zero = (now - DateTime()).count();
  if (since_zero < 0) {
    // Before the zero moment the fields run another way; no log comes from there but a test's clock.
    const DateTimeFields fields = now.Fields();
    return HeaderRest(SecondText(at, fields), fields.millisecond, level);
  }
  // The local date and time of a second are worked out for its first line only.
  if (since_zero / 1000 != header_second_) {
    SecondText(header_second_text_, now.Fields());
    header_second_ = since_zero / 1000;
  }
  at = std::copy(std::begin(header_second_text_), std::end(header_second_text_), at);
  return HeaderRest(at, static_cast<int>(since_zero % 1000), level);
}

void TLogFile::AddLine(Level level, QStringView text) {
  AddLine(level, {}, std::initializer_list<QStringView>{text});
}

void TLogFile::AddLine(Level level, QStringView name, QStringView text) {
  AddLine(level, name, std::initializer_list<QStringView>{text});
}

void TLogFile::AddLine(Level level, QStringView name, std::initializer_list<QStringView> parts) {
  if (!Enabled()) return;
  try {
    Enqueue(level, name, parts);
  } catch (...) {
    // A log is no reason to fail the work it describes.
  }
}

void TLogFile::Enqueue(Level level, QStringView name, std::initializer_list<QStringView> parts) {
  std::unique_lock lock(lock_);
  // At most this long: a header, and a byte a character.
  qsizetype size = 64 + name.size() + 1 + 2;
  for (const QStringView part : parts) size += part.size();
  const auto fits = [&] { return queued_bytes_ == 0 || queued_bytes_ + size <= kQueueLimit; };
  if (!fits() && !stalled_) {
    // A burst: wait while the queue is written, unless the file has stopped taking lines.
    WakeWriter();
    if (!room_.wait_until(lock, std::chrono::steady_clock::now() + kFileWait, fits)) stalled_ = true;
  }
  ++lines_queued_;
  if (!fits()) {
    ++lines_lost_;
    ++lines_settled_;
    return;
  }
  // The line is written into the queue in place, its header made under the lock, so that the lines
  // of the queue are in time order. `size` is room enough; what is not used is given back.
  QByteArray& bytes = queued_.bytes;
  const qsizetype start = bytes.size();
  try {
    bytes.resize(start + size);
    char* const line = bytes.data() + start;
    char* at = WriteHeader(line, level);
    if (!name.isEmpty()) {
      at = WriteAnsi(at, name);
      *at++ = ' ';
    }
    for (const QStringView part : parts) at = WriteAnsi(at, part);
    *at++ = '\r';
    *at++ = '\n';
    bytes.resize(start + (at - line));
  } catch (...) {
    // Out of memory: the line is lost, and no part of it stays in the queue.
    bytes.resize(start);
    ++lines_lost_;
    ++lines_settled_;
    return;
  }
  queued_.ends.push_back(bytes.size());
  queued_bytes_ += bytes.size() - start;
  // A line logged outside any command's scope is in the file before the call that logged it goes
  // on, as a command's lines are at its end: the other modules of the process that write this file
  // (the windows, the 1C classes) have no scope of their own. Inside a scope the lines wait for its
  // flush, unless they pile up.
  if (scope_depth == 0 && !stalled_) {
    lock.unlock();
    Flush();
    return;
  }
  if (scope_depth == 0 || queued_bytes_ >= kWakeWriterAt) WakeWriter();
}

// Called with the lock held.
void TLogFile::WakeWriter() {
  if (writer_woken_) return;
  writer_woken_ = true;
  if (!writer_.joinable()) writer_ = std::jthread([this](std::stop_token stop) { RunWriter(stop); });
  work_.notify_one();
}

void TLogFile::Flush() {
  std::unique_lock lock(lock_);
  const uint64_t target = lines_queued_;
  if (lines_settled_ >= target) return;
  // A flush that found the file taken by a write that hangs gives up at once until that ends.
  const auto deadline = std::chrono::steady_clock::now() + (stalled_ ? std::chrono::seconds(0) : kFileWait);
  const auto settled_or_free = [&] { return lines_settled_ >= target || !writing_; };
  if (!room_.wait_until(lock, deadline, settled_or_free)) {
    stalled_ = true;
    return;
  }
  if (lines_settled_ >= target) return;
  const FileRole role(*this, lock);
  WriteQueued(lock);
}

void TLogFile::Stop() {
  Flush();
  std::jthread writer;
  {
    std::lock_guard guard(lock_);
    writer = std::move(writer_);
  }
  if (!writer.joinable()) return;
  writer.request_stop();
  {
    // The writer waits under the lock: a stop asked for between its look and its wait would be missed.
    std::lock_guard guard(lock_);
    work_.notify_one();
  }
  writer.join();
}

void TLogFile::RunWriter(std::stop_token stop) {
  std::unique_lock lock(lock_);
  for (;;) {
    work_.wait(lock, [&] { return stop.stop_requested() || (queued_bytes_ > 0 && !writing_); });
    if (queued_bytes_ > 0 && !writing_) {
      const FileRole role(*this, lock);
      WriteQueued(lock);
      continue;
    }
    if (stop.stop_requested()) return;
  }
}

// Called with `lock` held and the file role taken; leaves `lock` held.
void TLogFile::WriteQueued(std::unique_lock<std::mutex>& lock) {
  while (queued_bytes_ > 0) {
    Batch batch = std::exchange(queued_, std::move(spare_));
    spare_ = {};
    queued_bytes_ = 0;
    writer_woken_ = false;
    const bool enabled = Enabled();
    // Room in the queue: a line waiting for it may go on.
    room_.notify_all();
    lock.unlock();
    if (enabled) WriteBatch(batch);
    lock.lock();
    lines_settled_ += batch.ends.size();
    // Emptied, the batch keeps its room for a later queue; a burst's room is given back.
    if (batch.bytes.capacity() <= kWakeWriterAt) {
      batch.bytes.resize(0);
      batch.ends.clear();
      spare_ = std::move(batch);
    }
    room_.notify_all();
  }
}

// The lines go out in as few writes as the size limit allows: a line that takes the file past the
// limit is the last one before the roll-over.
void TLogFile::WriteBatch(const Batch& batch) {
  const int64_t limit = int64_t{max_file_size_} * 1048576;
  qsizetype start = 0;
  size_t first = 0;
  for (size_t i = 0; i < batch.ends.size(); ++i) {
    const qsizetype end = batch.ends[i];
    const bool last = i + 1 == batch.ends.size();
    if (!last && (max_file_size_ <= 0 || size_estimate_ + (end - start) <= limit)) continue;
    WriteLines(QByteArrayView(batch.bytes).sliced(start, end - start), static_cast<int64_t>(i + 1 - first));
    start = end;
    first = i + 1;
  }
}

void TLogFile::WriteLines(QByteArrayView bytes, int64_t lines) {
  const auto lose = [&] {
    std::lock_guard guard(lock_);
    lines_lost_ += lines;
  };
  if (!OpenFile()) return lose();
  try {
    file_->Write(bytes);
    if (max_file_size_ <= 0) return;
    size_estimate_ += bytes.size();
    lines_since_measure_ += static_cast<int>(lines);
    const int64_t limit = int64_t{max_file_size_} * 1048576;
    if (size_estimate_ > limit || lines_since_measure_ >= kLinesPerMeasure) {
      size_estimate_ = file_->Size();
      lines_since_measure_ = 0;
      if (size_estimate_ > limit) RollOver();
    }
  } catch (const std::exception&) {
    file_.reset();
    lose();
  }
}

bool TLogFile::OpenFile(bool owner_only) {
  if (file_) return true;
  if (file_name_.isEmpty()) return false;
  try {
    const QString folder = FolderOf(file_name_);
    if (!folder.isEmpty() && !FolderExists(folder)) MakeFolders(folder);
    file_ =
        std::make_unique<AppendFile>(file_name_, owner_only ? FileAccess::kOwnerOnly : FileAccess::kShared);
    size_estimate_ = file_->Size();
    lines_since_measure_ = 0;
  } catch (const std::exception&) {
    file_.reset();
  }
  return file_ != nullptr;
}

// The current file and at most max_file_count_ older ones remain, ".1" the newest. The folder is
// flushed once, by the last rename, for the whole shift. A log that its owner closed to everyone
// else is followed by one as closed.
void TLogFile::RollOver() {
  if (max_file_count_ <= 0) return;
  bool owner_only = false;
  try {
    owner_only = file_ && (file_->Permissions() & 077) == 0;
    RemoveFile(Suffixed(file_name_, max_file_count_));
    for (int32_t n = max_file_count_ - 1; n >= 1; --n) {
      if (FileExists(Suffixed(file_name_, n)))
        RenameFile(Suffixed(file_name_, n), Suffixed(file_name_, n + 1), Durability::kCached);
    }
    file_.reset();
    RenameFile(file_name_, Suffixed(file_name_, 1));
  } catch (const std::exception&) {
    // The lines go on into whatever file the name now opens.
  }
  file_.reset();
  OpenFile(owner_only);
}

TLogFile& GlobalLogger() {
  // Never destroyed, so that a thread still logging while the process exits finds it whole.
  static TLogFile* const log_file = new TLogFile;
  // Qt's own messages, such as those of the driver's windows, are lines of this log too.
  static const QtMessageLog* const qt_messages = new QtMessageLog([](QtMsgType type, const QString& line) {
    const TLogFile::Level level = type == QtCriticalMsg || type == QtFatalMsg ? TLogFile::Level::kError
                                  : type == QtWarningMsg                      ? TLogFile::Level::kInfo
                                                                              : TLogFile::Level::kDebug;
    log_file->AddLine(level, line);
  });
  (void)qt_messages;
  return *log_file;
}

void FreeLogFile() {
  TLogFile& log_file = GlobalLogger();
  log_file.Stop();
  log_file.SetEnabled(false);
  log_file.SetFileName({});
  log_file.SetMaxFileSize(0);
  log_file.SetMaxFileCount(0);
}

TLogScope::TLogScope() { ++scope_depth; }

TLogScope::~TLogScope() {
  if (--scope_depth > 0 || !GlobalLogger().Enabled()) return;
  try {
    GlobalLogger().Flush();
  } catch (...) {
    // The lines stay queued for the writer thread.
  }
}

bool TLogScope::Active() { return scope_depth > 0; }

QString StrToText(QStringView text) {
  if (text.isEmpty()) return u"''"_s;
  QString result;
  bool quoted = false;
  for (const QChar c : text) {
    if (c.unicode() >= 32) {
      if (!quoted) result += u'\'';
      quoted = true;
      result += c;
    } else {
      if (quoted) result += u'\'';
      quoted = false;
      result += Format(u"#$%.2x", c.unicode()).toLower();
    }
  }
  if (quoted) result += u'\'';
  return result;
}

QString VarArrayToStr(std::span<const Variant> items) {
  QString result = u"("_s;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += u", ";
    result += VariantToStr(items[i]);
  }
  return result + u')';
}

QString ParamsToStr(std::span<const Variant> params) { return VarArrayToStr(params); }

QString VariantToStr(const Variant& value) {
  try {
    if (value.IsNull()) return u"NULL"_s;
    if (value.IsText()) return StrToText(value.ToText());
    if (value.IsArray()) return VarArrayToStr(value.ToArray());
    if (value.Type() == VarType::kBytes) return StrToText(QString::fromLatin1(value.ToBytes()));
    return value.ToText();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tillon::driver
