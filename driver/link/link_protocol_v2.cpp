#include "driver/link/link_protocol_v2.h"
#include "platform/core/format.h"

#include "driver/common/driver_error.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
namespace {

void AppendStuffed(QByteArray& frame, QByteArrayView bytes) {
  for (char byte : bytes) {
    const auto value = static_cast<uint8_t>(byte);
    if (value == TPrinterProtocol2::kStart) {
      frame += "\x9F\x81";
    } else if (value == TPrinterProtocol2::kEscape) {
      frame += "\x9F\x83";
    } else {
      frame += byte;
    }
  }
}

void AppendWord(QByteArray& bytes, uint32_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

std::optional<uint8_t> Unescape(uint8_t second) {
  if (second == 0x81) return TPrinterProtocol2::kStart;
  if (second == 0x83) return TPrinterProtocol2::kEscape;
  return std::nullopt;
}

constexpr qsizetype kCrcBytes = 2;
constexpr qsizetype kHeaderBytes = 4;  // the length and the frame number

// The frame before stuffing: the length, the number and the data, then the CRC over them. No data
// gives the CRC alone.
QByteArray Body(const QByteArray& data, uint16_t number) {
  QByteArray body;
  if (!data.isEmpty()) {
    AppendWord(body, static_cast<uint32_t>(data.size() + 2));
    AppendWord(body, number);
    body += data;
  }
  AppendWord(body, LinkCrc16(body));
  return body;
}

QByteArray Framed(QByteArrayView body) {
  QByteArray frame(1, static_cast<char>(TPrinterProtocol2::kStart));
  AppendStuffed(frame, body);
  return frame;
}

[[noreturn]] void BadPacket() { throw Error(u"Некорректный формат пакета"); }

}  // namespace

uint16_t LinkCrc16(QByteArrayView bytes) {
  uint16_t crc = 0xFFFF;
  for (char byte : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(byte) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

TPrinterProtocol2::TPrinterProtocol2(SerialPortPtr port, TConnectionParams* params)
    : FPort(std::move(port)), FParams(params) {}

QByteArray TPrinterProtocol2::Encode(const QByteArray& data) { return Framed(Body(data, FFrameNumber)); }

void TPrinterProtocol2::Send(TCommandRec& command) {
  if (command.Command.size() > 0xFFFF - 2)
    RaiseError(kOtherError, u"Длина данных команды больше 65533 байт (%1)"_s.arg(command.Command.size()));
  if (FFailedData) {
    if (*FFailedData != command.Command) FSynchronized = false;
    FFailedData.reset();
  }
  try {
    int failures = 0;
    int mismatches = 0;
    std::optional<uint16_t> mismatched;  // the number last sent, when its answer carried another
    for (;;) {
      FPort->Purge();
      FRawInput.clear();
      FRawOutput.clear();
      FPort->SetCmdTimeout(static_cast<uint32_t>(FParams->Timeout));
      if (!FSynchronized) {
        const uint16_t device_number = SynchronizeFrames();
        if (mismatched && device_number == *mismatched) {
          FLogger.Error(
              [&] { return u"Frame %1 was taken by the device; its answer is lost"_s.arg(device_number); });
          NoHardwareError();
        }
      }
      SendCommand(command.Command);
      command.TxData = FRawInput;
      uint16_t number = 0;
      try {
        FPort->SetCmdTimeout(static_cast<uint32_t>(command.Timeout));
        number = ReadAnswer();
        command.Answer = FOutput;
        command.RxData = FRawOutput;
      } catch (const std::exception& error) {
        FLogger.Error([&] { return u"ReadAnswer: "_s + ErrorText(error); });
        if (++failures < FParams->MaxAnsCount) continue;
        NoHardwareError();
      }
      if (number == FFrameNumber) break;
      FLogger.Debug([&] { return u"Frame number %1, expected %2"_s.arg(number).arg(FFrameNumber); });
      FSynchronized = false;
      mismatched = static_cast<uint16_t>(FFrameNumber);
      if (++mismatches >= FParams->MaxCmdCount) NoHardwareError();
    }
    StepFrameNumber();
  } catch (...) {
    FFailedData = command.Command;
    throw;
  }
}

void TPrinterProtocol2::Sync() {
  FSynchronized = false;
  SynchronizeFrames();
}

uint16_t TPrinterProtocol2::SynchronizeFrames() {
  SendCommand({});
  const uint16_t number = ReadAnswer();
  FFrameNumber = number;
  FSynchronized = true;
  StepFrameNumber();
  if (FParams->SyncTimeout != 0) {
    FLogger.Debug([&] { return Format(u"Sleep SyncTimeout %d ms", FParams->SyncTimeout); });
    Sleep(Milliseconds(FParams->SyncTimeout));
  }
  return number;
}

void TPrinterProtocol2::SendCommand(const QByteArray& data) {
  const QByteArray body = Body(data, FFrameNumber);
  FRawInput = Framed(body);
  FSent = data;
  if (FLogger.Enabled()) {
    // Masked before stuffing, where the fields stand at their places; shown as it would travel.
    const qsizetype data_offset = data.isEmpty() ? body.size() : kHeaderBytes;
    const QByteArray shown =
        MaskFrameForLog(CommandCodeOf(data), body, FrameDirection::kSent, data_offset, kCrcBytes);
    FLogger.WriteTxData(shown == body ? FRawInput : Framed(shown));
  }
  FPort->Write(FRawInput);
}

uint16_t TPrinterProtocol2::ReadAnswer() {
  FOutput.clear();
  for (;;) {
    const auto byte = ReadRawChar();
    if (!byte) NoHardwareError();
    if (*byte == kStart) break;
  }
  uint32_t header[4];
  for (uint32_t& value : header) {
    const auto byte = ReadChar();
    if (!byte) NoHardwareError();
    value = *byte;
  }
  const uint32_t length = header[0] | (header[1] << 8);
  const auto number = static_cast<uint16_t>(header[2] | (header[3] << 8));
  if (length < 2) NoHardwareError();

  const uint32_t count = length - 2;
  // The data is logged once whole, so that its secrets can be masked.
  const qsizetype data_start = FRawOutput.size();
  const auto quiet = ScopedValue(FLogRx, false);
  const QByteArray raw = ReadRaw(count);
  QByteArray data;
  data.reserve(count);
  for (qsizetype at = 0; at < raw.size(); ++at) {
    const auto value = static_cast<uint8_t>(raw[at]);
    if (value != kEscape) {
      data += static_cast<char>(value);
      continue;
    }
    std::optional<uint8_t> plain;
    if (at + 1 < raw.size()) {
      plain = Unescape(static_cast<uint8_t>(raw[++at]));
      if (!plain) BadPacket();
    } else {
      plain = ReadEscChar();
      if (!plain) NoHardwareError();
    }
    data += static_cast<char>(*plain);
  }
  while (static_cast<uint32_t>(data.size()) < count) {
    const auto byte = ReadChar();
    if (!byte) NoHardwareError();
    data += static_cast<char>(*byte);
  }
  FOutput = data;
  // An answer with a secret is logged with its CRC, both masked, once the CRC is read; any other
  // answer now, and its CRC bytes one by one.
  const bool secret = FLogger.Enabled() && MaskAnswerForLog(data, FSent) != data;
  if (!secret) {
    FLogRx = true;
    if (FLogger.Enabled()) FLogger.WriteRxData(QByteArrayView(FRawOutput).sliced(data_start));
  }

  const auto low = ReadChar();
  const auto high = low ? ReadChar() : std::nullopt;
  if (secret) {
    QByteArray received = data;
    if (low) received += static_cast<char>(*low);
    if (high) received += static_cast<char>(*high);
    QByteArray stuffed;
    AppendStuffed(stuffed, MaskFrameForLog(CommandCodeOf(data), received, FrameDirection::kReceived, 0,
                                           received.size() - data.size(), FSent));
    FLogger.WriteRxData(stuffed);
  }
  FLogRx = true;
  if (!high) NoHardwareError();
  QByteArray covered;
  AppendWord(covered, length);
  AppendWord(covered, number);
  covered += data;
  if ((*low | (*high << 8)) != LinkCrc16(covered)) {
    FLogger.Error(u"CRC error");
    NoHardwareError();
  }
  return number;
}

std::optional<uint8_t> TPrinterProtocol2::ReadRawChar() {
  uint8_t c = 0;
  const bool got = FPort->ReadChar(c);
  if (got) FRawOutput += static_cast<char>(c);
  if (FLogRx) FLogger.WriteRxData(got ? QByteArray(1, static_cast<char>(c)) : QByteArray());
  if (!got) return std::nullopt;
  return c;
}

std::optional<uint8_t> TPrinterProtocol2::ReadEscChar() {
  const auto second = ReadRawChar();
  if (!second) return std::nullopt;
  return Unescape(*second);
}

std::optional<uint8_t> TPrinterProtocol2::ReadChar() {
  const auto first = ReadRawChar();
  if (!first || *first != kEscape) return first;
  return ReadEscChar();
}

QByteArray TPrinterProtocol2::ReadRaw(uint32_t count) {
  const QByteArray bytes = FPort->Read(count);
  FRawOutput += bytes;
  return bytes;
}

}  // namespace tillon::driver
