// An append-only text file in the ANSI code page, which holds only whole texts even when its writer
// is killed or the disk is full. Any thread; one lock around every operation.
#pragma once

#include <QString>
#include <mutex>

#include "platform/core/text.h"

namespace tillon::driver {

class TTextFile {
 public:
  void SetFileName(const QString& Name);
  const QString& FileName() const { return FFileName; }
  // Appends the text and CR LF, making the file and every folder above it when missing. A text that
  // cannot be written whole raises SystemError and leaves the file as it was.
  void Write(const QString& Text);

 private:
  std::mutex FLock;
  QString FFileName;
};

}  // namespace tillon::driver
