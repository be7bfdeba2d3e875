#include "driver/engine/firmware_transfer.h"

#include <algorithm>

#include "driver/common/module_files.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/serial_port.h"

namespace tillon::driver {
namespace {

constexpr char kSoh = 0x01, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15, kSync = 'C';
constexpr int kBlockSize = 128;
constexpr int kTries = 5;
// The most that a firmware file to transmit may hold, many times the largest the registers take.
constexpr qsizetype kMostFirmwareFile = 64 * 1024 * 1024;

[[noreturn]] void NoLink() { throw Error(u"Нет связи"_s); }

QString BytesToLog(QStringView prefix, const QByteArray& bytes) {
  QString text = prefix.toString();
  for (const char byte : bytes) text += Format(u"%.2X ", static_cast<uint8_t>(byte));
  return text;
}

}  // namespace

uint16_t XModemCrc16(QByteArrayView data) {
  uint16_t crc = 0;
  for (const char byte : data) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(byte) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc =
          (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

void TXModem::CheckCancel() const {
  if (OnCancel && OnCancel()) throw Error(u"Operation aborted"_s);
}

void TXModem::Write(SerialPort& Port, const QByteArray& Bytes) {
  if (FLogExchange) FLogger.Debug(BytesToLog(u"-> ", Bytes));
  Port.Write(Bytes, Deadline::After(Milliseconds(3000 + 3000 * Bytes.size())));
}

uint8_t TXModem::ReadByte(SerialPort& Port) {
  QByteArray byte;
  try {
    byte = Port.ReadSome(1, Deadline::After(Milliseconds(Timeout)));
  } catch (const std::exception&) {
    NoLink();
  }
  if (byte.isEmpty()) NoLink();
  if (FLogExchange) FLogger.Debug(BytesToLog(u"<- ", byte));
  return static_cast<uint8_t>(byte[0]);
}

void TXModem::SendFile(const QString& FileName) {
  const QString name = u"COM"_s + QString::number(PortNumber);
  std::unique_ptr<SerialPort> port;
  {
    QString last_error;
    for (int attempt = 1; attempt <= 3 && !port; ++attempt) {
      try {
        port = std::make_unique<SerialPort>(name, SerialSettings{.speed = Baudrate});
      } catch (const std::exception& error) {
        last_error = ErrorText(error);
        if (attempt < 3) Sleep(100ms);
      }
    }
    if (!port) throw Error(Format(u"Ошибка открытия порта %s. %s", name, last_error));
  }
  port->SetDtr(true);
  port->SetRts(false);
  FLogExchange = true;
  try {
    RebootToLoader(*port);
    FLogExchange = false;
    WaitForDevice(*port);
    Transmit(*port, FileName);
  } catch (...) {
    FLogExchange = false;
    port->Close();
    throw;
  }
  port->Close();
}

void TXModem::RebootToLoader(SerialPort& Port) {
  Port.Purge();
  bool nak = false;
  for (int attempt = 1; attempt <= kTries && !nak; ++attempt) {
    CheckCancel();
    Write(Port, QByteArray(1, kEnq));
    // The answer to ENQ: bytes are taken until one of the three that mean something arrives.
    try {
      const Deadline limit = Deadline::After(25000ms);
      for (;;) {
        const uint8_t byte = ReadByte(Port);
        if (byte == kAck || byte == kEnq) break;
        if (byte == kNak) {
          nak = true;
          break;
        }
        if (limit.Passed()) NoLink();
      }
    } catch (const std::exception&) {
      if (attempt == kTries) throw;
    }
  }
  if (!nak) NoLink();
  // The reboot command 0xFE 0xF3 with password 0, framed as link protocol 1 frames it.
  Write(Port, QByteArray::fromHex("0206fef3000000000b"));
  for (int i = 0; i < 6; ++i) ReadByte(Port);
  Write(Port, QByteArray(1, kAck));
  // Only the input: the acknowledgement may still sit in the line's output, and must go out.
  Port.DiscardInput();
}

void TXModem::WaitForDevice(SerialPort& Port) {
  const Milliseconds start = Ticks();
  for (;;) {
    CheckCancel();
    if (Ticks() - start > 29999ms) throw Error(u"Не удается установить связь по XModem"_s);
    QByteArray bytes;
    try {
      bytes = Port.ReadSome(64, Deadline::After(20ms));
    } catch (const TimeoutError&) {
    }
    for (const char byte : bytes) {
      if (byte == kSync) {
        FLogger.Debug(u"Got XModem Sync char");
        return;
      }
      FLogger.Debug(Format(u"Try to read sync char: %.2X", static_cast<uint8_t>(byte)));
    }
  }
}

void TXModem::Transmit(SerialPort& Port, const QString& FileName) {
  FLogger.Debug(u"Transmit file: " + FileName);
  FFrameNumber = 1;
  const QByteArray data = ReadFileData(FileName, kMostFirmwareFile);
  Percent = 0;
  // A file shorter than one block still reaches 100 %, and the last short block never passes it.
  const qsizetype full_blocks = std::max<qsizetype>(1, data.size() / kBlockSize);
  qsizetype sent = 0;
  for (qsizetype offset = 0; offset < data.size(); offset += kBlockSize) {
    SendPacket(Port, data.mid(offset, kBlockSize));
    ++sent;
    Percent = static_cast<int>(std::min<qsizetype>(100, sent * 100 / full_blocks));
    if (OnPercent) OnPercent(*this);
    CheckCancel();
  }
  Write(Port, QByteArray(1, kEot));
}

void TXModem::SendPacket(SerialPort& Port, const QByteArray& Block) {
  // The last block goes as it is, unpadded: the loader takes its length from the stream.
  QByteArray packet;
  packet.append(kSoh).append(static_cast<char>(FFrameNumber)).append(static_cast<char>(255 - FFrameNumber));
  packet += Block;
  const uint16_t crc = XModemCrc16(Block);
  packet.append(static_cast<char>(crc >> 8)).append(static_cast<char>(crc & 0xFF));
  ++FFrameNumber;  // 255 wraps to 0
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    CheckCancel();
    Write(Port, packet);
    const uint8_t answer = ReadByte(Port);
    if (answer == kAck) return;
    if (answer != kNak) NoLink();
    FLogger.Debug(Format(u"NAK for frame %d", FFrameNumber - 1));
  }
  NoLink();
}

EDFUException::~EDFUException() = default;

QString GetDFUUtilPath() { return GetModulePath() + u"DFU/Util/dfu-util-static.exe"_s; }

int ExecuteProcess(const QString& Program, const QStringList& Arguments, QString& Output) {
  ProcessOptions options;
  options.input = ChildStream::kInherited;
  options.output = ChildStream::kPiped;
  options.error_output = ChildStream::kToOutput;
  // The tool runs as the driver, root included: run from the very file looked at, in its own folder,
  // and only when no other account may change it.
  ChildProcess child(OpenOwnCode(Program), Arguments, options, /*in_its_folder=*/true);
  const QByteArray output = child.ReadAll();
  const std::optional<int> code = child.Wait();
  Output = FromOem(output);
  return code.value_or(-1);
}

void DFUUtil(const QString& ToolPath, const QString& FileName) {
  const TLogger logger(u"DFU"_s);
  logger.Debug(u"DFU " + FileName);
  logger.Debug(ToolPath + u" -D \"" + FileName + u'"');
  QString output;
  const int code = ExecuteProcess(ToolPath, {u"-D"_s, FileName}, output);
  logger.Debug(u"DFU ResultCode: " + QString::number(code));
  logger.Debug(u"DFU " + output);
  // The tool has been seen to report a finished download with a non-zero code: its text wins.
  if (output.contains(u"Done!") || code == 0) return;
  QStringList lines = output.split(u'\n');
  for (QString& line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
  }
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QString second_last = lines.size() >= 2 ? lines[lines.size() - 2] : QString();
  throw EDFUException(Format(u"DFU util error: %d %s", code, second_last));
}

}  // namespace tillon::driver
