// The pipe over a local serial port, COM`ComNumber`: opened exclusively at the speed of `BaudRate`,
// 8 data bits, no parity, one stop bit, no flow control. Calls that tend to fail on USB adapters
// are tried again. A port whose device went away is closed by the port's next call, which opens
// it again, or fails with -2 while the device is absent.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "driver/link/connection_params.h"
#include "driver/link/link_log.h"
#include "driver/link/serial_port_interface.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/io/device_removal.h"
#include "platform/io/serial_port.h"

namespace tillon::driver {

// The names of the bits set in `bits`, each after a blank, as the log shows them.
QString LineErrorNames(uint32_t bits);

class TComPort final : public ISerialPort {
 public:
  // `params` must outlive the port.
  explicit TComPort(TConnectionParams* params);
  ~TComPort() override;

  // -3 "СOM порт занят другим приложением" when another program holds the port, at once; -2 "СOM порт
  // недоступен" when it cannot be opened after 3 tries, or 1 without `ReconnectPort`.
  void Open() override;
  void Close() override;
  // Discards the input not read; what was written still goes out.
  void Purge() override;
  void Write(const QByteArray& data) override;
  void SetCmdTimeout(uint32_t value) override { FCmdTimeout = value; }
  bool GetOpened() override;
  QByteArray Read(uint32_t count) override;
  QByteArray ReadEx(uint32_t count, int32_t timeout) override;
  bool ReadChar(uint8_t& c) override;
  bool ReadChar2(uint8_t&) override { return true; }

  // "COM" and `ComNumber`.
  QString DeviceName() const;

  // What the removal watcher reported: for the removal-complete event the port is closed.
  void DeviceChanged(uint16_t code);

 private:
  void CreateHandle();
  // Goes on without the watcher when the system will not watch the port.
  void InstallNotification();
  // Takes what the watcher saw, on the port's own path; `look` also looks at the line now, after
  // a transfer failed.
  void TakeDeviceChange(bool look = false);
  [[noreturn]] void HandleLastError(QStringView name, const std::exception& error);
  // Logs the line errors counted since the last look, or that the look failed.
  void ClearPortError();
  Deadline CmdDeadline() const;

  TConnectionParams* FParams;
  LinkLogger FLogger{u"TComPort"_s};
  std::unique_ptr<SerialPort> FHandle;
  std::unique_ptr<DeviceRemovalWatch> FNotification;  // while open
  LinkLogger FNotificationLogger{u"TDeviceNotification"_s};
  QString FHandleStr = u"Invalid Handle"_s;
  uint32_t FCmdTimeout = 0;
  std::optional<LineErrorCounts> FLineErrors;  // at the last look
};

// Port names for dialogs and for the driver's port list.
struct TDevicePorts {
  // "COM " and 1 to `count`, each with its number.
  static std::vector<std::pair<QString, int>> GetDefaultPorts(int count);
  static std::vector<std::pair<QString, int>> GetPorts() { return GetDefaultPorts(256); }
  // The ports that the machine has, each once, by rising number.
  static std::vector<std::pair<QString, int>> GetSystemPorts();
  // The lists as text, one name per line.
  static QString GetSystemPortNames();
  static QString GetPortNames();
};

}  // namespace tillon::driver
