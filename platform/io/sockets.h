// The socket calls behind tcp.h and udp.h; for their implementations only.
#pragma once

#include <vector>

#include "platform/io/network.h"

struct sockaddr_in;

namespace tillon {

// A non-blocking socket that no child process inherits.
Descriptor OpenSocket(Transport transport);

void SetSocketSwitch(const Descriptor& socket, int level, int option, bool on);

// Returns the port that the socket got.
uint16_t BindSocket(const Descriptor& socket, uint16_t port, Interface where);

// At least one address. Raises ResolveError, TimeoutError or StoppedError.
std::vector<sockaddr_in> Resolve(const Endpoint& endpoint, const WaitLimit& limit);

Endpoint EndpointOf(const sockaddr_in& address);

}  // namespace tillon
