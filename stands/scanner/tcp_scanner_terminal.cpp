#include "stands/scanner/tcp_scanner_terminal.h"

#include "platform/core/code_page.h"
#include "platform/core/text.h"

namespace tillon {
namespace {

QByteArray Frame(uint16_t number, uint16_t field, const QByteArray& data) {
  QByteArray frame(1, '\x02');
  frame += static_cast<char>(number >> 8);
  frame += static_cast<char>(number);
  frame += '\x03';
  frame += static_cast<char>(field >> 8);
  frame += static_cast<char>(field);
  frame += '\x03';
  frame += static_cast<char>(data.size() >> 8);
  frame += static_cast<char>(data.size());
  frame += '\x03';
  return frame + data + '\x04';
}

}  // namespace

TcpScannerTerminal::TcpScannerTerminal(uint16_t terminal_port, uint16_t server_port)
    : server_port_(server_port),
      listener_(terminal_port),
      server_([this](std::stop_token stop) { Serve(stop); }) {}

TcpScannerTerminal::~TcpScannerTerminal() = default;

void TcpScannerTerminal::SetSilent(bool silent) {
  const std::lock_guard guard(mutex_);
  silent_ = silent;
}

bool TcpScannerTerminal::Opened() const {
  const std::lock_guard guard(mutex_);
  return opened_;
}

int TcpScannerTerminal::Commands() const {
  const std::lock_guard guard(mutex_);
  return commands_;
}

void TcpScannerTerminal::Serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::unique_ptr<TcpSocket> driver = listener_.Accept(Deadline::Never(), stop);
    if (!driver) continue;
    try {
      const QByteArray request = driver->ReadExactly(11, Deadline::After(5s), stop);
      if (request[0] != '\x02' || request[10] != '\x04') continue;
      const auto command =
          static_cast<uint16_t>(static_cast<uint8_t>(request[4]) << 8 | static_cast<uint8_t>(request[5]));
      const auto number =
          static_cast<uint16_t>(static_cast<uint8_t>(request[1]) << 8 | static_cast<uint8_t>(request[2]));
      const std::lock_guard guard(mutex_);
      if (silent_) continue;
      if (command < 2 || command > 4) {
        driver->Write(Frame(number, 1, {}) + '\n', Deadline::After(5s));
        continue;
      }
      if (command == 2) opened_ = true;
      if (command == 3) opened_ = false;
      ++commands_;
      driver->Write(Frame(number, 0, {}) + '\n', Deadline::After(5s));
    } catch (const std::exception&) {
      // The driver hung up early.
    }
  }
}

QByteArray TcpScannerTerminal::SendRaw(const QByteArray& bytes) {
  TcpSocket link(u"127.0.0.1"_s, server_port_, Deadline::After(5s));
  link.Write(bytes, Deadline::After(5s));
  QByteArray answer;
  const Deadline end = Deadline::After(500ms);
  try {
    while (!end.Passed()) answer += link.ReadSome(256, end);
  } catch (const StreamClosedError&) {
  }
  return answer;
}

bool TcpScannerTerminal::Scan(const QByteArray& barcode) {
  uint16_t number = 0;
  {
    const std::lock_guard guard(mutex_);
    if (!opened_) return false;  // a closed terminal keeps its barcodes
    number = ++next_number_;
  }
  const QByteArray packet = Frame(number, 1, barcode);
  TcpSocket link(u"127.0.0.1"_s, server_port_, Deadline::After(5s));
  link.Write(packet, Deadline::After(5s));
  const QByteArray echo = link.ReadExactly(packet.size(), Deadline::After(5s));
  return echo == Frame(number, 0, barcode);
}

}  // namespace tillon
