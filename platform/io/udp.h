#pragma once

#include <QByteArray>
#include <optional>

#include "platform/io/network.h"

namespace tillon {

struct Datagram {
  QByteArray bytes;
  Endpoint sender;  // the host is a dotted address
};

// Any thread may send or receive at any time.
class UdpSocket {
 public:
  // Port 0 takes a free one. Broadcasts are heard only with kAny. Raises SystemError when the port
  // is taken.
  explicit UdpSocket(uint16_t port = 0, Interface where = Interface::kAny);

  uint16_t Port() const { return port_; }

  // The host may be a network's broadcast address. Raises ResolveError, TimeoutError,
  // StoppedError or SystemError.
  void SendTo(const Endpoint& receiver, QByteArrayView bytes, Deadline deadline = Deadline::Never(),
              std::stop_token stop = {});

  // The next datagram, whole; nothing on time-out or stop.
  std::optional<Datagram> Receive(Deadline deadline, std::stop_token stop = {});

 private:
  Descriptor socket_;
  uint16_t port_;
};

}  // namespace tillon
