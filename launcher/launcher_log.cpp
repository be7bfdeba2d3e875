#include "launcher/launcher_log.h"

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr size_t kLogFileBytes = 5 * 1024 * 1024;
constexpr size_t kLogFiles = 3;
constexpr char kPattern[] = "%Y-%m-%d %H:%M:%S.%e [%L] %n | %v";

// The process's one log state. Channels are held by their owners; the state holds only the sinks
// that new channels share.
struct LauncherLogState {
  std::mutex mutex;
  std::vector<spdlog::sink_ptr> sinks;
  QString path;
};

LauncherLogState& State() {
  static LauncherLogState* state = new LauncherLogState;  // outlives the channels of static objects
  return *state;
}

// The log's file and its rotation as spdlog's rotating sink names them: "posgate.log", then
// "posgate.1.log" up to "posgate.<files - 1>.log", `files` in all. The log lies in the database
// folder, which the cashier's account may change while the launcher, which may run as root, writes
// there: the folder is held from the first line on and every name is reached beneath it, so that
// neither a link put at a log's name nor the folder swapped for one has the launcher write, move or
// remove a file of another folder.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  LogFileSink(HeldFolder folder, const QString& path, size_t most_bytes, size_t files)
      : folder_(std::move(folder)),
        name_(FileNameOf(path)),
        most_bytes_(most_bytes),
        rolled_(files - 1),
        file_(folder_.OpenForAppend(name_)) {
    size_ = static_cast<size_t>(file_.Look().size);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    if (size_ > 0 && size_ + line.size() > most_bytes_) Rotate();
    if (!file_.IsOpen()) return;  // the log's name could not be opened again: its lines are lost
    file_.Write(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    size_ += line.size();
  }
  void flush_() override {}

 private:
  QString Numbered(size_t number) const {
    if (number == 0) return name_;
    const auto [stem, extension] = spdlog::details::file_helper::split_by_extension(name_.toStdString());
    return QString::fromStdString(stem + '.' + std::to_string(number) + extension);
  }

  // The oldest goes, each other moves one up, and the log begins afresh. The one rolled file past
  // the count that an earlier version kept goes as well.
  void Rotate() {
    file_ = HeldFile();
    try {
      folder_.Remove(Numbered(rolled_ + 1));
    } catch (const std::exception&) {
    }
    for (size_t number = rolled_; number > 0; --number) {
      try {
        if (folder_.Look(Numbered(number - 1)))
          folder_.Rename(Numbered(number - 1), folder_, Numbered(number), true, Durability::kCached);
      } catch (const std::exception&) {
        // A name that cannot be moved keeps the lines it holds; the log goes on.
      }
    }
    file_ = folder_.OpenForAppend(name_);
    size_ = static_cast<size_t>(file_.Look().size);
  }

  const HeldFolder folder_;
  const QString name_;
  const size_t most_bytes_, rolled_;
  HeldFile file_;
  size_t size_ = 0;
};

Logger NullLogger() {
  auto logger = std::make_shared<spdlog::logger>("null", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(spdlog::level::off);
  return logger;
}

void Write(const Logger& logger, spdlog::level::level_enum level, QStringView format,
           std::initializer_list<QString> values) {
  if (!logger || !logger->should_log(level)) return;
  const QByteArray text = ToAnsi(FillBraces(format, values));
  logger->log(level, std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

}  // namespace

Logger GetLauncherLogger(const QString& name) {
  LauncherLogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.path.isEmpty()) return NullLogger();
  try {
    if (state.sinks.empty()) {
      // As the system's file functions, the log makes no folder of its own. Its folder is held here,
      // never looked at by path.
      const QString above = FolderOf(state.path);
      std::optional<HeldFolder> folder = HeldFolder::TryOpen(above.isEmpty() ? u"."_s : above);
      if (!folder) return NullLogger();
      state.sinks.push_back(
          std::make_shared<LogFileSink>(std::move(*folder), state.path, kLogFileBytes, kLogFiles));
    }
    auto logger =
        std::make_shared<spdlog::logger>(name.toStdString(), state.sinks.begin(), state.sinks.end());
    logger->set_pattern(kPattern);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    return logger;
  } catch (const std::exception&) {
    return NullLogger();
  }
}

void SetLauncherLogPath(const QString& path) {
  LauncherLogState& state = State();
  std::lock_guard lock(state.mutex);
  state.sinks.clear();
  state.path = path;
}

QString LauncherLogPath() {
  LauncherLogState& state = State();
  std::lock_guard lock(state.mutex);
  return state.path;
}

QString FillBraces(QStringView format, std::initializer_list<QString> values) {
  QString text;
  auto value = values.begin();
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == u'{' && i + 1 < format.size() && format[i + 1] == u'}' && value != values.end()) {
      text += *value++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

void LogDebug(const Logger& logger, QStringView format, std::initializer_list<QString> values) {
  Write(logger, spdlog::level::debug, format, values);
}
void LogInfo(const Logger& logger, QStringView format, std::initializer_list<QString> values) {
  Write(logger, spdlog::level::info, format, values);
}
void LogError(const Logger& logger, QStringView format, std::initializer_list<QString> values) {
  Write(logger, spdlog::level::err, format, values);
}

}  // namespace tillon::posgate
