// A TCP/IP scanner terminal, for tests. It listens for the driver's commands (open, close, test)
// and answers each with the request's number, and, while opened, sends each barcode to the
// driver's server as a packet and checks the echo that must come back. Unanswered barcodes and
// wrong echoes are counted; a terminal set silent answers nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/io/tcp.h"

namespace tillon {

class TcpScannerTerminal {
 public:
  // Listens on the loopback at `terminal_port`; barcodes go to `server_port` of the loopback.
  TcpScannerTerminal(uint16_t terminal_port, uint16_t server_port);
  ~TcpScannerTerminal();

  void SetSilent(bool silent);
  bool Opened() const;
  int Commands() const;  // every command answered so far

  // True when the driver echoed the packet as it should.
  bool Scan(const QByteArray& barcode);
  // Bytes as they stand to the driver's server; what came back within a short wait.
  QByteArray SendRaw(const QByteArray& bytes);

 private:
  void Serve(std::stop_token stop);

  uint16_t server_port_;
  TcpListener listener_;
  mutable std::mutex mutex_;
  bool silent_ = false;
  bool opened_ = false;
  int commands_ = 0;
  uint16_t next_number_ = 0x00fe;  // soon past a byte, where a high byte first shows
  std::jthread server_;
};

}  // namespace tillon
