/*
 * Carries the byte pipe over one client socket, which Open creates and Close destroys; a null
 * FClient means closed. Write and Read drop the socket when they fail, so the next exchange has to
 * go through Open again, while Purge and ReadChar swallow the error and keep it.
 */
#include "driver/link/tcp_socket_port.h"
#include "platform/core/format.h"

#include "driver/common/driver_error.h"
#include "platform/io/tcp.h"

namespace tillon::driver {

TTCPSocketPort::TTCPSocketPort(TConnectionParams* params) : FParams(params) {}

TTCPSocketPort::~TTCPSocketPort() { Close(); }

void TTCPSocketPort::Open() {
  if (GetOpened()) return;
  const int tries = FParams->RetryTries();
  const auto port = static_cast<uint16_t>(FTCPPort & 0xFFFF);
  for (int attempt = 1;; ++attempt) {
    // Each attempt resets the read time-out, so a value given to SetCmdTimeout before connecting
    // is lost; set it after Open. An already open socket keeps its value.
    FReadTimeout = static_cast<uint32_t>(std::max(FParams->Timeout, 0));
    FLogger.Debug([&] {
      return u"TTCPSocketPort.Open: %1:%2 %3"_s.arg(FComputerName).arg(port).arg(FParams->Timeout);
    });
    try {
      FClient =
          std::make_unique<TcpSocket>(FComputerName, port, Deadline::After(Milliseconds(FParams->Timeout)));
      FClient->SetNoDelay(true);
      return;
    } catch (const std::exception& error) {
      // With three tries, failures 1 and 2 are logged and repeated at once, without a pause;
      // failure 3 is rethrown.
      if (attempt >= tries) throw;
      FLogger.Error([&] { return u"Open: "_s + ErrorText(error); });
      FLogger.Debug([&] { return u"Repeat connect: %1/%2"_s.arg(attempt).arg(tries); });
    }
  }
}

void TTCPSocketPort::Close() {
  FLogger.Debug(u"Close socket");
  // The destructor calls this, so an exception must not escape; the reset below runs even when
  // closing fails.
  try {
    if (FClient) FClient->Close();
  } catch (const std::exception& error) {
    FLogger.Debug([&] { return u"Disconnect error "_s + ErrorText(error); });
  }
  FClient.reset();
}

void TTCPSocketPort::Purge() {
  FLogger.Debug(u"Purge");
  if (!FClient) return;
  try {
    for (;;) {
      // A zero deadline takes only what has already arrived; an empty result ends the loop.
      const QByteArray waiting = FClient->ReadSome(4096, Deadline::After(0ms));
      if (waiting.isEmpty()) return;
      if (FLogger.Enabled())
        for (char byte : waiting) FLogger.Debug(Format(u"Purge read %.2x", static_cast<uint8_t>(byte)));
    }
  } catch (const std::exception&) {
    FLogger.Error(u"ioctl error");
  }
}

void TTCPSocketPort::Write(const QByteArray& data) {
  if (!FClient) NoHardwareError();
  try {
    // Waits at least a second: a Timeout of 200 still gives 1000 ms.
    FClient->Write(data, Deadline::After(Milliseconds(std::max(FParams->Timeout, 1000))));
  } catch (const std::exception& error) {
    // A connection that the register dropped is no link, as a silent one is.
    FLogger.Debug([&] { return u"Error "_s + ErrorText(error); });
    Close();
    NoHardwareError();
  }
}

bool TTCPSocketPort::GetOpened() {
  FLogger.Debug(u"Check for socket opened");
  try {
    return FClient && FClient->IsOpen();
  } catch (const std::exception& error) {
    FLogger.Error([&] { return u"Error checking socket opened: "_s + ErrorText(error); });
    FLogger.Debug(u"Closing socket due error");
    Close();
    return false;
  }
}

QByteArray TTCPSocketPort::Read(uint32_t count) {
  QByteArray bytes;
  try {
    if (!FClient) NoHardwareError();
    while (static_cast<uint32_t>(bytes.size()) < count) {
      // The deadline starts afresh for each byte, so 10 bytes at 500 ms may take almost 5 s in
      // all.
      const QByteArray byte = FClient->ReadSome(1, Deadline::After(Milliseconds(FReadTimeout)));
      if (byte.isEmpty()) NoHardwareError();
      bytes += byte;
    }
  } catch (const std::exception& error) {
    FLogger.Debug([&] { return u"Error "_s + ErrorText(error); });
    Close();
    // Passes on the original exception, unlike Write, which turns any failure into the no-link
    // error.
    throw;
  }
  return bytes;
}

QByteArray TTCPSocketPort::ReadEx(uint32_t count, int32_t) { return Read(count); }

bool TTCPSocketPort::ReadChar(uint8_t& c) {
  try {
    // Raised inside the try, so a missing socket also ends as false, with `c` untouched.
    if (!FClient) NoHardwareError();
    const QByteArray byte = FClient->ReadSome(1, Deadline::After(Milliseconds(FReadTimeout)));
    if (byte.isEmpty()) return false;
    c = static_cast<uint8_t>(byte[0]);
    return true;
  } catch (const std::exception& error) {
    FLogger.Debug([&] { return u"Error reading byte from socket: "_s + ErrorText(error); });
    return false;
  }
}

}  // namespace tillon::driver
