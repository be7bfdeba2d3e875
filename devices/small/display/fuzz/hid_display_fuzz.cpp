// Any bytes as what a USB customer display tells of itself: its uevent and its HID report
// descriptor, cut apart at the first zero byte. Reading the device list never reads past them, and
// a display's report length is 0 or covers the report number and at least one byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/small/display/hid_devices.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::glintel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype cut = bytes.indexOf('\0');
  const QString root = JoinPath(qEnvironmentVariable("TILLON_HOME"), u"hid");
  const QString device = root + u"/sys/class/hidraw/hidraw0/device";
  HeldFolder::Open(qEnvironmentVariable("TILLON_HOME")).RemoveTree(u"hid");
  MakeFolders(device);
  ReplaceFile(device + u"/uevent", cut < 0 ? bytes : bytes.left(cut));
  const QByteArray descriptor = cut < 0 ? bytes : bytes.mid(cut + 1);
  ReplaceFile(device + u"/report_descriptor", descriptor);
  qputenv("TILLON_HID_ROOT", root.toLocal8Bit());
  for (const HidDevice& display : PresentHidDevices()) {
    if (display.output_report_length < 0 || display.output_report_length == 1) std::abort();
  }
  const int length = OutputReportLength(descriptor);
  if (length < 0 || length == 1) std::abort();
  return 0;
}
