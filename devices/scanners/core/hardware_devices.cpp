#include "devices/scanners/core/hardware_devices.h"

#include <algorithm>

#include "devices/scanners/core/core_log.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/serial_port.h"

namespace tillon::scanners {

THardwareDevices THardwareDevices::Load() {
  THardwareDevices devices;
  try {
    for (const SerialPortIdentity& port : SerialPortIdentities()) {
      devices.records_.push_back({.Port = port.number, .HardwareId = port.hardware_id});
      // The system lists only the ports whose id it could read: the reading's result is true.
      CoreLog(
          Format(u"LoadComData  Hardware ID: %s   Port: %d TecResult=%d", port.hardware_id, port.number, 1),
          TCoreLine::kDetailed);
    }
    // A port that is there with no id (a built-in one, a link with no id beside it) cannot be
    // followed to another number; the log says which.
    if (CoreLogging()) {
      for (const int number : PresentSerialPorts()) {
        if (std::ranges::any_of(devices.records_,
                                [&](const THardwareRecord& r) { return r.Port == number; })) {
          continue;
        }
        CoreLog(Format(u"LoadComData No Hardware ID: %s", u"COM" + QString::number(number)),
                TCoreLine::kDetailed);
      }
    }
  } catch (const std::exception& error) {
    // A list that cannot be read counts as empty: nothing is reconnected.
    CoreLog(Format(u"LoadComData Exception: %s", ErrorText(error)));
    devices.records_.clear();
  }
  return devices;
}

int THardwareDevices::FindPortForHardwareId(const QString& hardware_id) const {
  CoreLog(Format(u"FindPortForHardwareId: (ps=%d)  %s ", Count(), hardware_id), TCoreLine::kDetailed);
  for (const THardwareRecord& record : records_) {
    if (record.HardwareId.compare(hardware_id, Qt::CaseInsensitive) != 0) continue;
    CoreLog(Format(u"FindPortForHardwareId:  (ps=%d port=%d)  %s ", Count(), record.Port, hardware_id),
            TCoreLine::kDetailed);
    return record.Port;
  }
  return 0;
}

QString THardwareDevices::FindHardwareIdForPort(int port) const {
  for (int i = 0; i < Count(); ++i) {
    const THardwareRecord& record = records_[static_cast<size_t>(i)];
    CoreLog(Format(u"FindHardwareIdForPort:  (i=%d port=%d)  %s ", i, record.Port, record.HardwareId),
            TCoreLine::kDetailed);
    if (record.Port != port) continue;
    CoreLog(Format(u"FindHardwareIdForPort: Dev (i=%d port=%d)  %s ", i, port, record.HardwareId),
            TCoreLine::kDetailed);
    return record.HardwareId;
  }
  return {};
}

}  // namespace tillon::scanners
