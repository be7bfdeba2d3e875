#include "driver/link/link_protocol_v1.h"
#include "platform/core/format.h"

#include "driver/common/driver_error.h"
#include "platform/core/bytes.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

uint8_t CheckByte(uint8_t length, QByteArrayView data) {
  uint8_t check = length;
  for (char byte : data) check ^= static_cast<uint8_t>(byte);
  return check;
}

QByteArray OneByte(uint8_t byte) { return QByteArray(1, static_cast<char>(byte)); }

}  // namespace

TPrinterProtocol::TPrinterProtocol(SerialPortPtr port, TConnectionParams* params)
    : FPort(std::move(port)), FParams(params) {
  FParams->ENQSent = false;
}

QByteArray TPrinterProtocol::Frame(const QByteArray& data, bool plain) const {
  const auto length = static_cast<uint8_t>(data.size());
  QByteArray frame;
  frame.reserve(data.size() + 3);
  if (!plain) frame += static_cast<char>(STX);
  frame += static_cast<char>(length);
  frame += data;
  if (!plain) frame += static_cast<char>(CheckByte(length, data));
  return frame;
}

QByteArray TPrinterProtocol::Encode(const QByteArray& data) { return Frame(data, FPlainTransferMode); }

void TPrinterProtocol::Send(TCommandRec& command) {
  // The length travels in one byte: a longer command would reach the device cut.
  if (command.Command.size() > 255)
    RaiseError(kOtherError, u"Длина данных команды больше 255 байт (%1)"_s.arg(command.Command.size()));
  FOutput.clear();
  FRawInput.clear();
  FRawOutput.clear();
  try {
    SwitchToPlainTransfer();
    FPort->Purge();
    SetCmdTimeout(FParams->Timeout);
    // Without the ENQ exchange, an answer whose acknowledgement was lost may still be held.
    const bool stale_answer_possible = FParams->DoNotSendENQ && FParams->ENQSent;
    if (!FPlainTransferMode) ReadAnswer(true);
    const FrameFate fate = SendCommand(Encode(command.Command), command.Command);
    if (command.Command.startsWith("\xFE\xFB")) return;

    SetCmdTimeout(command.Timeout);
    const auto fake_data = ScopedValue(FFakeDataFlag, command.Code == 0x02);

    bool damaged = false;
    if (!ReadAnswerData(damaged) || damaged) {
      if (FParams->MaxAnsCount < 2) {
        FLogger.Debug(u"No Answer. MaxAnsCount = 1");
        NoHardwareError();
      }
      FLogger.Debug(u"No Answer. repeat");
      if (FPlainTransferMode) {
        if (!ReadAnswerData(damaged)) NoHardwareError();
      } else {
        ReadAnswer(false);
      }
    }
    // After a refusal the held answer is this command's only if the device took the frame after
    // all; one equal to the previous answer may be that answer, held since its ACK was lost.
    if (fate == FrameFate::kAnswerPending && stale_answer_possible && FOutput == FLastAnswer) {
      FLogger.Error(u"The answer held is the previous one: the command may not have run");
      NoHardwareError();
    }
    FLastAnswer = FOutput;
    command.Answer = FOutput;
    command.TxData = FRawInput;
    command.RxData = FRawOutput;
  } catch (...) {
    FPlainTransferMode = false;
    FParams->ENQSent = false;
    throw;
  }
}

void TPrinterProtocol::SwitchToPlainTransfer() {
  if (FSwitchingToPlain) return;
  if (!FParams->UseTCP || FParams->PlainTransferMode == 0) {
    FPlainTransferMode = false;
    return;
  }
  if (FPlainTransferMode) return;
  const auto switching = ScopedValue(FSwitchingToPlain, true);
  FLogger.Debug(u"Switching to plain transfer mode");
  TCommandRec record;
  record.Code = 0xFE;
  record.Command = QByteArray("\xFE\x05\x00\x00\x00\x00", 6);
  record.Timeout = 500;
  const QByteArray output = FOutput, raw_input = FRawInput, raw_output = FRawOutput;
  Send(record);
  FOutput = output;
  FRawInput = raw_input;
  FRawOutput = raw_output;
  FLogger.Debug(u"Plain transfer mode enabled");
  FPlainTransferMode = true;
}

TPrinterProtocol::FrameFate TPrinterProtocol::SendCommand(const QByteArray& frame, const QByteArray& data) {
  FRawInput = frame;
  FRawOutput.clear();
  int tries = 1;
  for (;;) {
    if (!FPlainTransferMode) FPort->Purge();
    Write(frame, data);
    if (FPlainTransferMode) return FrameFate::kPlain;

    uint8_t reply = 0;
    const int reads = std::max(1, FParams->MaxAnsCount);
    for (int read = 1;; ++read) {
      if (ReadAckChar(reply, true)) break;
      FLogger.Debug(u"Repeat reading ACK");
      if (read >= reads) NoHardwareError();
    }
    if (reply == ACK) return FrameFate::kAcknowledged;
    if (reply != NAK) {
      // The ACK was lost or damaged, and what came may be the answer of a command that has run:
      // ask, so that it is taken and not reported as no link.
      if (AskAfterNak() == FrameFate::kAnswerPending) return FrameFate::kAnswerPending;
      NoHardwareError();
    }
    ++tries;
    ++FParams->NakCount;
    // A NAK may be an ACK damaged on the line: ask before sending the frame a second time.
    const FrameFate fate = AskAfterNak();
    if (fate == FrameFate::kAnswerPending) return fate;
    if (tries > FParams->RetryTries()) NoHardwareError();
  }
}

// Returns kAnswerPending when the device holds an answer, so took the frame; kAcknowledged when it
// is idle and the frame must go again.
TPrinterProtocol::FrameFate TPrinterProtocol::AskAfterNak() {
  ReadBadAnswer();
  for (int enq = 1;; ++enq) {
    Write(OneByte(ENQ));
    uint8_t reply = 0;
    if (ReadAckChar(reply)) {
      if (reply == ACK) return FrameFate::kAnswerPending;
      if (reply == NAK) return FrameFate::kAcknowledged;
      ReadBadAnswer();
    }
    if (enq > FParams->MaxENQCount) NoHardwareError();
    FLogger.Debug(u"Repeat ENQ");
  }
}

bool TPrinterProtocol::ReadAckChar(uint8_t& c, bool after_frame) {
  if (FPlainTransferMode) return true;
  if (!FParams->UseTCP) return ReadChar(c);
  for (;;) {
    FLogger.Debug(u"ReadAckChar try");
    if (!ReadChar(c)) return false;
    if (c == ACK || c == NAK || c == ENQ) return true;
    // After a frame an STX is the answer coming behind a lost ACK.
    if (after_frame && c == STX) return true;
  }
}

void TPrinterProtocol::ReadAnswer(bool before_command) {
  // Skipping the exchange is safe only before a command; after one it is how the answer is taken.
  if (before_command && FParams->DoNotSendENQ && FParams->ENQSent) return;
  int enq = 0;
  int answers = 0;
  for (;;) {
    Write(OneByte(ENQ));
    uint8_t reply = 0;
    if (!ReadAckChar(reply)) {
      FLogger.Debug(u"Reconnect");
      try {
        FPort->Close();
        FPort->Open();
      } catch (const std::exception& error) {
        FLogger.Debug([&] { return u"Reconnect: Port opening error: "_s + ErrorText(error); });
      }
      ++enq;
      FLogger.Debug([&] { return u"EnqCount = %1"_s.arg(enq); });
      FLogger.Debug([&] { return u"MaxEnqCount = %1"_s.arg(FParams->MaxENQCount); });
    } else if (reply == ACK) {
      FLogger.Debug([&] { return Format(u"_ Got ACK. ReadAnswerData (%d/%d)", answers, 4); });
      bool damaged = false;
      const bool got = ReadAnswerData(damaged);
      if (!got || damaged) {
        FLogger.Debug(u"No answer. Repeat answer reading");
      } else if (!before_command) {
        break;
      }
      // An answer before a command is a stale one and is dropped; every answer the device offers
      // counts, so that one that never comes whole ends the exchange.
      ++answers;
    } else if (reply == NAK) {
      if (before_command) break;
      NoHardwareError();
    } else {
      ++enq;
      ReadBadAnswer();
    }
    if (enq > FParams->MaxENQCount || answers > FParams->MaxAnsCount) NoHardwareError();
    FLogger.Debug(u"Repeat ENQ");
  }
  FParams->ENQSent = true;
}

bool TPrinterProtocol::ReadAnswerData(bool& damaged) {
  FOutput.clear();
  damaged = false;
  // The bytes of the answer show as one line, once the frame is read or cut short.
  const qsizetype start = FRawOutput.size();
  bool whole = false;
  const auto log_received = [&] {
    FLogger.WriteRxFrame(QByteArrayView(FRawOutput).sliced(start), FPlainTransferMode ? 1 : 2,
                         whole && !FPlainTransferMode ? 1 : 0, FSent);
  };
  try {
    uint8_t c = 0;
    if (!FPlainTransferMode) {
      const bool got = FPort->ReadChar(c);
      if (got) FRawOutput += static_cast<char>(c);
      if (!got || c != STX) {
        log_received();
        return false;
      }
    }
    uint8_t length = 0;
    if (!FPort->ReadChar(length)) {
      log_received();
      return false;
    }
    FRawOutput += static_cast<char>(length);
    if (!FPlainTransferMode) SetCmdTimeout(FParams->Timeout);

    const QByteArray data = Read(FPlainTransferMode ? length : length + 1u, FParams->Timeout);
    FRawOutput += data;
    whole = true;
    log_received();
    if (FPlainTransferMode) {
      FOutput = data;
      return true;
    }
    const QByteArray body = data.chopped(1);
    if (static_cast<uint8_t>(data.back()) == CheckByte(length, body)) {
      FOutput = body;
      Write(OneByte(ACK));
    } else {
      Write(OneByte(NAK));
      damaged = true;
    }
    return true;
  } catch (const std::exception& error) {
    if (!whole) log_received();
    FLogger.Error([&] { return u"ReadAnswerData: "_s + ErrorText(error); });
    return false;
  }
}

QByteArray TPrinterProtocol::Read(uint32_t count, int32_t timeout) {
  QByteArray bytes = FPort->ReadEx(count, timeout);
  // The data block of command 0x02 that carries kind 5 never leaves the protocol.
  if (FFakeDataFlag && bytes.size() >= 3 && static_cast<uint8_t>(bytes[2]) == 5) {
    QByteArray fake = bytes.left(5) + QByteArray(32, '\xFF');
    fake += static_cast<char>(CheckByte(0x25, fake));
    bytes = fake;
  }
  return bytes;
}

bool TPrinterProtocol::ReadChar(uint8_t& c) {
  const bool got = FPort->ReadChar(c);
  FLogger.WriteRxData(got ? OneByte(c) : QByteArray());
  return got;
}

void TPrinterProtocol::Write(const QByteArray& bytes, const QByteArray& data) {
  if (data.isEmpty()) {
    FLogger.WriteTxData(bytes);
  } else {
    FLogger.WriteTxFrame(bytes, FPlainTransferMode ? 1 : 2, FPlainTransferMode ? 0 : 1);
    FSent = data;
  }
  FPort->Write(bytes);
}

void TPrinterProtocol::ReadBadAnswer() {
  FLogger.Debug(u"ReadBadAnswer");
  SetCmdTimeout(100);
  const ScopeGuard restore([this] { SetCmdTimeout(FParams->Timeout); });
  uint8_t c = 0;
  while (ReadChar(c)) {
  }
}

void TPrinterProtocol::SetCmdTimeout(int32_t value) {
  FPort->SetCmdTimeout(static_cast<uint32_t>(value));
  FLogger.Debug({u"SetCmdTimeout: ", LogNumber::Decimal(value)});
}

}  // namespace tillon::driver
