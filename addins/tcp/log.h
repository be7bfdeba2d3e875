// The add-in's one log for the whole process. It is off (a logger named "null" that writes nothing)
// until StartLog finds "IsLogEnabled=true" in Tcplet.ini beside the module; then it is the logger
// "default", which writes to a rotating file and to standard output. Any thread may log.
#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <source_location>
#include <string>

namespace tillon::tcplet {

inline constexpr char kVersion[] = "0.5.3.2";

struct LogSettings {
  bool enabled = false;
  std::string path;  // narrow, in code page 1251
  int max_file_size = 4194304;
  int max_files = 25;
};

// Whether some line of the file is exactly "IsLogEnabled=true"; false when it cannot be read.
bool ReadLogSwitch(const std::string& settings_path);

// The log file under the machine's common data folder, built afresh at each call; code page 1251.
std::string LogFilePath();

namespace Log {
// Switches the process logger to "default" when `settings` has the log on. Raises EmptyValueEx
// for an empty path and what opening the file raises.
void init(const LogSettings& settings);
// The current process logger.
std::shared_ptr<spdlog::logger> get();
}  // namespace Log

// Reads the settings beside the module and starts the log. What goes wrong goes to standard error
// and leaves the log off.
void StartLog();

// One line, with "   <---" and the function that logs it after the message.
template <class... Args>
void Write(spdlog::level::level_enum level, const char* function, fmt::format_string<Args...> format,
           Args&&... args) {
  const std::shared_ptr<spdlog::logger> logger = Log::get();
  if (!logger->should_log(level)) return;
  logger->log(level, "{}   <---{}", fmt::format(format, std::forward<Args>(args)...), function);
}

}  // namespace tillon::tcplet

#define TCPLET_LOG(severity, ...)                                                                     \
  ::tillon::tcplet::Write(::spdlog::level::severity, std::source_location::current().function_name(), \
                          __VA_ARGS__)
