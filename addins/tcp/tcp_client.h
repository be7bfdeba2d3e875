// The TCP client of the add-in. A message travels as one frame: its length in bytes as a signed
// 32-bit little-endian number, then its UTF-8 bytes; a received length must be 1 to 2147483647.
#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "platform/io/tcp.h"

namespace tillon::tcplet {

// Every failure raises InvalidStateEx with its report.
class ITcpClient {
 public:
  virtual ~ITcpClient() = default;
  // Closes any earlier connection first; `timeout` in seconds.
  virtual void connect(const std::string& host, int port, int timeout) = 0;
  virtual void close() = 0;
  virtual void send(const std::string& text) = 0;
  // Blocks until one whole frame has come and returns its payload. Raises StoppedError when the
  // connection it waits on is closed on this side.
  virtual std::string receive() = 0;
};

// Sending and closing come from the platform's thread while the receive thread waits on the same
// connection: a connection is shared by the two, and closing it stops the waits on it, so a
// blocked receive ends and the connection goes when its last user lets go.
class WinTcpClient final : public ITcpClient {
 public:
  ~WinTcpClient() override;

  void connect(const std::string& host, int port, int timeout) override;
  void close() override;
  void send(const std::string& text) override;
  std::string receive() override;

 private:
  struct Link {
    std::shared_ptr<TcpSocket> socket;
    std::stop_source stop;
  };

  Link Current();
  void sendString(const Link& link, const std::string& bytes);
  std::string receiveString(const Link& link, int64_t count);

  std::mutex mutex_;
  std::string host_;
  int port_ = 0;
  Link link_;
};

}  // namespace tillon::tcplet
