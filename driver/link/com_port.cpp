/*
 * Runs a serial port that may vanish between two calls. Open creates the handle and then a watcher
 * for the device's removal; the calls that move bytes first take the watcher's mark, which may
 * close the port, and then use FHandle. Purge and Write answer a failure by closing and opening
 * the port before another attempt, whereas the reads are not repeated. Failures that are not
 * retried go through HandleLastError, which logs, looks at line errors and device, and throws. The
 * last part builds port lists for display.
 */
#include "driver/link/com_port.h"
#include "platform/core/format.h"

#include "driver/common/driver_error.h"
#include "platform/io/serial_port.h"

namespace tillon::driver {
namespace {

// Errors other than SystemError carry no system code and are shown with 0.
QString SystemText(const std::exception& error) {
  if (const auto* system = dynamic_cast<const SystemError*>(&error))
    return Format(u"0x%.8x, %s", system->Code(), system->SystemText());
  return Format(u"0x%.8x, %s", 0, ErrorText(error));
}

struct LineErrorName {
  uint32_t bit;
  QStringView name;
};

constexpr LineErrorName kLineErrorNames[] = {
    {kCommErrorBreak, u" CE_BREAK"},
    {0x800, u" CE_DNS"},
    {kCommErrorFrame, u" CE_FRAME"},
    {0x400, u" CE_IOE"},
    {0x8000, u" CE_MODE"},
    {0x1000, u" CE_OOP"},
    {kCommErrorOverrun, u" CE_OVERRUN"},
    {0x200, u" CE_PTO"},
    {kCommErrorRxOver, u" CE_RXOVER"},
    {kCommErrorRxParity, u" CE_RXPARITY"},
    {0x100, u" CE_TXFULL"},
};

}  // namespace

QString LineErrorNames(uint32_t bits) {
  QString names;
  // Names come out in the table's order, not by bit value, and a bit without an entry leaves no
  // trace in the text.
  for (const LineErrorName& entry : kLineErrorNames) {
    if (bits & entry.bit) names += entry.name;
  }
  return names;
}

TComPort::TComPort(TConnectionParams* params) : FParams(params) {}

TComPort::~TComPort() = default;

QString TComPort::DeviceName() const { return u"COM%1"_s.arg(FParams->ComNumber); }

// Counted from the moment of the call, so each read gets the full time-out. FCmdTimeout is 0 until
// SetCmdTimeout is called.
Deadline TComPort::CmdDeadline() const { return Deadline::After(Milliseconds(FCmdTimeout)); }

// An open port costs no system call here: the watcher's thread marks a device that went away, and
// taking the mark closes the port, which is then opened afresh.
void TComPort::Open() {
  TakeDeviceChange();
  if (FHandle) return;
  CreateHandle();
  // Needs the handle; CreateHandle either sets it or throws, so this runs with an open port only.
  InstallNotification();
}

void TComPort::InstallNotification() {
  // A failure is logged and swallowed: the port stays usable, and with FNotification empty
  // TakeDeviceChange returns at once.
  try {
    FNotification = std::make_unique<DeviceRemovalWatch>(*FHandle);
  } catch (const std::exception& error) {
    const auto* system = dynamic_cast<const SystemError*>(&error);
    FNotificationLogger.Error([&] {
      return Format(u"Device Notification not assigned: %d, %s", system ? system->Code() : 0,
                    system ? system->SystemText() : ErrorText(error));
    });
  }
}

void TComPort::TakeDeviceChange(bool look) {
  if (!FNotification) return;
  // `code` is held by value, because DeviceChanged may close the port and with it destroy the
  // watcher that gave it.
  if (const auto code = FNotification->Take(look)) {
    FNotificationLogger.Debug([&] { return Format(u"DEVICECHANGE: %.4X", *code); });
    DeviceChanged(*code);
  }
}

void TComPort::DeviceChanged(uint16_t code) {
  FLogger.Debug([&] { return Format(u"DeviceChanged: %d", code); });
  // Other events are logged and leave the port open.
  if (code != DeviceRemovalWatch::kRemoveComplete) return;
  FLogger.Debug(u"Device closed by deviceremovecomplete");
  Close();
}

void TComPort::CreateHandle() {
  SerialSettings settings;
  settings.speed = FParams->BaudRateSpeed();
  const int tries = FParams->ReconnectPort ? 3 : 1;
  for (int attempt = 1;; ++attempt) {
    try {
      auto port = std::make_unique<SerialPort>(FParams->ComNumber, settings);
      // Both signals are set while the port is still a local object, so a failure here counts as a
      // failed try and FHandle stays empty.
      port->SetDtr(false);
      port->SetRts(false);
      // Takes the starting counts, so that errors from before the opening are not reported later.
      // Failing to get them does not fail the opening.
      try {
        FLineErrors = port->LineErrors();
      } catch (const std::exception&) {
        FLineErrors.reset();  // the first look that succeeds counts from there
      }
      FHandle = std::move(port);
      FHandleStr = DeviceName();
      return;
    } catch (const std::exception& error) {
      FHandleStr = u"InvalidHandle"_s;
      FLogger.Error([&] { return Format(u"CreateFile ERROR: %s", SystemText(error)); });
      // Tested before the number of tries, so a busy port is reported at once even with
      // ReconnectPort set. Other failures loop without a pause until the tries run out.
      if (dynamic_cast<const PortBusyError*>(&error))
        RaiseError(kPortBusy, QString::fromUtf16(kPortBusyText));
      if (attempt >= tries) RaiseError(kPortUnavailable, QString::fromUtf16(kPortUnavailableText));
    }
  }
}

void TComPort::Close() {
  FLogger.Debug(u"Close.1");
  if (!FHandle) return;
  // The watcher was built on *FHandle, so it goes before the handle is closed and destroyed.
  FNotification.reset();
  FLogger.Debug(u"Close.2");
  FHandle->Close();
  FHandle.reset();
  FLogger.Debug(u"Close.3");
  FHandleStr = u"Invalid Handle"_s;
}

// Takes no mark of the watcher: only the calls that move bytes, which the engine's lock serialises,
// close the port.
bool TComPort::GetOpened() { return FHandle != nullptr; }

void TComPort::HandleLastError(QStringView name, const std::exception& error) {
  FLogger.Error([&] { return Format(u"%s ERROR: %s", name, SystemText(error)); });
  // Comes before TakeDeviceChange, which may close the port; after that there would be no handle
  // to ask for line errors.
  ClearPortError();
  TakeDeviceChange(true);
  // Throws, whatever the original error was, so callers see the same failure for every cause and
  // the details stay in the log. This also ends the retry loops of Purge and Write.
  NoHardwareError();
}

// The system counts line errors from the device's start and clears nothing, so each look takes
// what grew since the one before. A device that keeps no counts, as a pseudo terminal, fails the look.
void TComPort::ClearPortError() {
  if (!FHandle) return;
  std::optional<LineErrorCounts> now;
  try {
    now = FHandle->LineErrors();
  } catch (const std::exception&) {
  }
  if (!now) {
    FLogger.Error(u"ClearCommError function failed");
    return;
  }
  // Without an earlier look there is nothing to compare with, so this one reports no errors and
  // only becomes the base for the next.
  const uint32_t bits = FLineErrors ? LineErrorBits(*FLineErrors, *now) : 0;
  FLineErrors = now;
  if (bits != 0) {
    FLogger.Error([&] { return Format(u"ClearCommError.Errors: 0x%.8x, %s", bits, LineErrorNames(bits)); });
  }
}

void TComPort::Purge() {
  TakeDeviceChange();
  for (int attempt = 1;; ++attempt) {
    try {
      if (!FHandle) NoHardwareError();
      // Input only: output not yet on the line is the ACK just written, and cutting it would leave
      // the register holding its answer.
      FHandle->DiscardInput();
      return;
    } catch (const std::exception& error) {
      if (attempt >= 3) HandleLastError(u"PurgeComm", error);
      ClearPortError();
      TakeDeviceChange(true);
      // Closing first is what makes Open create a new handle, as it returns early when one exists.
      // An error from Open leaves Purge at once, even with attempts left.
      Close();
      Open();
    }
  }
}

void TComPort::Write(const QByteArray& data) {
  if (data.isEmpty()) return;
  TakeDeviceChange();
  // Two attempts at most, and the second sends all of `data` again from its first byte. Each has
  // its own deadline for the whole block: 10 bytes at a Timeout of 50 get 500 ms.
  for (int attempt = 1;; ++attempt) {
    try {
      if (!FHandle) NoHardwareError();
      // `Timeout` ms a byte, as the port's write time-out; none when it is 0.
      FHandle->Write(data, FParams->Timeout > 0
                               ? Deadline::After(Milliseconds(FParams->Timeout) * data.size())
                               : Deadline::Never());
      return;
    } catch (const std::exception& error) {
      if (attempt >= 2) HandleLastError(u"WriteFile", error);
      TakeDeviceChange(true);
      Close();
      Open();
    }
  }
}

QByteArray TComPort::Read(uint32_t count) {
  if (count == 0) return {};
  TakeDeviceChange();
  try {
    if (!FHandle) NoHardwareError();
    // One deadline covers all `count` bytes together, not each byte.
    return FHandle->ReadExactly(count, CmdDeadline());
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
}

QByteArray TComPort::ReadEx(uint32_t count, int32_t timeout) {
  if (count == 0) return {};
  if (timeout <= 0) NoHardwareError();
  TakeDeviceChange();
  // Set once before the loop, so bytes that trickle in do not extend the wait.
  const Deadline deadline = Deadline::After(Milliseconds(timeout));
  QByteArray bytes;
  try {
    if (!FHandle) NoHardwareError();
    while (static_cast<uint32_t>(bytes.size()) < count) {
      if (deadline.Passed()) NoHardwareError();
      // May return fewer bytes than asked for, so each round requests the remainder: with 5 wanted
      // and 2 received, the next asks for 3.
      bytes += FHandle->ReadSome(count - bytes.size(), deadline);
    }
  } catch (const EDriverError&) {
    // A passed deadline or an absent handle goes to the caller as it is, without HandleLastError's
    // logging and its look at the device.
    throw;
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
  return bytes;
}

bool TComPort::ReadChar(uint8_t& c) {
  TakeDeviceChange();
  try {
    if (!FHandle) NoHardwareError();
    const QByteArray byte = FHandle->ReadSome(1, CmdDeadline());
    // Silence until the deadline is a normal result here: it returns false and leaves `c`
    // unchanged, where other failures throw.
    if (byte.isEmpty()) {
      ClearPortError();
      return false;
    }
    c = static_cast<uint8_t>(byte[0]);
    return true;
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
}

std::vector<std::pair<QString, int>> TDevicePorts::GetDefaultPorts(int count) {
  std::vector<std::pair<QString, int>> ports;
  // These names have a blank, "COM 1", unlike the "COM1" of GetSystemPorts, so match entries of
  // the two lists by number.
  for (int number = 1; number <= count; ++number) ports.emplace_back(u"COM %1"_s.arg(number), number);
  return ports;
}

std::vector<std::pair<QString, int>> TDevicePorts::GetSystemPorts() {
  std::vector<std::pair<QString, int>> ports;
  for (int number : PresentSerialPorts()) ports.emplace_back(u"COM%1"_s.arg(number), number);
  return ports;
}

QString TDevicePorts::GetSystemPortNames() {
  QStringList names;
  for (const auto& [name, number] : GetSystemPorts()) names << name;
  return names.join(u"\r\n");
}

QString TDevicePorts::GetPortNames() {
  QStringList names;
  // Lists the 256 default names, whether or not the machine has such ports.
  for (const auto& [name, number] : GetPorts()) names << name;
  return names.join(u"\r\n");
}

}  // namespace tillon::driver
