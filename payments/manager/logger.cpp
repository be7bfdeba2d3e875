#include "payments/manager/logger.h"
#include "platform/core/text.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::tendora {
namespace {

constexpr QStringView kStampPattern = u"yyyy.mm.dd hh:nn:ss";
constexpr double kDay = 24.0 * 60 * 60 * 1000;

QString ArchiveStamp(DateTime time) { return time.Format(u"yyyymmddhhnnss"); }

// The archive's name, numbered when an earlier archive holds the plain one.
// The log is reached beneath its folder, held for one step, and only as a file: a pipe or a device
// put at its name is never waited on, and no link there is followed to another file.
HeldFolder LogFolder(const QString& log) {
  const QString folder = FolderOf(log);
  return HeldFolder::Open(folder.isEmpty() ? u"."_s : folder);
}

// What the archiving looks at of a log that may have grown all day, or that another account made
// huge: its first line's stamp and its last lines, never the whole file.
constexpr qsizetype kMostLogTail = 64 * 1024;

// The log's first kMostLogTail bytes, or its last ones; nothing when there is no log. A last line
// longer than that shows no stamp, and the log counts from no line.
std::optional<QByteArray> TryReadLog(const HeldFolder& folder, const QString& log, bool tail = false) {
  if (!folder.Look(FileNameOf(log))) return std::nullopt;
  HeldFile file = folder.OpenFile(FileNameOf(log));
  if (!tail) return file.Read(kMostLogTail);
  const int64_t size = file.Look().size;
  if (size <= kMostLogTail) return file.Read(kMostLogTail);
  file.Seek(size - kMostLogTail);
  return file.Read(kMostLogTail);
}

QString FreeArchiveName(const QString& log, DateTime first, DateTime last) {
  const QString folder = FolderOf(log);
  const QString base = StemOf(log) + u'_' + ArchiveStamp(first) + u'_' + ArchiveStamp(last);
  const QString extension = ExtensionOf(log);
  QString name = JoinPath(folder, base + extension);
  for (int n = 2; FileExists(name) || FileExists(name + u".gz"); ++n) {
    name = JoinPath(folder, base + u'_' + QString::number(n) + extension);
  }
  return name;
}

// An archiver that the settings name but that is not run, since another account may change it.
class ArchiverRefused : public Error {
 public:
  using Error::Error;
};

}  // namespace

TLogger& TLogger::Instance() {
  static TLogger logger;
  return logger;
}

void LogProc(int32_t level, const char* message) {
  TLogger::Instance().LogProc(level, message ? QByteArrayView(message) : QByteArrayView());
}

QString ConvertString(QString text) {
  return text.replace(u'\t', u"%09"_s).replace(u'\n', u"%0A"_s).replace(u'\r', u"%0D"_s);
}

DateTime StampOf(QByteArrayView text) {
  if (text.size() < 19) return {};
  return DateTime::TryParse(FromAnsi(text.first(19)), kStampPattern).value_or(DateTime());
}

std::optional<QStringList> ArchiverCommand(QStringView command, QStringView archive) {
  if (command.isEmpty()) return std::nullopt;
  // The program ends at the first blank outside quotes; without one nothing runs.
  bool quoted = command.front() == u'"';
  bool has_arguments = false;
  for (qsizetype i = 1; i < command.size() && !has_arguments; ++i) {
    if (command[i] == u'"') quoted = !quoted;
    has_arguments = command[i] == u' ' && !quoted;
  }
  if (!has_arguments) return std::nullopt;
  QStringList words = SplitCommandLine(command);
  if (words.isEmpty()) return std::nullopt;
  const QString stem = ChangeExtension(archive, u"");
  for (QString& word : words) {
    word.replace(u"%filename%"_s, archive.toString());
    word.replace(u"%archname%"_s, stem);
  }
  return words;
}

void TLogger::LogProc(int32_t level, QByteArrayView ansi_message) {
  const std::scoped_lock lock(mutex_);
  const QString text = QString::number(level) + u" [" + QString::number(module_id_) + u"] (" +
                       module_method_ + u")\t" + ConvertString(FromAnsi(ansi_message));
  WriteData(text, Kind::kModule, level);
}

void TLogger::SetOLEProperty(QStringView name, QStringView value) {
  const std::scoped_lock lock(mutex_);
  WriteData(u"  [0] (SET)\t"_s + name + u'=' + ConvertString(value.toString()), Kind::kMethod, 0);
}

void TLogger::CallOLEMethod(QStringView name, QStringView args) {
  const std::scoped_lock lock(mutex_);
  WriteData(u"  [0] (CALL)\t"_s + name + u'(' + ConvertString(args.toString()) + u')', Kind::kMethod, 0);
}

void TLogger::CallOLEMethod_Result(int32_t result, QStringView fields) {
  const std::scoped_lock lock(mutex_);
  WriteData(u"  [0] (RESULT="_s + QString::number(result) + u")\t" + ConvertString(fields.toString()),
            Kind::kMethod, 0);
}

void TLogger::LowLevel(QStringView message) {
  const std::scoped_lock lock(mutex_);
  WriteData(message.toString(), Kind::kLowLevel, 0);
}

void TLogger::StartOperation(QStringView name, int32_t module_id) {
  const std::scoped_lock lock(mutex_);
  module_method_ = name.toString();
  module_id_ = module_id;
}

void TLogger::EndOperation() { StartOperation(u"", 0); }

void TLogger::Apply(const LogSettings& settings) {
  const std::scoped_lock lock(mutex_);
  settings_ = settings;
  settings_.level = std::clamp(settings.level, 0, 9);
  // The archive period counts from the last line that the file already holds.
  last_date_ = {};
  std::optional<QByteArray> text;
  try {
    if (!settings_.file_name.isEmpty())
      text = TryReadLog(LogFolder(settings_.file_name), settings_.file_name, true);
  } catch (const std::exception&) {
    // A log that cannot be read counts from no line.
  }
  if (text && !text->isEmpty()) {
    qsizetype start = 0;
    for (qsizetype i = text->size() - 1; i >= 0; --i) {
      if (text->at(i) == '\r' && text->size() - i > 18) {
        start = i + 1;
        break;
      }
    }
    QByteArrayView line =
        QByteArrayView(*text).sliced(start).first(std::min<qsizetype>(20, text->size() - start));
    if (!line.isEmpty() && line.front() == '\n') line = line.sliced(1);
    last_date_ = StampOf(line);
  }
  if (!settings_.file_name.isEmpty()) {
    try {
      if (const std::optional<QString> note = NoteOnOthersFolder(FolderOf(settings_.file_name)))
        WriteData(*note, Kind::kLowLevel, 0);
    } catch (const std::exception&) {
      // A folder that cannot be looked at is told of by the writes that fail there.
    }
  }
}

int TLogger::Level() const {
  const std::scoped_lock lock(mutex_);
  return settings_.level;
}

void TLogger::ParamsLoaded() {
  const std::scoped_lock lock(mutex_);
  if (!held_) return;
  std::vector<Held> held = std::move(*held_);
  held_.reset();
  for (const Held& line : held) {
    if (!settings_.enabled) break;
    bool wanted = false;
    switch (line.kind) {
      case Kind::kModule: {
        // Judged by its first digit, as the level stood in the text that was held.
        const int level = !line.text.isEmpty() && line.text[0].isDigit() ? line.text[0].digitValue() : 0;
        wanted = level > 0 && level <= settings_.level;
        break;
      }
      case Kind::kMethod: wanted = settings_.method_call; break;
      case Kind::kLowLevel: wanted = true; break;
    }
    if (wanted) WriteDataToFile(line.text, line.time);
  }
}

void TLogger::WriteData(const QString& text, Kind kind, int level) {
  const DateTime now = Now();
  if (held_) {
    held_->push_back({text, now, kind});
    return;
  }
  if (!settings_.enabled) return;
  if (kind == Kind::kModule && !(level > 0 && level <= settings_.level)) return;
  if (kind == Kind::kMethod && !settings_.method_call) return;
  WriteDataToFile(text, now);
}

void TLogger::WriteDataToFile(const QString& text, DateTime time) {
  if (settings_.file_name.isEmpty()) return;
  QString refused;
  try {
    if (ArchiveDue(settings_.arch_period, last_date_, time)) ArchvateFile();
  } catch (const ArchiverRefused& refusal) {
    refused = refusal.Message();
  } catch (const std::exception&) {
    // Archiving never stops the log.
  }
  last_date_ = time;
  try {
    const QString stamp = time.Format(u"yyyy.mm.dd hh:nn:ss.zzz") + u' ';
    QString lines = stamp + text + u"\r\n";
    if (!refused.isEmpty()) lines += stamp + u"Архиватор не запущен: " + ConvertString(refused) + u"\r\n";
    LogFolder(settings_.file_name).OpenForAppend(FileNameOf(settings_.file_name)).Write(ToAnsi(lines));
  } catch (const std::exception&) {
    // A line that cannot be written is lost without a report.
  }
}

bool ArchiveDue(int period, DateTime last, DateTime now) {
  if (now <= last) return false;
  const double diff = static_cast<double>((now - last).count()) / kDay;
  const DateTimeFields a = now.Fields();
  const DateTimeFields b = last.Fields();
  switch (period) {
    case 1: return diff > 1 || a.day != b.day;
    case 2: {
      const int day_now = now.DayOfWeek();
      const int day_last = last.DayOfWeek();
      return diff >= 7 || day_now < day_last || (day_now == day_last && diff > 1);
    }
    case 3: return diff > 31 || a.day < b.day;
    case 4: return diff > 366 || a.year != b.year;
    default: return false;
  }
}

void TLogger::ArchvateFile() {
  const QString& log = settings_.file_name;
  const HeldFolder folder = LogFolder(log);
  const std::optional<QByteArray> text = TryReadLog(folder, log);
  if (!text) return;  // nothing to archive yet
  const QString archive = FreeArchiveName(log, StampOf(*text), last_date_);
  folder.Rename(FileNameOf(log), folder, FileNameOf(archive), false, Durability::kCached);
  if (settings_.compress && !settings_.arch_command.isEmpty()) StartArchiver(archive);
}

void TLogger::StartArchiver(const QString& archive) {
  std::optional<QStringList> words = ArchiverCommand(settings_.arch_command, archive);
  if (!words) return;
  // The program runs as the till, root included: it is run from the very file looked at, and only
  // when no other account may change it, as a module is loaded.
  std::optional<OwnCode> program;
  try {
    program.emplace(OpenOwnProgram(NativePath(words->front())));
  } catch (const LibraryError&) {
    return;  // an archiver that cannot start leaves the archive as it is
  } catch (const std::exception& refusal) {
    throw ArchiverRefused(ErrorText(refusal));
  }
  const bool in_its_folder = words->front().contains(u'/') || words->front().contains(u'\\');
  // Packing an archive must not slow the till: the thread waits at the lowest priority, and the
  // archiver runs at idle priority with the thread's niceness.
  archivers_.emplace_back([words = std::move(*words), program = std::move(*program), in_its_folder] {
    NameCurrentThread(u"log archiver"_s);
    try {
      SetThreadPriority(CurrentThreadId(), ThreadPriority::kLowest);
    } catch (const std::exception&) {
      // Lowering is never refused; a thread that the system keeps lower already stays there.
    }
    try {
      ProcessOptions options{.input = ChildStream::kDiscarded,
                             .output = ChildStream::kDiscarded,
                             .error_output = ChildStream::kDiscarded,
                             .idle_priority = true};
      ChildProcess archiver(program, words.mid(1), options, in_its_folder);
      archiver.Wait();
    } catch (const std::exception&) {
      // An archiver that cannot start leaves the archive as it is.
    }
  });
}

void TLogger::JoinArchivers() {
  std::vector<std::jthread> running;
  {
    const std::scoped_lock lock(mutex_);
    running = std::move(archivers_);
    archivers_.clear();
  }
  running.clear();  // joins
}

}  // namespace tillon::tendora
