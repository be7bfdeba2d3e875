#include "driver/link/remote_driver.h"

#include <memory>

#include "driver/common/driver_error.h"
#include "driver/common/frame_masking.h"
#include "driver/common/logger.h"
#include "platform/automation/hresult.h"
#include "platform/core/format.h"
#include "platform/io/network.h"
#include "platform/io/remote_object.h"
#include "platform/io/session_windows.h"
#include "platform/io/stream.h"
#include "platform/io/system.h"

namespace tillon::driver {
namespace {

// How long the connection and each call may take beyond the command's own time-out.
constexpr Milliseconds kCallMargin = 10s;
// What the system calls a server that cannot be reached.
constexpr uint32_t kServerUnavailable = 0x800706BA;

// Runs a call to the server. The server's own result codes pass as they are; a server that cannot
// be reached, goes away or answers out of form is a connection error, which makes the engine drop
// this driver and build a new one for the next command.
template <class Action>
auto Remote(Action&& action) {
  try {
    return action();
  } catch (const SystemError& error) {  // refused, unreachable, reset
    throw AutomationError(HResult(kServerUnavailable), ErrorText(error));
  } catch (const StreamClosedError& error) {
    throw AutomationError(HResult(kServerUnavailable), ErrorText(error));
  } catch (const TimeoutError& error) {
    throw AutomationError(HResult(kServerUnavailable), ErrorText(error));
  } catch (const RemoteCallError& error) {
    throw AutomationError(HResult(kServerUnavailable), ErrorText(error));
  } catch (const ResolveError& error) {
    throw AutomationError(HResult(kServerUnavailable), ErrorText(error));
  }
}

constexpr qsizetype kLongestApplicationName = 260;

// What the server shows as the client's application: the caption of the main window behind the
// active window of this process. Empty when no window of this process is in front, so that no other
// program's caption leaves the machine.
QString ApplicationName() {
  WindowId window = ForegroundWindow();
  if (window == 0 || WindowProcess(window) != CurrentProcessId()) return {};
  // A dialog belongs to its main window, which may be a dialog's in turn; a loop of owners ends.
  for (int depth = 0; depth < 16; ++depth) {
    const WindowId owner = WindowOwner(window);
    if (owner == 0) break;
    window = owner;
  }
  return WindowCaption(window).left(kLongestApplicationName);
}

class TRemoteDriver : public IPrinterDriver {
 public:
  TRemoteDriver(TConnectionParams* params, QString class_name)
      : FParams(params), FLogger(std::move(class_name)) {}

  void Connect() override {
    return Remote([&] {
      FLogger.Debug(u"Connect"_s);
      FServer.reset();
      FServer = std::make_unique<RemoteObject>(Host(), static_cast<uint16_t>(FParams->TCPPort),
                                               QString::fromUtf16(kRemoteServerClassId), CallTime());
      std::vector<RemoteValue> args{int64_t{CurrentProcessId()}, ApplicationName(), ComputerName()};
      Check(RemoteInteger(FServer->Call(u"Connect"_s, args, CallTime())));
      FConnected = true;
    });
  }

  void Disconnect() override {
    FLogger.Debug(u"Disconnect"_s);
    FServer.reset();
    FConnected = false;
  }

  void Send(TCommandRec& command) override {
    return Remote([&] {
      if (TLogger::Enabled()) {
        FLogger.WriteTxFrame(command.Code, command.Command);
        const QByteArray masked = MaskFrameForLog(command.Code, command.Command, FrameDirection::kSent);
        FLogger.Debug(u"-> ("_s + QString::fromLatin1(masked.toHex()) + u")");
      }
      std::vector<RemoteValue> args{int64_t{command.Timeout}, QString::fromLatin1(command.Command.toHex()),
                                    int64_t{0}};
      const Milliseconds wait = Milliseconds(std::max(command.Timeout, 0)) + CallTime();
      const QString answer = RemoteText(Server().Call(u"SendData"_s, args, wait));
      command.Answer = RemoteHexToBytes(answer);
      command.RxData = RemoteHexToBytes(RemoteText(Server().Call(u"RawAnswer"_s, CallTime())));
      command.TxData = RemoteHexToBytes(RemoteText(Server().Call(u"RawTxData"_s, CallTime())));
      if (TLogger::Enabled()) {
        const QByteArray masked =
            MaskFrameForLog(command.Code, command.Answer, FrameDirection::kReceived, 0, 0, command.Command);
        FLogger.Debug(u"<- ("_s + QString::fromLatin1(masked.toHex()) + u")");
        FLogger.WriteRxFrame(command.Code, command.Answer, 0, 0, command.Command);
      }
      // The command's result comes back by reference; an answer without it says nothing of how the
      // command ended.
      if (std::holds_alternative<std::monostate>(args[2])) {
        throw RemoteCallError(u"The server's answer to SendData carries no result"_s);
      }
      Check(RemoteInteger(args[2]));
    });
  }

  QString ServerVersion() override {
    return Remote([&] {
      if (!Connected()) return u"недоступна"_s;
      return RemoteText(Server().Call(u"FileVersion"_s, CallTime()));
    });
  }

  void OpenCheck(int com_number, int password) override {
    return Remote([&] {
      std::vector<RemoteValue> args{int64_t{com_number}, int64_t{password}};
      Server().Call(u"OpenCheck"_s, args, CallTime());
    });
  }
  void CloseCheck(int com_number) override {
    return Remote([&] {
      std::vector<RemoteValue> args{int64_t{com_number}};
      Server().Call(u"CloseCheck"_s, args, CallTime());
    });
  }

  void LockPort() override {
    return Remote([&] {
      CallChecked(u"LockPort"_s, {int64_t{FParams->ComNumber}});
      FPortLocked = true;
    });
  }
  void UnlockPort() override {
    return Remote([&] {
      CallChecked(u"UnlockPort"_s, {});
      FPortLocked = false;
    });
  }
  void AdminUnlockPorts() override {
    return Remote([&] {
      CallChecked(u"AdminUnlockPorts"_s, {});
      FPortLocked = false;
    });
  }
  void AdminUnlockPort(int com_number) override {
    return Remote([&] {
      CallChecked(u"AdminUnlockPort"_s, {int64_t{com_number}});
      FPortLocked = false;
    });
  }

  void OpenPort() override {
    return Remote([&] {
      RemoteObject& server = Server();
      server.Put(u"ProtocolType"_s, int64_t{FParams->ProtocolType}, CallTime());
      std::vector<RemoteValue> args{int64_t{FParams->ComNumber}, int64_t{FParams->BaudRate},
                                    int64_t{FParams->Timeout}};
      Check(RemoteInteger(server.Call(u"OpenPort"_s, args, CallTime())));
      FPortOpened = true;
    });
  }

  void ClosePort() override {
    return Remote([&] {
      if (Connected()) FServer->Call(u"ClosePort"_s, CallTime());
    });
  }

  void Sync() override {}
  QString GetPortNames() override { return {}; }
  bool GetPortOpened() override {
    // A connection that was lost takes the open port with it.
    if (!Connected()) FPortOpened = false;
    return FPortOpened;
  }
  bool GetPortLocked() override { return FPortLocked; }
  bool IsCommandBuffered() override { return false; }

 protected:
  virtual QString Host() const = 0;

  TConnectionParams* FParams;

 private:
  bool Connected() const { return FServer && FServer->Connected(); }
  Milliseconds CallTime() const { return Milliseconds(std::max(FParams->Timeout, 0)) + kCallMargin; }

  RemoteObject& Server() {
    if (!Connected()) Connect();
    return *FServer;
  }

  // A result other than 0 is the server's error, with its text.
  void Check(int64_t code) {
    if (code == 0) return;
    const QString text = RemoteText(Server().Call(u"ResultDescription"_s, CallTime()));
    RaiseError(static_cast<int32_t>(code), text);
  }

  void CallChecked(const QString& name, std::vector<RemoteValue> args) {
    Check(RemoteInteger(Server().Call(name, args, CallTime())));
  }

  TLogger FLogger;
  std::unique_ptr<RemoteObject> FServer;
  bool FConnected = false, FPortOpened = false, FPortLocked = false;
};

class TTCPDriver final : public TRemoteDriver {
 public:
  explicit TTCPDriver(TConnectionParams* params) : TRemoteDriver(params, u"TTCPDriver"_s) {}

  QString GetPortName() override {
    return Format(u"TCP:%s:%d ", FParams->IPAddress, FParams->TCPPort) +
           RemotePortName(FParams->ComNumber, FParams->BaudRate);
  }

 protected:
  QString Host() const override {
    if (FParams->UseIPAddress) return FParams->IPAddress;
    return FParams->ComputerName.isEmpty() ? ComputerName() : FParams->ComputerName;
  }
};

class TDCOMDriver final : public TRemoteDriver {
 public:
  explicit TDCOMDriver(TConnectionParams* params) : TRemoteDriver(params, u"TDCOMDriver"_s) {}

  QString GetPortName() override {
    return Format(u"DCOM:%s ", FParams->ComputerName) + RemotePortName(FParams->ComNumber, FParams->BaudRate);
  }

 protected:
  QString Host() const override {
    return FParams->ComputerName.isEmpty() ? u"127.0.0.1"_s : FParams->ComputerName;
  }
};

}  // namespace

QString RemotePortName(int32_t com_number, int32_t baud_rate) {
  static const char16_t* const kSpeeds[] = {u"2400",  u"4800",   u"9600",   u"19200",  u"38400",
                                            u"57600", u"115200", u"230400", u"460800", u"921600"};
  const QString speed = baud_rate >= 0 && baud_rate < 10 ? QString::fromUtf16(kSpeeds[baud_rate]) : QString();
  return Format(u"COM%d:%s", com_number, speed);
}

QByteArray RemoteHexToBytes(QStringView text) {
  const auto digit = [](QChar c) -> int {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    throw Error(u"Неверный формат данных"_s);
  };
  QByteArray bytes(text.size() / 2, '\0');
  for (qsizetype k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<char>(digit(text[2 * k]) * 16 + digit(text[2 * k + 1]));
  return bytes;
}

PrinterDriverPtr MakeRemoteTCPDriver(TConnectionParams* params) {
  return std::make_unique<TTCPDriver>(params);
}
PrinterDriverPtr MakeRemoteDCOMDriver(TConnectionParams* params) {
  return std::make_unique<TDCOMDriver>(params);
}

}  // namespace tillon::driver
