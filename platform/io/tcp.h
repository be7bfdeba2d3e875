#pragma once

#include <memory>

#include "platform/io/network.h"

namespace tillon {

// The host answered that nothing listens on the port.
class ConnectionRefusedError : public SystemError {
 public:
  using SystemError::SystemError;
  ~ConnectionRefusedError() override;
};

class TcpSocket final : public DescriptorStream {
 public:
  // Connects to the first address of `host` that answers. Raises ResolveError,
  // ConnectionRefusedError, TimeoutError, StoppedError, or SystemError for the rest (no route).
  TcpSocket(const QString& host, uint16_t port, Deadline deadline, std::stop_token stop = {});

  // On: small writes leave at once instead of being gathered. A new socket has it on.
  void SetNoDelay(bool on);

  // Ends the stream for the peer, whose answer can still be read.
  void FinishWriting();

  // The host is a dotted address.
  const Endpoint& Peer() const { return peer_; }

 private:
  friend class TcpListener;
  struct Connection;

  static Connection Connect(const Endpoint& server, const WaitLimit& limit);
  explicit TcpSocket(Connection connection);

  Endpoint peer_;
};

// Ends both ways of a connection whose descriptor another library holds (libcurl's, say), so that a
// read or a write that it waits in ends at once, as on a connection that the peer closed. The
// descriptor stays open for its holder to close.
void EndConnection(int socket);

class TcpListener {
 public:
  // Port 0 takes a free one. Raises SystemError when the port is taken.
  explicit TcpListener(uint16_t port = 0, Interface where = Interface::kLoopback);

  uint16_t Port() const { return port_; }

  // The next connection; null on time-out or stop.
  std::unique_ptr<TcpSocket> Accept(Deadline deadline, std::stop_token stop = {});

 private:
  Descriptor socket_;
  uint16_t port_;
};

}  // namespace tillon
