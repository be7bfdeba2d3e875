#include "platform/io/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace tillon {

std::unique_ptr<PrinterPort> PrinterPort::TryOpen(const QString& node) {
  const QByteArray path = QFile::encodeName(node);
  int descriptor;
  do {
    descriptor = open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<PrinterPort>(new PrinterPort(descriptor));
}

PrinterPort::~PrinterPort() { close(descriptor_); }

bool PrinterPort::Write(QByteArrayView bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(descriptor_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

}  // namespace tillon
