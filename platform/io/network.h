// What TCP and UDP share. Addresses are IPv4, as those of the devices are.
#pragma once

#include <QString>
#include <cstdint>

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

// A host name that has no address.
class ResolveError : public Error {
 public:
  using Error::Error;
  ~ResolveError() override;
};

}  // namespace tillon
