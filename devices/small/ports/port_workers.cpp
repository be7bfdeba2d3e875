/*
 * Carries out serial, printer and TCP exchanges, turning serial and TCP errors into return values.
 * The serial and printer settings live in two process-wide states without a lock, so calls on them
 * must come one at a time. Serial reads and single bytes open and close the port around
 * themselves, while SendToCOM can leave it open between calls. The printer port stays open from
 * SetLPTParam until another number or ClosePorts, and SendToTCP connects anew on each call.
 */
#include "devices/small/ports/port_workers.h"

#include <memory>
#include <optional>

#include "devices/small/ports/log.h"
#include "platform/core/code_page.h"
#include "platform/io/printer_port.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::portavo {
namespace {

constexpr Milliseconds kReadLimit = 200ms;
constexpr Milliseconds kWriteLimit = 1000ms;
constexpr Milliseconds kConnectLimit = 5000ms;

// "LPTn": the link ports/LPTn in the state folder, else the machine's n-th printer port.
QString PrinterPortPath(int number) {
  const QString link = FolderOf(SerialPortLinkPath(1)) + u"/LPT" + QString::number(number);
  if (FileExists(link)) return link;
  // The devices count from 0: LPT1 is /dev/lp0.
  return u"/dev/lp"_s + QString::number(number - 1);
}

struct SerialState {
  int number = 1;  // COMn, or LPTn below when `printer`
  bool printer = false;
  SerialSettings settings;  // the component's defaults until SetComParam
  std::unique_ptr<SerialPort> port;

  // Closes first, so a port that SendToCOM left open is reopened with the current number and
  // settings. After a failure port stays null.
  bool Open() {
    Close();
    try {
      port = printer ? std::make_unique<SerialPort>(PrinterPortPath(number), settings)
                     : std::make_unique<SerialPort>(number, settings);
    } catch (const Error&) {
    }
    return port != nullptr;
  }
  void Close() {
    if (!port) return;
    try {
      port->Close();
    } catch (const Error&) {
    }
    port.reset();
  }
};

SerialState& Serial() {
  static SerialState state;
  return state;
}

struct PrinterState {
  int number = 0;
  std::unique_ptr<PrinterPort> handle;
};

PrinterState& Printer() {
  static PrinterState state;
  return state;
}

std::optional<QByteArray> ReadFromCom(qsizetype count) {
  SerialState& serial = Serial();
  if (!serial.Open()) return std::nullopt;
  QByteArray bytes;
  try {
    while (bytes.size() < count) {
      // The limit runs anew for each piece, so it bounds a silence and not the whole read: ten
      // bytes 150 ms apart can all be read, though they take over a second.
      const QByteArray piece = serial.port->ReadSome(count - bytes.size(), Deadline::After(kReadLimit));
      if (piece.isEmpty()) break;
      bytes += piece;
    }
  } catch (const Error&) {
  }
  serial.Close();
  // Empty means the port opened but nothing came; nullopt means it did not open. An error midway
  // keeps the bytes already read.
  return bytes;
}

}  // namespace

// A code that is not matched below leaves its setting as it was.
void SetComParam(int port, int speed, int parity, int data_bits, int stop_bits) {
  SerialState& serial = Serial();
  if (port >= 1 && port <= 16) {
    serial.number = port;
    serial.printer = false;
  } else if (port >= 253 && port <= 255) {
    // Counts down from 255: 255 is LPT1, 254 is LPT2 and 253 is LPT3.
    serial.number = 256 - port;
    serial.printer = true;
  }
  static const std::map<int, int> kSpeeds = {{1, 300},    {2, 600},    {3, 1200},   {4, 2400},   {5, 4800},
                                             {7, 9600},   {9, 14400},  {10, 19200}, {12, 38400}, {13, 38400},
                                             {14, 56000}, {15, 57600}, {16, 115200}};
  if (const auto found = kSpeeds.find(speed); found != kSpeeds.end()) serial.settings.speed = found->second;
  constexpr Parity kParities[] = {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace};
  if (parity >= 0 && parity <= 4) serial.settings.parity = kParities[parity];
  if (data_bits == 3) serial.settings.data_bits = 7;
  if (data_bits == 4) serial.settings.data_bits = 8;
  if (stop_bits == 0) serial.settings.stop_bits = StopBits::kOne;
  if (stop_bits == 2) serial.settings.stop_bits = StopBits::kTwo;
  // An open port takes the new settings at once; a new port number waits for the next Open.
  if (serial.port) {
    try {
      serial.port->Configure(serial.settings);
    } catch (const Error&) {
      serial.Close();
    }
  }
}

// Bit 1 of mode opens the port first and bit 2 closes it afterwards: 3 is a complete send, while
// 1, 0 and 2 in turn send three texts through one opening. Without an open port modes 0 and 2
// answer 0.
int SendToCOM(const QString& text, int mode) {
  SerialState& serial = Serial();
  if ((mode & 1) && !serial.Open()) return 0;
  bool written = false;
  if (serial.port) {
    try {
      serial.port->Write(ToAnsi(text), Deadline::After(kWriteLimit));
      written = true;
    } catch (const Error&) {
    }
  }
  if (mode & 2) serial.Close();
  return written ? 1 : 0;
}

// Opens and closes the port itself, which also ends an opening left by SendToCOM. Only the low
// eight bits go out: 321 is sent as 65.
int SendByteToCOM(int byte) {
  SerialState& serial = Serial();
  if (!serial.Open()) return 0;
  bool written = false;
  try {
    serial.port->Write(QByteArray(1, static_cast<char>(byte)), Deadline::After(kWriteLimit));
    written = true;
  } catch (const Error&) {
  }
  serial.Close();
  return written ? 1 : 0;
}

int ReadByteFromCOM() {
  const std::optional<QByteArray> bytes = ReadFromCom(1);
  if (!bytes || bytes->isEmpty()) return -1;
  return static_cast<uint8_t>(bytes->at(0));
}

QString GetBytesFromCOM(int count) {
  if (count <= 0) return {};
  const std::optional<QByteArray> bytes = ReadFromCom(count);
  if (!bytes) return {};
  QString lines;
  for (const char byte : *bytes) lines += QString::number(static_cast<uint8_t>(byte)) + u'\n';
  return lines;
}

void SetLPTParam(int number) {
  PrinterState& printer = Printer();
  // Choosing the current number again changes nothing. ClosePorts puts 0 back, so the next choice
  // opens the device anew.
  if (number == printer.number) return;
  printer.handle.reset();
  printer.number = number;
  // An existing device only: a missing one is not made as a file.
  printer.handle = PrinterPort::TryOpen(PrinterPortPath(number));
}

int SendToLPT(const QString& text) {
  PrinterState& printer = Printer();
  if (!printer.handle) return 0;
  // Cut before encoding; characters past the 253rd are dropped.
  const QByteArray bytes = ToAnsi(text.left(253));
  return printer.handle->Write(bytes) ? 1 : 0;
}

int SendByteToLPT(int byte) {
  PrinterState& printer = Printer();
  if (!printer.handle) return 0;
  return printer.handle->Write(QByteArray(1, static_cast<char>(byte))) ? 1 : 0;
}

// The port is open for writing only, so no byte can come back.
int ReadByteFromLPT() { return -1; }

TcpAnswer SendToTCP(const QString& address, int port, const QString& text, int timeout_ms) {
  std::unique_ptr<TcpSocket> socket;
  if (port < 1 || port > 65535) {
    LogError(kTcpLogger, u"Invalid socket");
    return {.code = -1};
  }
  try {
    socket =
        std::make_unique<TcpSocket>(address, static_cast<uint16_t>(port), Deadline::After(kConnectLimit));
  } catch (const Error&) {
    LogError(kTcpLogger, u"Socket connection failed");
    return {.code = -1};
  }
  QByteArray received;
  try {
    if (!text.isEmpty()) socket->Write(ToAnsi(text), Deadline::After(kWriteLimit));
    // 0 means 5000 ms, and any other value is raised to at least 100: 50 gives 100, 3000 stays.
    const Milliseconds limit(std::max(timeout_ms != 0 ? timeout_ms : 5000, 100));
    for (;;) {
      LogInfo(kTcpLogger, u"Reciving from socket");
      QByteArray piece;
      try {
        // A closed connection leaves piece empty, which ends the loop and keeps what came before;
        // another error discards it and answers -1.
        piece = socket->ReadSome(1024, Deadline::After(limit));
      } catch (const StreamClosedError&) {
      }
      LogInfo(kTcpLogger, u"Recived " + QString::number(piece.size()) + u" bytes");
      received += piece;
      // A full piece may have more behind it; any other size ends the answer. Pieces of 1024 and
      // 476 bytes make an answer of 1500.
      if (piece.size() != 1024) break;
    }
  } catch (const Error&) {
    return {.code = -1};
  }
  socket->Close();
  return {.text = FromAnsi(received)};
}

void ClosePorts() {
  Serial().Close();
  Printer().handle.reset();
  Printer().number = 0;
}

}  // namespace tillon::portavo
