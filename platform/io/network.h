// What TCP and UDP share. Addresses are IPv4, as those of the devices are.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/io/descriptor.h"

namespace tillon {

struct Endpoint {
  QString host;  // a name or a dotted address
  uint16_t port = 0;

  QString ToString() const;  // "host:port"
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Who can reach a bound socket: this machine alone, or the network too.
enum class Interface { kLoopback, kAny };

enum class Transport { kTcp, kUdp };

// A host name that has no address.
class ResolveError : public Error {
 public:
  using Error::Error;
  ~ResolveError() override;
};

// The port that the system's services database gives the service `name` (or one of its aliases)
// over `transport`; nothing when it knows no such service.
std::optional<uint16_t> ServicePort(QStringView name, Transport transport);

}  // namespace tillon
