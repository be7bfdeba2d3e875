#include "devices/scanners/core/device_log.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"

namespace tillon::scanners {
namespace {

QByteArray Utf16(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (QChar c : text) {
    bytes += static_cast<char>(c.unicode() & 0xff);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

void Append(const QString& file_name, const QString& text) {
  try {
    if (const std::optional<QString> note = NoteOnOthersFolder(FolderOf(file_name)))
      AppendLogLines(file_name, Utf16(*note + u"\r\n"));
    AppendLogLines(file_name, Utf16(text));
  } catch (const std::exception&) {
  }
}

constexpr QByteArrayView kLineEnd("\r\0\n\0", 4);

// How far back from its end a log is searched for its last line end: no line of the log is longer,
// and a file with none so near its end (not a log of ours) is left as it is, whatever its size.
constexpr qint64 kLongestLine = 1024 * 1024;

// Where the last whole line of the open log ends: its size unless it ends inside a line.
qint64 EndOfLastLine(HeldFile& file, qint64 size) {
  if (size == 0) return 0;
  for (qint64 end = size; end > 0;) {
    if (size - end > kLongestLine) return size;
    const qint64 start = std::max<qint64>(0, end - 4096);
    // Overlapping the block after by three bytes, so that a line end across the two is found.
    file.Seek(start);
    const QByteArray block = file.Read(std::min<qint64>(size, end + 3) - start);
    for (qsizetype at = block.size() - kLineEnd.size(); at >= 0; --at) {
      if ((start + at) % 2 == 0 && QByteArrayView(block).sliced(at, kLineEnd.size()) == kLineEnd) {
        return start + at + kLineEnd.size();
      }
    }
    end = start;
  }
  return 0;
}

QString Prefix() {
  return u"[" + Now().Format(u"dd.mm.yyyy hh:nn:ss") + u"] [" +
         QString::number(Ticks().count(), 16).toUpper() + u"] ";
}

QString ValueText(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? u"1"_s : u"0"_s;
  return value.toString();
}

// One thread in place of one per text, so that a core's end can join what it started.
class LogWriter {
 public:
  static LogWriter& Get() {
    static LogWriter writer;
    return writer;
  }

  void Start() {
    const std::lock_guard guard(mutex_);
    if (thread_.joinable()) return;
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }

  void Stop() {
    std::jthread ending;
    {
      const std::lock_guard guard(mutex_);
      ending = std::move(thread_);
    }
    if (!ending.joinable()) return;
    ending.request_stop();
    queued_.notify_all();
    ending.join();
  }

  void Queue(const QString& file_name, const QString& text) {
    {
      const std::lock_guard guard(mutex_);
      if (!thread_.joinable()) return;
      texts_.emplace_back(file_name, text);
    }
    queued_.notify_all();
  }

 private:
  void Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, stop, [this] { return !texts_.empty(); });
      if (texts_.empty()) return;  // stopped, and all written
      auto [file_name, text] = std::move(texts_.front());
      texts_.pop_front();
      lock.unlock();
      Append(file_name, text);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<std::pair<QString, QString>> texts_;
  std::jthread thread_;
};

}  // namespace

void AppendLogLines(const QString& path, QByteArrayView lines) {
  // Only what an earlier process left is cut: a line of this one may be written in two appends
  // (a method's name, then its value).
  static std::mutex checked_lock;
  static std::set<QString> checked;
  const QString absolute = AbsolutePath(path);
  FileLock turn(path);  // the log itself, so that no lock file is left beside it
  turn.Lock();
  bool first = false;
  {
    const std::lock_guard guard(checked_lock);
    first = checked.insert(absolute).second;
  }
  if (first && FileExists(path)) {
    // Beneath the log's folder, held once, and only a regular file of it: never through a link that
    // another account put there, nor a pipe.
    QString name;
    const std::unique_ptr<HeldFolder> folder = HoldFolderOfFile(path, name);
    HeldFile file = folder->OpenFile(name);
    const qint64 size = file.Look().size;
    const qint64 whole = EndOfLastLine(file, size);
    if (whole != size) folder->OpenForAppend(name).Resize(whole);
  }
  AppendToFile(path, lines);
}

void TLogFile::AddData(const QString& data) const {
  if (enabled_ && !file_name_.isEmpty()) Append(file_name_, data);
}

void TLogFile::AddLine(const QString& data) const { AddData(Prefix() + data + u"\r\n"); }

void TLogFile::AddEmptyLine() const { AddData(u"\r\n"_s); }

void TLogFile::AddMethodName(const QString& name) const {
  if (AddMethods) AddData(Prefix() + name);
}

void TLogFile::AddMethodValue(const QVariant& value) const {
  if (AddMethods) AddData(u": " + ValueText(value) + u"\r\n");
}

void TLogFile::AddTrace(const QString& data) const { AddData(Prefix() + u"TRACE: " + data + u"\r\n"); }

void TLogFile::AddKeybEvent(const QVariant& value) const {
  if (AddKeybEvents) AddData(Prefix() + ValueText(value) + u"\r\n");
}

void TLogFile::AddDetailedEvent(const QVariant& value) const {
  if (AddDetailedLog) AddLine(ValueText(value));
}

void TLogFile::AddDataEx(const QString& data) const {
  if (enabled_ && !file_name_.isEmpty()) LogWriter::Get().Queue(file_name_, data);
}

void StartLogWriter() { LogWriter::Get().Start(); }
void StopLogWriter() { LogWriter::Get().Stop(); }

}  // namespace tillon::scanners
