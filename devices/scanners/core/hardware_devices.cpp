#include "devices/scanners/core/hardware_devices.h"

#include <algorithm>

#include "platform/core/text.h"
#include "platform/io/serial_port.h"

namespace tillon::scanners {

THardwareDevices THardwareDevices::Load() {
  THardwareDevices devices;
  try {
    for (const SerialPortIdentity& port : SerialPortIdentities()) {
      devices.records_.push_back({.Port = port.number, .HardwareId = port.hardware_id});
    }
  } catch (const std::exception&) {
    // A list that cannot be read counts as empty: nothing is reconnected.
    devices.records_.clear();
  }
  return devices;
}

int THardwareDevices::FindPortForHardwareId(const QString& hardware_id) const {
  const auto found = std::ranges::find_if(records_, [&](const THardwareRecord& record) {
    return record.HardwareId.compare(hardware_id, Qt::CaseInsensitive) == 0;
  });
  return found == records_.end() ? 0 : found->Port;
}

QString THardwareDevices::FindHardwareIdForPort(int port) const {
  const auto found = std::ranges::find(records_, port, &THardwareRecord::Port);
  return found == records_.end() ? QString() : found->HardwareId;
}

}  // namespace tillon::scanners
