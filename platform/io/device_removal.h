// Tells when the device of an open serial port goes away. The kernel hangs up a terminal whose
// device was unplugged, as it does a pseudo terminal whose other side closed, and the device's node,
// or the link that defined the port, leaves its folder. A thread of the watch waits for either and only marks
// the watch: the port's user takes the mark on its own path and closes the port there, so that nothing closes
// a descriptor under a transfer of another thread.
#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/io/descriptor.h"

namespace tillon {

class SerialPort;

class DeviceRemovalWatch {
 public:
  // The one event that the watch reports: the device's removal is complete.
  static constexpr uint16_t kRemoveComplete = 0x8004;

  // Watches the device that `port` has open; the port may be closed while the watch lasts. Raises
  // SystemError when the system will not watch it.
  explicit DeviceRemovalWatch(const SerialPort& port);
  // Stops the thread and waits for it.
  ~DeviceRemovalWatch();
  DeviceRemovalWatch(const DeviceRemovalWatch&) = delete;
  DeviceRemovalWatch& operator=(const DeviceRemovalWatch&) = delete;

  // The event that came, once; nothing before it and after. `look` also looks at the line now, for
  // a caller whose transfer has just failed and which must not depend on when the thread noticed.
  std::optional<uint16_t> Take(bool look = false);

 private:
  void Watch(const std::stop_token& stop);

  Descriptor line_;   // the port's line, duplicated: closing the port never frees a number polled here
  Descriptor nodes_;  // changes to the folder of what the port opened
  QByteArray node_name_;
  Descriptor wake_;  // tells the thread to end
  std::atomic<bool> removed_{false};
  std::atomic<bool> taken_{false};
  std::jthread thread_;
};

}  // namespace tillon
