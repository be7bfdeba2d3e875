// The exchange with the fiscal-data operator for registers that leave it to the computer: a poll
// thread reads the message that the fiscal drive has ready, sends it to the operator's server and
// writes the server's answer back into the drive, one message a round.
//
// Threads: the caller's thread starts and stops the poll thread (after a command, with the engine
// lock free); the poll thread takes the engine lock for each access to the drive, after any command
// that waits for it, and never holds it while the network is used. What the poll thread reads of the caller's
// settings it reads from FOFDWanted, which the caller's thread refreshes; it talks to the device through a
// command sender of its own, so that it writes none of the engine's properties.
#include "driver/common/driver_error.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/command_sender.h"
#include "driver/model/ofd_client.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/io/connection_sharing.h"

namespace tillon::driver {

// The poll thread's view of the engine as a command sender's host: the engine's raw send and
// time-outs. A command of the poll that loses the link tells the engine so, as a caller's command
// would: the poll ends with its round, and the engine counts itself disconnected until a command
// answers again. A command that succeeds changes nothing: the poll runs only while connected.
class TFiscalPrinter::PollHost final : public ICommandSenderHost {
 public:
  explicit PollHost(TFiscalPrinter& engine) : engine_(engine) {}
  void SendCmd2(TCommandRec& command) override { engine_.SendCmd2(command); }
  int32_t GetCmdTimeout(uint16_t code) override { return engine_.GetCmdTimeout(code); }
  int32_t GetCommandRetryCount() override { return engine_.FPollRetryCount; }
  void SetConnected(bool connected) override {
    if (connected) return;
    engine_.FOFDLinkLost = true;
    engine_.FOFDWanted = false;
  }

 private:
  TFiscalPrinter& engine_;
};

void TFiscalPrinter::TakeOFDLinkLoss() {
  const std::lock_guard lock(FLock);
  if (FOFDLinkLost.exchange(false)) FConnected = false;
}

void TFiscalPrinter::UpdateOFDWanted() {
  // The commands of the caller's threads write these under the lock.
  const std::lock_guard lock(FLock);
  TakeOFDLinkLoss();
  FOFDWanted = (OFDEnabled != 0 || (FEODEnabled && AutoOFDExchange)) && !OFDExchangeSuspended && FConnected;
  FPollRetryCount = FConnectionParams.CommandRetryCount;
  FPollPeriod = OFDPollPeriod;
  FPollReadTimeout = OFDReadTimeout;
  FPollConnectionType = ConnectionType;
  FPollPassword = SysAdminPassword;
}

bool TFiscalPrinter::OFDNeedCancel() const { return !FOFDWanted || FOFDStopFlag; }

void TFiscalPrinter::SetOFDExchangeSuspended(bool Value) {
  OFDExchangeSuspended = Value;
  UpdateOFDWanted();
}
void TFiscalPrinter::SetOFDEnabled(bool Value) {
  OFDEnabled = Value ? 1 : 0;
  UpdateOFDWanted();
}
void TFiscalPrinter::SetAutoOFDExchange(bool Value) {
  AutoOFDExchange = Value;
  UpdateOFDWanted();
}

void TFiscalPrinter::OFDStartPoll() {
  const std::lock_guard control(FOFDControl);
  if (OFDNeedCancel()) return;
  // Claimed against a thread that is ending, which claims it back when it sees the exchange wanted.
  if (bool running = false; !FOFDRunning.compare_exchange_strong(running, true)) return;
  FLogger.Debug(u"OFDStartPoll");
  if (FOFDThread) FOFDThread->WaitFor();  // it ended on its own
  FOFDThread.reset();
  FOFDStarted = true;
  FOFDStopFlag = false;
  FOFDThread = std::make_unique<TNotifyThread>(
      [this](TNotifyThread&, std::stop_token stop) { OFDThreadProc(std::move(stop)); });
  FOFDThread->Start();
}

void TFiscalPrinter::OFDStopPoll() {
  const std::lock_guard control(FOFDControl);
  if (!FOFDThread) return;
  FLogger.Debug(u"OFDStopPoll");
  FOFDStopFlag = true;
  FOFDThread->Terminate();
  FOFDThread->WaitFor();
  FOFDThread.reset();
  FOFDStarted = false;
  FOFDStopFlag = false;
}

void TFiscalPrinter::OFDThreadProc(std::stop_token Stop) {
  // The thread that ends says so first and looks again: a caller's command that wanted the exchange
  // again meanwhile has either found it ended and started another, or is answered by this one
  // going on. Either way one of the two claims the poll, and a start is never lost to a thread that
  // was about to end.
  const auto goes_on = [&] {
    FOFDRunning = false;
    if (OFDNeedCancel() || Stop.stop_requested()) return false;
    bool ended = false;
    return FOFDRunning.compare_exchange_strong(ended, true);
  };
  try {
    // One message a round, then the period: the drive is not asked again before it has passed.
    do {
      while (!OFDNeedCancel()) {
        OFDExchange(Stop);
        OFDDelay(static_cast<int64_t>(FPollPeriod) * 1000, Stop);
      }
    } while (goes_on());
  } catch (const std::exception& error) {
    FLogger.Error(u"OFD Thread error: "_s + ErrorText(error));
    FOFDRunning = false;
  }
  // Ended on its own (the exchange no longer wanted, suspended, or the link lost) or stopped: the
  // next successful command of a caller starts a new thread.
}

void TFiscalPrinter::OFDDelay(int64_t Milliseconds_, const std::stop_token& Stop) {
  const Milliseconds start = Ticks();
  while (Ticks() - start < Milliseconds(Milliseconds_) && !OFDNeedCancel()) {
    if (!Sleep(50ms, Stop)) return;
  }
}

QByteArray TFiscalPrinter::OFDSendData(const QByteArray& Data, const QString& Server, int32_t Port,
                                       std::stop_token Stop) {
  TOFDClient client;
  client.Server = Server;
  client.Port = Port;
  client.Timeout = FPollReadTimeout;
  client.CheckCancel = [this] { return OFDNeedCancel(); };
  client.Stop = std::move(Stop);
  return client.SendData(Data);
}

int TFiscalPrinter::OFDExchange(std::stop_token Stop) {
  // A remote driver server runs the exchange itself.
  if (FPollConnectionType == 1) return 0;
  FLogger.Debug(u"OFDExchange.begin");
  try {
    if (OFDNeedCancel()) return 0;
    PollHost host(*this);
    TPrinterDevice device(std::make_shared<TCommandSender>(&host), FPollPassword);
    const auto locked = [&](auto&& step) {
      FLogger.Debug(u"OFDexchange Lock");
      FLock.LockAfterCommands();
      const std::lock_guard lock(FLock, std::adopt_lock);
      struct Release {
        TFiscalPrinter& engine;
        ~Release() {
          // Over the remote server by DCOM the next command makes a fresh connection.
          if (engine.FPollConnectionType == 2) engine.FDriver.reset();
          engine.FLogger.Debug(u"OFDexchange UnLock");
        }
      } release{*this};
      device.FSysAdminPassword = FPollPassword;
      return step();
    };
    QString server;
    int32_t port = 0;
    QByteArray message;
    const int32_t rc = locked([&] {
      device.ReadOFDParams(server, port);
      return device.ReadOFDData(message);
    });
    if (rc != 0 || OFDNeedCancel() || message.isEmpty()) {
      FLogger.Debug(u"OFDExchange.end");
      return 0;
    }
    const QByteArray answer = OFDSendData(message, server, port, Stop);
    if (!OFDNeedCancel()) {
      if (answer.isEmpty()) {
        FLogger.Error(u"OFD Data length = 0");
      } else {
        // A failed write is seen in the next round: the drive offers the message again.
        locked([&] { return device.WriteOFDData(answer); });
      }
    }
  } catch (const std::exception& error) {
    FLogger.Error(u"OFDExchange: "_s + ErrorText(error));
  }
  FLogger.Debug(u"OFDExchange.end");
  return 0;
}

QByteArray TFiscalPrinter::ReadOFDData() {
  Check(FNGetBufferData());
  const int32_t length = DataLength, block = DataBlockSize;
  QByteArray data;
  if (length == 0 || block == 0) return data;
  for (int32_t offset = 0; offset < length; offset += block) {
    DataBlockNumber = static_cast<uint16_t>(offset);
    DataLength = std::min(block, length - offset);
    Check(FNReadBufferDataBlock());
    data += DataBlock;
  }
  DataLength = length;
  return data;
}

void TFiscalPrinter::WriteOFDData(const QByteArray& Data) {
  DataLength = static_cast<int32_t>(Data.size());
  Check(FNStartWriteBufferData());
  const int32_t length = DataLength, block = DataBlockSize;
  if (block == 0) RaiseError(kBadAnswerLength, QString::fromUtf16(kBadAnswerLengthText));
  for (int32_t offset = 0; offset < length; offset += block) {
    DataBlockNumber = static_cast<uint16_t>(offset);
    DataLength = std::min(block, length - offset);
    DataBlock = Data.mid(offset, DataLength);
    Check(FNWriteBufferDataBlock());
  }
  DataLength = length;
}

int TFiscalPrinter::ICSReset() {
  if (!FICSEnabled) return 0;
  FLogger.Debug(u"ICSReset.begin");
  try {
    bool stuck = false;
    {
      // The lock as a command of the caller takes it: a question that loses the link stops the poll
      // thread, which may be waiting for this lock, only once it is released.
      Lock();
      const ScopeGuard unlock([this] { Unlock(); });
      Check(FNGetInfoExchangeStatus());
      FLogger.Debug(u"ICS LastDocNumber: "_s + QString::number(DocumentNumber));
      FLogger.Debug(u"ICS Prev LastDocNumber: "_s + QString::number(FLastOFDDocNumber));
      // A queue that has moved is watched again from where it stands now, so that it is found
      // stuck when it stops at a later document as well.
      stuck = FLastOFDDocNumber >= 0 && FLastOFDDocNumber == DocumentNumber && DocumentNumber != 0;
      FLastOFDDocNumber = DocumentNumber;
    }
    // The drive answered: as after any command, the poll runs again if it is wanted.
    OFDStartPoll();
    if (stuck) DoICSReset();
  } catch (const std::exception& error) {
    // The caller learns that the queue could not be read or the sharing was not restarted: a
    // repair that did not happen is never answered with 0.
    FLogger.Error(u"ICSError: "_s + ErrorText(error));
    const auto* driver_error = dynamic_cast<const EDriverError*>(&error);
    ResultCode = driver_error ? driver_error->ErrorCode() : kOtherError;
    ResultCodeDescription = driver_error ? driver_error->WideMessage() : ErrorText(error);
    return ResultCode;
  }
  return 0;
}

void TFiscalPrinter::DoICSReset() {
  FLogger.Debug(u"DoICSReset");
  const ConnectionSharing sharing = FindConnectionSharing();
  for (const SharedConnection& connection : sharing.found) {
    const bool is_public = connection.side == SharedConnection::Side::kPublic;
    FLogger.Debug(u"ICS "_s + connection.name + u", "_s + connection.device +
                  (is_public ? u", Puclic shared"_s : u", Private shared"_s));
  }
  if (!sharing.Find(SharedConnection::Side::kPublic) || !sharing.Find(SharedConnection::Side::kPrivate))
    return;
  FLogger.Debug(u"ICS ResetPublic");
  RestartConnectionSharing(sharing);
}

}  // namespace tillon::driver
