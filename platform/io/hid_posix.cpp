#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <map>

#include "platform/core/text.h"
#include "platform/io/hid.h"
#include "platform/storage/files.h"

namespace tillon {
namespace {

QString Root() { return qEnvironmentVariable("TILLON_HID_ROOT"); }

std::map<QString, QString> EventValues(const QString& path) {
  std::map<QString, QString> values;
  const std::optional<QByteArray> content = TryReadFile(path);
  if (!content) return values;
  for (const QByteArray& line : content->split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
  }
  return values;
}

Descriptor OpenNode(const QString& node, int flags) {
  const QByteArray path = QFile::encodeName(node);
  Descriptor descriptor(open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor) throw SystemError(u"Ошибка открытия устройства " + node, errno);
  return descriptor;
}

}  // namespace

std::vector<HidInterface> PresentHidInterfaces() {
  std::vector<HidInterface> interfaces;
  const QString classes = Root() + u"/sys/class/hidraw";
  for (const QString& entry : QDir(classes).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString device = classes + u'/' + entry + u"/device";
    std::map<QString, QString> event = EventValues(device + u"/uevent");
    // HID_ID is "bus:vendor:product", each in hexadecimal.
    const QStringList id = event[u"HID_ID"_s].split(u':');
    if (id.size() != 3) continue;
    interfaces.push_back(
        {.product_name = event[u"HID_NAME"_s],
         .vendor_id = static_cast<uint16_t>(id[1].toUInt(nullptr, 16)),
         .product_id = static_cast<uint16_t>(id[2].toUInt(nullptr, 16)),
         .node = Root() + u"/dev/" + entry,
         .report_descriptor = TryReadFile(device + u"/report_descriptor").value_or(QByteArray())});
  }
  return interfaces;
}

bool WriteHidReport(const QString& node, QByteArrayView report) {
  try {
    const Descriptor descriptor = OpenNode(node, O_WRONLY | O_APPEND | O_NOCTTY);
    ssize_t written;
    do {
      written = write(descriptor.Number(), report.data(), static_cast<size_t>(report.size()));
    } while (written < 0 && errno == EINTR);
    return written == report.size();
  } catch (const SystemError&) {
    return false;
  }
}

HidReportReader::HidReportReader(const QString& node)
    : DescriptorStream(OpenNode(node, O_RDONLY), Kind::kTerminal) {}

HidReportReader::~HidReportReader() { Close(); }

HidReportPipe::HidReportPipe(const QString& node) : node_(node) {
  const QByteArray path = QFile::encodeName(node);
  QFile::remove(node);
  if (mkfifo(path.constData(), 0600) != 0) throw SystemError(u"Ошибка создания устройства " + node, errno);
  // Held for reading and writing, so that a reader never finds the pipe without a writer.
  pipe_ = OpenNode(node, O_RDWR);
}

HidReportPipe::~HidReportPipe() {
  pipe_ = Descriptor();
  QFile::remove(node_);
}

void HidReportPipe::Send(QByteArrayView report) {
  if (write(pipe_.Number(), report.data(), static_cast<size_t>(report.size())) != report.size())
    throw SystemError(u"Ошибка записи в устройство " + node_, errno);
}

}  // namespace tillon
