/*
 * Lists the HID interfaces present as named displays, each with the report length worked out from
 * its descriptor, and finds or writes one of them. Nothing is cached, so a lookup by name
 * enumerates the devices again.
 */
#include "devices/small/display/hid_devices.h"

#include <map>

#include "platform/io/hid.h"

namespace tillon::glintel {

int OutputReportLength(QByteArrayView descriptor) {
  uint32_t report_size = 0, report_count = 0, report_id = 0;
  // Bits add up per report number, as several output items may belong to one report.
  std::map<uint32_t, uint32_t> output_bits;
  for (qsizetype at = 0; at < descriptor.size();) {
    const auto prefix = static_cast<uint8_t>(descriptor[at]);
    if (prefix == 0xfe) {  // a long item: its data size follows
      if (at + 1 >= descriptor.size()) break;
      // The 3 covers the prefix, the size byte and the tag byte.
      at += 3 + static_cast<uint8_t>(descriptor[at + 1]);
      continue;
    }
    // Size code 3 means four data bytes; 0 to 2 mean themselves.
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
  // Rounds up to whole bytes: 64 fields of 8 bits give 64, and the report number makes it 65.
  for (const auto& [id, bits] : output_bits) longest = std::max(longest, (bits + 7) / 8);
  return longest == 0 ? 0 : static_cast<int>(longest) + 1;
}

std::vector<HidDevice> PresentHidDevices() {
  std::vector<HidDevice> devices;
  for (const HidInterface& hid : PresentHidInterfaces()) {
    const auto hex4 = [](uint16_t number) { return u"%1"_s.arg(number, 4, 16, QChar(u'0')); };
    devices.push_back(
        {.name = hid.product_name + u" VID=" + hex4(hid.vendor_id) + u" PID=" + hex4(hid.product_id),
         .node = hid.node,
         .output_report_length = OutputReportLength(hid.report_descriptor)});
  }
  return devices;
}

std::optional<HidDevice> FindHidDevice(QStringView name) {
  std::optional<HidDevice> found;
  for (HidDevice& device : PresentHidDevices()) {
    // No early exit: a later device of the same name replaces the earlier one.
    if (device.name == name) found = std::move(device);
  }
  return found;
}

bool WriteHidReport(const HidDevice& device, QByteArrayView report) {
  return tillon::WriteHidReport(device.node, report);
}

}  // namespace tillon::glintel
