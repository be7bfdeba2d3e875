// The raw HID devices of the machine, as the system lists them under /sys/class/hidraw, and their
// input reports read through the device nodes. The setting TILLON_HID_ROOT puts a folder before
// both paths, so that a stand can stand in for the hardware.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/io/descriptor.h"

namespace tillon {

struct HidInterface {
  QString product_name;  // as the device names itself
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  QString node;  // the device node that reads and writes reports
  QByteArray report_descriptor;
};

// The interfaces present now, in the system's order. Any thread may call.
std::vector<HidInterface> PresentHidInterfaces();

// Writes one output report to the device node: false when the node cannot be opened or takes less
// than the whole report. The node is one that PresentHidInterfaces listed.
bool WriteHidReport(const QString& node, QByteArrayView report);

// A device node opened for reading input reports: each read gives what one report brought.
class HidReportReader final : public DescriptorStream {
 public:
  // Raises SystemError when the node cannot be opened.
  explicit HidReportReader(const QString& node);
  ~HidReportReader() override;
};

// For stands: a named pipe at `node` in place of a device node, whose reader never sees it end.
// Each Send is one report, read whole when the reader keeps pace.
class HidReportPipe {
 public:
  explicit HidReportPipe(const QString& node);
  ~HidReportPipe();

  void Send(QByteArrayView report);

 private:
  QString node_;
  Descriptor pipe_;
};

}  // namespace tillon
