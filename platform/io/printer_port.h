// A parallel printer port, written to through its device node: "/dev/lpN", or the link ports/LPTn of
// the state folder that names another node in its place. Nothing is ever read from it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace tillon {

class PrinterPort {
 public:
  // Nothing when there is no such node or it cannot be opened for writing; a missing node is never
  // made as a file.
  static std::unique_ptr<PrinterPort> TryOpen(const QString& node);
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  ~PrinterPort();

  // Whether all of `bytes` went out.
  bool Write(QByteArrayView bytes);

 private:
  explicit PrinterPort(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace tillon
