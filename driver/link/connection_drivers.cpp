/*
 * Joins a port and a link protocol into a driver, one for a serial port and one for a TCP socket.
 * Each constructor makes the port, keeps a plain pointer to it for opening and closing, and hands
 * ownership to the protocol, which then does the sending. The TCP driver also resets its protocol
 * when opening, sending or closing fails.
 */
#include "driver/link/connection_drivers.h"

#include "driver/link/com_port.h"
#include "driver/link/printer_protocol.h"
#include "driver/link/tcp_socket_port.h"

namespace tillon::driver {
namespace {

// What a local driver of either pipe does for the members that only remote drivers serve.
class TLocalDriverBase : public IPrinterDriver {
 public:
  void Connect() override {}
  void Disconnect() override {}
  QString ServerVersion() override { return {}; }
  void OpenCheck(int, int) override {}
  void CloseCheck(int) override {}
  // No lock is taken here, so GetPortLocked answers false even after this call.
  void LockPort() override {}
  void UnlockPort() override {}
  void AdminUnlockPorts() override {}
  void AdminUnlockPort(int) override {}
  QString GetPortName() override { return {}; }
  bool GetPortLocked() override { return false; }
  bool IsCommandBuffered() override { return false; }
};

class TLocalDriver final : public TLocalDriverBase {
 public:
  explicit TLocalDriver(TConnectionParams* params) {
    auto port = std::make_shared<TComPort>(params);
    // Taken before the port is moved into the protocol on the next line, after which `port` is
    // empty. It stays valid as long as the protocol holds the port.
    FPort = port.get();
    FProtocol = ProtocolFactoryClassByType(params->ProtocolType)(std::move(port), params);
  }

  void Send(TCommandRec& command) override { FProtocol->Send(command); }
  void OpenPort() override { FPort->Open(); }
  void ClosePort() override { FPort->Close(); }
  void Sync() override { FProtocol->Sync(); }
  QString GetPortNames() override { return TDevicePorts::GetSystemPortNames(); }
  bool GetPortOpened() override { return FPort->GetOpened(); }

 private:
  TComPort* FPort;  // owned by the protocol
  PrinterProtocolPtr FProtocol;
};

class TTCPSocketDriver final : public TLocalDriverBase {
 public:
  explicit TTCPSocketDriver(TConnectionParams* params) : FParams(params) {
    auto port = std::make_shared<TTCPSocketPort>(params);
    FPort = port.get();
    FProtocol = ProtocolFactoryClassByType(params->ProtocolType)(std::move(port), params);
  }

  void Send(TCommandRec& command) override {
    ResetOnFailure([&] { FProtocol->Send(command); });
  }

  void OpenPort() override {
    ResetOnFailure([&] {
      // Copied at each opening, so a changed address or port number reaches the socket without a
      // new driver being made.
      FPort->FComputerName = FParams->UseIPAddress ? FParams->IPAddress : FParams->ComputerName;
      FPort->FTCPPort = static_cast<uint32_t>(FParams->TCPPort);
      FLogger.Debug([&] {
        return u"TTCPSocketDriver.OpenPort %1:%2 %3"_s.arg(FPort->FComputerName)
            .arg(FParams->TCPPort)
            .arg(FParams->Timeout);
      });
      // A new connection must not start with protocol state left from the previous one; when the
      // port is already open, that state still applies and is kept.
      if (!FPort->GetOpened()) FProtocol->Reset();
      FPort->Open();
    });
  }

  void ClosePort() override {
    ResetOnFailure([&] { FPort->Close(); });
  }
  void Sync() override { FProtocol->Sync(); }
  QString GetPortNames() override { return {}; }
  bool GetPortOpened() override { return FPort->GetOpened(); }

 private:
  // Catches every exception type, resets the protocol and rethrows the original, so the caller
  // still sees the real cause.
  template <class Action>
  void ResetOnFailure(Action&& action) {
    try {
      action();
    } catch (...) {
      FProtocol->Reset();
      throw;
    }
  }

  TConnectionParams* FParams;
  LinkLogger FLogger{u"TTCPSocketDriver"_s};
  TTCPSocketPort* FPort;  // owned by the protocol
  PrinterProtocolPtr FProtocol;
};

}  // namespace

PrinterDriverPtr MakeLocalDriver(TConnectionParams* params) { return std::make_unique<TLocalDriver>(params); }

PrinterDriverPtr MakeTCPSocketDriver(TConnectionParams* params) {
  return std::make_unique<TTCPSocketDriver>(params);
}

}  // namespace tillon::driver
