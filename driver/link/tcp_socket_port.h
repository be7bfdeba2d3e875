// The pipe over a TCP connection to a register, or to a network adapter in front of one, so that
// both link protocols run over a socket unchanged. A read that fails (a time-out too) closes the
// socket, and the next open connects again.
#pragma once

#include <QString>
#include <memory>

#include "driver/link/connection_params.h"
#include "driver/link/link_log.h"
#include "driver/link/serial_port_interface.h"
#include "platform/core/text.h"

namespace tillon {
class TcpSocket;
}

namespace tillon::driver {

class TTCPSocketPort final : public ISerialPort {
 public:
  // `params` must outlive the port.
  explicit TTCPSocketPort(TConnectionParams* params);
  ~TTCPSocketPort() override;

  // Where to connect; set by the owner before each open.
  QString FComputerName;
  uint32_t FTCPPort = 0;

  // Makes `CommandRetryCount` attempts, at least one, each within `Timeout`; the last one's failure
  // passes on.
  void Open() override;
  void Close() override;
  // Drops what has arrived without waiting; never raises.
  void Purge() override;
  // A failed write closes the socket and raises -1.
  void Write(const QByteArray& data) override;
  void SetCmdTimeout(uint32_t value) override { FReadTimeout = value; }
  bool GetOpened() override;
  // Each byte waits at most the read time-out in force; any failure closes the socket and passes on.
  QByteArray Read(uint32_t count) override;
  // As Read: `timeout` is not used.
  QByteArray ReadEx(uint32_t count, int32_t timeout) override;
  // False when no byte came; the socket stays open.
  bool ReadChar(uint8_t& c) override;
  bool ReadChar2(uint8_t&) override { return true; }

 private:
  TConnectionParams* FParams;
  LinkLogger FLogger{u"TTCPSocketPort"_s};
  std::unique_ptr<TcpSocket> FClient;
  uint32_t FReadTimeout = 0;
};

}  // namespace tillon::driver
