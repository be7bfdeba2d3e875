// A log file that is started again, its older versions kept under numbered names, once it would
// grow beyond a size: "till.log", then "till.1.log", "till.2.log" and so on, the highest number the
// oldest. Every file is reached through the platform's file calls, so that a log in a folder another
// account may change is written only there, never through a link that account put on the way.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/storage/files.h"

namespace tillon {

class RotatingLogFile {
 public:
  // Opens the log at `path`, made with its folders when missing, to grow up to `most` bytes, and
  // keeps `kept` older versions. Raises SystemError.
  RotatingLogFile(QStringView path, int64_t most, int kept);
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;
  ~RotatingLogFile();

  // Appends `bytes`, starting the log again first when they would take it beyond its size and it
  // holds anything. One thread at a time. Raises SystemError.
  void Write(QByteArrayView bytes);
  void Sync();

  // The name of the version `index` (0 is the log itself).
  QString PathOf(int index) const;

 private:
  void Rotate();

  QString path_;
  int64_t most_;
  int kept_;
  std::unique_ptr<AppendFile> file_;
  int64_t size_ = 0;
};

}  // namespace tillon
