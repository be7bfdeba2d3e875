#include "launcher/launcher_log.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <vector>

#include "platform/core/code_page.h"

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
      // As the system's file functions, the log makes no folder of its own.
      if (!QFileInfo(state.path).dir().exists()) return NullLogger();
      state.sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          QFile::encodeName(state.path).toStdString(), kLogFileBytes, kLogFiles));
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
