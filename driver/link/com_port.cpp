#include "driver/link/com_port.h"
#include "platform/core/format.h"

#include "driver/common/driver_error.h"
#include "platform/io/serial_port.h"

namespace tillon::driver {
namespace {

QString SystemText(const std::exception& error) {
  if (const auto* system = dynamic_cast<const SystemError*>(&error))
    return Format(u"0x%.8x, %s", system->Code(), system->SystemText());
  return Format(u"0x%.8x, %s", 0, ErrorText(error));
}

}  // namespace

TComPort::TComPort(TConnectionParams* params) : FParams(params) {}

TComPort::~TComPort() = default;

QString TComPort::DeviceName() const { return u"COM%1"_s.arg(FParams->ComNumber); }

Deadline TComPort::CmdDeadline() const { return Deadline::After(Milliseconds(FCmdTimeout)); }

// An open port is not looked at here, which would cost every command a call: a device that went
// away under it fails the purge or the write that follows, and those close and open it afresh.
void TComPort::Open() {
  if (FHandle) return;
  CreateHandle();
}

void TComPort::CreateHandle() {
  SerialSettings settings;
  settings.speed = FParams->BaudRateSpeed();
  const int tries = FParams->ReconnectPort ? 3 : 1;
  for (int attempt = 1;; ++attempt) {
    try {
      auto port = std::make_unique<SerialPort>(FParams->ComNumber, settings);
      port->SetDtr(false);
      port->SetRts(false);
      FHandle = std::move(port);
      FHandleStr = DeviceName();
      return;
    } catch (const std::exception& error) {
      FHandleStr = u"InvalidHandle"_s;
      FLogger.Error([&] { return Format(u"CreateFile ERROR: %s", SystemText(error)); });
      if (dynamic_cast<const PortBusyError*>(&error))
        RaiseError(kPortBusy, QString::fromUtf16(kPortBusyText));
      if (attempt >= tries) RaiseError(kPortUnavailable, QString::fromUtf16(kPortUnavailableText));
    }
  }
}

void TComPort::Close() {
  FLogger.Debug(u"Close.1");
  if (!FHandle) return;
  FLogger.Debug(u"Close.2");
  FHandle->Close();
  FHandle.reset();
  FLogger.Debug(u"Close.3");
  FHandleStr = u"Invalid Handle"_s;
}

bool TComPort::GetOpened() { return FHandle != nullptr; }

void TComPort::HandleLastError(QStringView name, const std::exception& error) {
  FLogger.Error([&] { return Format(u"%s ERROR: %s", name, SystemText(error)); });
  NoHardwareError();
}

void TComPort::Purge() {
  for (int attempt = 1;; ++attempt) {
    try {
      if (!FHandle) NoHardwareError();
      // Input only: output not yet on the line is the ACK just written, and cutting it would leave
      // the register holding its answer.
      FHandle->DiscardInput();
      return;
    } catch (const std::exception& error) {
      if (attempt >= 3) HandleLastError(u"PurgeComm", error);
      Close();
      Open();
    }
  }
}

void TComPort::Write(const QByteArray& data) {
  if (data.isEmpty()) return;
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
      Close();
      Open();
    }
  }
}

QByteArray TComPort::Read(uint32_t count) {
  if (count == 0) return {};
  try {
    if (!FHandle) NoHardwareError();
    return FHandle->ReadExactly(count, CmdDeadline());
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
}

QByteArray TComPort::ReadEx(uint32_t count, int32_t timeout) {
  if (count == 0) return {};
  if (timeout <= 0) NoHardwareError();
  const Deadline deadline = Deadline::After(Milliseconds(timeout));
  QByteArray bytes;
  try {
    if (!FHandle) NoHardwareError();
    while (static_cast<uint32_t>(bytes.size()) < count) {
      if (deadline.Passed()) NoHardwareError();
      bytes += FHandle->ReadSome(count - bytes.size(), deadline);
    }
  } catch (const EDriverError&) {
    throw;
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
  return bytes;
}

bool TComPort::ReadChar(uint8_t& c) {
  try {
    if (!FHandle) NoHardwareError();
    const QByteArray byte = FHandle->ReadSome(1, CmdDeadline());
    if (byte.isEmpty()) return false;
    c = static_cast<uint8_t>(byte[0]);
    return true;
  } catch (const std::exception& error) {
    HandleLastError(u"ReadFile", error);
  }
}

std::vector<std::pair<QString, int>> TDevicePorts::GetDefaultPorts(int count) {
  std::vector<std::pair<QString, int>> ports;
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
  for (const auto& [name, number] : GetPorts()) names << name;
  return names.join(u"\r\n");
}

}  // namespace tillon::driver
