/*
 * Decides at start-up whether the process logs, and holds its one logger. StartLog finds the
 * settings beside the module, ReadLogSwitch looks for the switch, and Log::init builds the new
 * logger and swaps it in under the mutex. Log::get returns a shared pointer, so a thread still
 * writing a line keeps the old logger alive across the swap.
 */
#include "addins/tcp/log.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <mutex>

#include "addins/tcp/errors.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/rotating_log_sink.h"

namespace tillon::tcplet {
namespace {

constexpr char kPattern[] = "%d/%m/%C %H:%M:%S.%e [%L] %t %v";
// Beyond what a file of one switch holds.
constexpr qsizetype kMostSettings = 64 * 1024;

std::mutex logger_mutex;
std::shared_ptr<spdlog::logger>& CurrentLogger() {
  // Built at the first call, so get() has a logger to return even before StartLog has run.
  static std::shared_ptr<spdlog::logger> logger =
      std::make_shared<spdlog::logger>("null", std::make_shared<spdlog::sinks::null_sink_mt>());
  return logger;
}

}  // namespace

bool ReadLogSwitch(const std::string& settings_path) {
  std::optional<QByteArray> read;
  try {
    read = TryReadFile(QString::fromStdString(settings_path), kMostSettings);
  } catch (const std::exception&) {
    return false;
  }
  if (!read) return false;
  std::string text = read->toStdString();
  // Lines that end in CR LF then compare like those that end in LF.
  std::erase(text, '\r');
  size_t start = 0;
  while (start <= text.size()) {
    // A last line without '\n' ends at the text's size. In "a\nIsLogEnabled=true" the second round
    // has start 2 and end 19, and compares 17 characters.
    const size_t end = std::min(text.find('\n', start), text.size());
    if (text.compare(start, end - start, "IsLogEnabled=true") == 0) return true;
    start = end + 1;
  }
  return false;
}

// The path as the file is opened at, in this system's own separators.
std::string LogFilePath() {
  return ToAnsi(JoinPath(MachineDataFolder(), u"Отдел Немикс/Tcplet/tcp.logs/Tcplet.tcp.log")).toStdString();
}

namespace Log {

void init(const LogSettings& settings) {
  if (!settings.enabled) return;
  if (settings.path.empty()) Throw<EmptyValueEx>({}, "!(ss.path).empty()");
  const QString path = NativePath(FromAnsi(QByteArray::fromStdString(settings.path)));
  // Values below 1 fall back to 4194304 bytes and 3 files; StartLog keeps the defaults of
  // LogSettings and so gets 25 files.
  const auto file =
      std::make_shared<RotatingLogSinkMt>(path, settings.max_file_size < 1 ? 4194304 : settings.max_file_size,
                                          settings.max_files < 1 ? 3 : settings.max_files);
  const spdlog::sinks_init_list sinks{file, std::make_shared<spdlog::sinks::stdout_sink_mt>()};
  auto logger = std::make_shared<spdlog::logger>("default", sinks);
  logger->set_pattern(kPattern);
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  // register_logger raises when the name is taken, so the old entry has to go before init can run
  // a second time.
  spdlog::drop("default");
  spdlog::register_logger(logger);
  const std::lock_guard lock(logger_mutex);
  CurrentLogger() = std::move(logger);
}

std::shared_ptr<spdlog::logger> get() {
  const std::lock_guard lock(logger_mutex);
  return CurrentLogger();
}

}  // namespace Log

void StartLog() {
  try {
    const QString module = ModulePathOf(reinterpret_cast<const void*>(&StartLog));
    const QString settings = JoinPath(FolderOf(module), u"Tcplet.ini");
    LogSettings log;
    log.enabled = ReadLogSwitch(settings.toStdString());
    log.path = LogFilePath();
    Log::init(log);
    // With the switch off this goes to the null logger and leaves no trace.
    Log::get()->info("\n\n--- Log inited --- {}", kVersion);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

}  // namespace tillon::tcplet
