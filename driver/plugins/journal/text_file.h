// An append-only text file kept open between writes, in the ANSI code page. Any thread; one lock
// around every operation.
#pragma once

#include <QFile>
#include <QString>
#include <mutex>

#include "driver/common/logger.h"

namespace tillon::driver {

class TTextFile {
 public:
  ~TTextFile() { CloseFile(); }
  // Closes the open file when the name differs.
  void SetFileName(const QString& Name);
  const QString& FileName() const { return FFileName; }
  // Appends the text and CR LF, making the file and every folder above it when missing. A file that
  // cannot be opened is logged and nothing is written.
  void Write(const QString& Text);
  void CloseFile();

 private:
  std::mutex FLock;
  QString FFileName;
  QFile FFile;
  TLogger FLogger{u"TTextFile"_s};
};

}  // namespace tillon::driver
