#include "devices/scanners/core/thread_logger.h"

#include "devices/scanners/core/device_log.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"

namespace tillon::scanners {
namespace {

constexpr QStringView kDriverKey = u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX";
constexpr QChar kBare = QChar(5);

QByteArray Utf16(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (QChar c : text) {
    bytes += static_cast<char>(c.unicode() & 0xff);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

QString Stamped(const QString& text) {
  if (text.size() >= 2 && text.front() == kBare) return text.mid(1);
  // The regional long time: no leading zero in the hour.
  return u"[" + Now().TimeText() + u"] [" + QString::number(static_cast<uint32_t>(Ticks().count()), 16) +
         u"] " + text;
}

QString WithDelimiter(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

struct Process {
  std::mutex lock;
  bool started = false;
  bool stopped = false;
  std::unique_ptr<TThreadLogger> logger;
  QString driver_name;
};

Process& TheProcess() {
  static Process process;
  return process;
}

}  // namespace

TLogSwitches& LogSwitches() {
  static TLogSwitches switches;
  return switches;
}

TThreadLogger::TThreadLogger(QString folder) : folder_(std::move(folder)) {}

TThreadLogger::~TThreadLogger() { StopWriter(); }

bool TThreadLogger::Add(const QString& text, bool detailed) {
  const TLogSwitches& on = LogSwitches();
  if (!on.driver_log || (detailed && !on.detailed)) return false;
  const std::lock_guard guard(lock_);
  lines_ << Stamped(text);
  return true;
}

QString TThreadLogger::FolderLocked() const {
  // An empty setting means the application-data folder, so that a log never lands in the root. A
  // folder kept from a till of the field separates with "\".
  return folder_.isEmpty() ? UserDataFolder() : NativePath(folder_);
}

QString TThreadLogger::FileName() const {
  const std::lock_guard guard(lock_);
  return WithDelimiter(AbsolutePath(FolderLocked())) + Now().DateText() + kThreadLogSuffix;
}

void TThreadLogger::Flush() {
  QString text;
  {
    const std::lock_guard guard(lock_);
    for (const QString& line : std::exchange(lines_, {})) text += line + u"\r\n";
  }
  if (text.isEmpty()) return;
  const QString name = FileName();
  try {
    MakeFolders(FolderOf(name));
    AppendLogLines(name, Utf16(text));
  } catch (const std::exception&) {
    // A folder or file that cannot be written loses this second's lines; the buffer stays bounded.
  }
}

void TThreadLogger::SetFileDir(const QString& folder) {
  int days = 0;
  QString now;
  {
    const std::lock_guard guard(lock_);
    folder_ = folder;
    days = day_count_;
    now = FolderLocked();
  }
  if (days > 0) DeleteOldLogs(now, kThreadLogSuffix, days);
}

void TThreadLogger::SetDayCount(int days) {
  QString folder;
  {
    const std::lock_guard guard(lock_);
    day_count_ = days;
    folder = FolderLocked();
  }
  if (days > 0) DeleteOldLogs(folder, kThreadLogSuffix, days);
}

int TThreadLogger::DayCount() const {
  const std::lock_guard guard(lock_);
  return day_count_;
}

QString TThreadLogger::FileDir() const {
  const std::lock_guard guard(lock_);
  return folder_;
}

QStringList TThreadLogger::Buffered() const {
  const std::lock_guard guard(lock_);
  return lines_;
}

void TThreadLogger::StartWriter() {
  if (writer_.joinable()) return;
  writer_ = std::jthread([this](std::stop_token stop) {
    while (true) {
      Flush();
      if (!Sleep(1000ms, stop)) break;
    }
    Flush();
  });
}

void TThreadLogger::StopWriter() {
  if (!writer_.joinable()) return;
  writer_.request_stop();
  writer_.join();
}

void DeleteOldLogs(const QString& folder, QStringView suffix, int days) {
  try {
    const std::optional<HeldFolder> held = HeldFolder::TryOpen(folder);
    if (!held) return;
    const DateTime now = NowUtc();
    RemoveMatching(*held, u"*"_s + suffix, [&](const HeldFolder::Entry& entry) {
      const DateTime written = DateTime::FromUnix(entry.modified_ns / 1000000000);
      return (now - written) / std::chrono::days(1) > days;
    });
  } catch (const std::exception&) {
  }
}

void StartThreadLog(const QString& driver_name) {
  Process& process = TheProcess();
  {
    const std::lock_guard guard(process.lock);
    // A module stays loaded once opened, so an object made after the log stopped starts it
    // again, as a freshly loaded driver would.
    if (process.started && !process.stopped) return;
    process.started = true;
    process.stopped = false;
    QString folder;
    TLogSwitches& on = LogSwitches();
    try {
      if (const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, kDriverKey)) {
        if (const auto v = key->Bool(u"DriverLogEnabled")) on.driver_log = *v;
        if (const auto v = key->Bool(u"DriverLogDetailed")) on.detailed = *v;
        if (const auto v = key->Bool(u"KeyboardLogEnabled")) on.keyboard = *v;
        if (const auto v = key->Bool(u"LogPropMeth")) on.methods = *v;
        if (const auto v = key->Text(u"DriverLogDir")) folder = *v;
      }
    } catch (const std::exception&) {
    }
    process.driver_name = driver_name.toUpper();
    process.logger = std::make_unique<TThreadLogger>(folder);
    process.logger->StartWriter();
  }
  static const int here = 0;
  ThreadLog(kBare + u"\t\r\n"_s + QString(100, u'*'));
  ThreadLog(process.driver_name + u" START \r\nPATH:  " + ModulePathOf(&here) + u"\r\nVERSION:  " +
            GetFileVersionText() + u"\r\n" + QString(100, u'*'));
}

void StopThreadLog() {
  Process& process = TheProcess();
  {
    const std::lock_guard guard(process.lock);
    if (!process.started || process.stopped) return;
  }
  ThreadLog(kBare + u"\r\n"_s + QString(100, u'-'));
  ThreadLog(process.driver_name + u" DONE.\r\n" + QString(100, u'_') + u"\r\n\r\n");
  std::unique_ptr<TThreadLogger> ending;
  {
    const std::lock_guard guard(process.lock);
    process.stopped = true;
    ending = std::move(process.logger);
  }
  // Its last flush writes everything buffered so far.
  ending.reset();
}

bool ThreadLogRunning() {
  Process& process = TheProcess();
  const std::lock_guard guard(process.lock);
  return process.logger != nullptr;
}

bool ThreadLog(const QString& text, bool detailed) {
  Process& process = TheProcess();
  const std::lock_guard guard(process.lock);
  return process.logger && process.logger->Add(text, detailed);
}

void ThreadLogLine(const QString& text, TCoreLine line) {
  switch (line) {
    case TCoreLine::kNormal: ThreadLog(text); break;
    case TCoreLine::kDetailed: ThreadLog(text, true); break;
    case TCoreLine::kKeyboard:
      if (LogSwitches().keyboard) ThreadLog(u"KBRD: " + text);
      break;
  }
}

void SetThreadLogDir(const QString& folder) {
  Process& process = TheProcess();
  const std::lock_guard guard(process.lock);
  if (process.logger) process.logger->SetFileDir(folder);
}

void SetThreadLogDayCount(int days) {
  Process& process = TheProcess();
  const std::lock_guard guard(process.lock);
  if (process.logger) process.logger->SetDayCount(days);
}

QString ThreadLogFileName() {
  Process& process = TheProcess();
  const std::lock_guard guard(process.lock);
  return process.logger ? process.logger->FileName() : QString();
}

}  // namespace tillon::scanners
