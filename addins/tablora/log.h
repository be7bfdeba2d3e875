#pragma once

#include <spdlog/logger.h>

#include <QString>
#include <string>
#include <vector>

namespace tillon::tablora {

// Where the module's loggers write: the file that section [log] of the ini file names, and standard
// output. Nowhere when the log is off or cannot be set up, since a log is no reason to refuse work.
class LogSettings {
 public:
  explicit LogSettings(const QString& ini_path);

  // Any thread may write through the logger.
  spdlog::logger MakeLogger(std::string name) const;

 private:
  std::vector<spdlog::sink_ptr> sinks_;
};

}  // namespace tillon::tablora
