#include "addins/tablora/log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>

#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/storage/rotating_log_sink.h"

namespace tillon::tablora {
namespace {

constexpr size_t kFileSize = 5 * 1024 * 1024;
constexpr size_t kRotatedFiles = 3;
constexpr char kPattern[] = "%Y-%m-%d %H:%M:%S.%e [%L] %P/%t\t(%n)\t\t\t%v";

std::vector<spdlog::sink_ptr> OpenSinks(const IniFile& ini) {
  const QString file = NativePath(ini.Text(u"log", u"file"));
  if (ini.Integer(u"log", u"enable") == 0 || file.isEmpty()) return {};
  return {std::make_shared<RotatingLogSinkMt>(file, kFileSize, kRotatedFiles),
          std::make_shared<spdlog::sinks::stdout_sink_mt>()};
}

}  // namespace

LogSettings::LogSettings(const QString& ini_path) {
  try {
    sinks_ = OpenSinks(IniFile(ini_path));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Tablora works without its log: %s\n", error.what());
  }
  for (const spdlog::sink_ptr& sink : sinks_) sink->set_pattern(kPattern);
}

spdlog::logger LogSettings::MakeLogger(std::string name) const {
  spdlog::logger logger(sinks_.empty() ? "null" : std::move(name), sinks_.begin(), sinks_.end());
  logger.set_level(sinks_.empty() ? spdlog::level::off : spdlog::level::trace);
  logger.flush_on(spdlog::level::trace);
  return logger;
}

}  // namespace tillon::tablora
