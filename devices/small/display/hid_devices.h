// The HID devices of the machine, as customer displays on USB are reached: the platform's raw HID
// interfaces (TILLON_HID_ROOT puts a stand in for the hardware), written through their nodes.
#pragma once

#include <QByteArray>
#include <QString>

#include <QStringList>
#include <optional>
#include <vector>
#include "platform/core/text.h"

namespace tillon::glintel {

struct HidDevice {
  QString name;                  // "%s VID=%.4x PID=%.4x": product, vendor, product number
  QString node;                  // the device to write
  int output_report_length = 0;  // in bytes, the report number included
};

// The devices present now, in the system's order. The list is read afresh at each call, which
// stands in for the system's arrival and removal notices. Any thread may call.
std::vector<HidDevice> PresentHidDevices();

// The last present device of that name.
std::optional<HidDevice> FindHidDevice(QStringView name);

// Writes one whole report. False when the device is gone or refuses it.
bool WriteHidReport(const HidDevice& device, QByteArrayView report);

// The longest output report that a HID report descriptor declares, in bytes, with its number.
int OutputReportLength(QByteArrayView descriptor);

}  // namespace tillon::glintel
