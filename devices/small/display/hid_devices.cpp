#include "devices/small/display/hid_devices.h"

#include <QDir>
#include <QFile>
#include <map>

#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::glintel {
namespace {

QString Root() { return qEnvironmentVariable("TILLON_HID_ROOT"); }

// The "KEY=value" lines of a uevent file.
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

}  // namespace

int OutputReportLength(QByteArrayView descriptor) {
  uint32_t report_size = 0, report_count = 0, report_id = 0;
  std::map<uint32_t, uint32_t> output_bits;
  for (qsizetype at = 0; at < descriptor.size();) {
    const auto prefix = static_cast<uint8_t>(descriptor[at]);
    if (prefix == 0xfe) {  // a long item: its data size follows
      if (at + 1 >= descriptor.size()) break;
      at += 3 + static_cast<uint8_t>(descriptor[at + 1]);
      continue;
    }
    const int size = (prefix & 3) == 3 ? 4 : prefix & 3;
    uint32_t data = 0;
    for (int k = 0; k < size && at + 1 + k < descriptor.size(); ++k) {
      data |= static_cast<uint32_t>(static_cast<uint8_t>(descriptor[at + 1 + k])) << (8 * k);
    }
    switch (prefix & 0xfc) {
      case 0x74: report_size = data; break;
      case 0x94: report_count = data; break;
      case 0x84: report_id = data; break;
      case 0x90: output_bits[report_id] += report_size * report_count; break;
      default: break;
    }
    at += 1 + size;
  }
  uint32_t longest = 0;
  for (const auto& [id, bits] : output_bits) longest = std::max(longest, (bits + 7) / 8);
  return longest == 0 ? 0 : static_cast<int>(longest) + 1;
}

std::vector<HidDevice> PresentHidDevices() {
  std::vector<HidDevice> devices;
  const QString classes = Root() + u"/sys/class/hidraw";
  for (const QString& entry : QDir(classes).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString device = classes + u'/' + entry + u"/device";
    std::map<QString, QString> event = EventValues(device + u"/uevent");
    // HID_ID is "bus:vendor:product", each in hexadecimal.
    const QStringList id = event[u"HID_ID"_s].split(u':');
    if (id.size() != 3) continue;
    const std::optional<QByteArray> descriptor = TryReadFile(device + u"/report_descriptor");
    const auto hex4 = [](const QString& digits) {
      return u"%1"_s.arg(digits.toUInt(nullptr, 16) & 0xffff, 4, 16, QChar(u'0'));
    };
    devices.push_back({.name = event[u"HID_NAME"_s] + u" VID=" + hex4(id[1]) + u" PID=" + hex4(id[2]),
                       .node = Root() + u"/dev/" + entry,
                       .output_report_length = descriptor ? OutputReportLength(*descriptor) : 0});
  }
  return devices;
}

std::optional<HidDevice> FindHidDevice(QStringView name) {
  std::optional<HidDevice> found;
  for (HidDevice& device : PresentHidDevices()) {
    if (device.name == name) found = std::move(device);
  }
  return found;
}

bool WriteHidReport(const HidDevice& device, QByteArrayView report) {
  QFile node(device.node);
  if (!node.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  return node.write(report.data(), report.size()) == report.size();
}

}  // namespace tillon::glintel
