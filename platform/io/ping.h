// One ICMP echo request, as a reachability test of a host.
#pragma once

#include <QString>

#include "platform/core/clock.h"

namespace tillon {

// Whether `host` (a name or a dotted IPv4 address) answered one echo request of 32 data bytes within
// `timeout`. A name that does not resolve answers false at once. The request goes through a datagram
// ICMP socket where the system allows one to the process's group, else through a raw socket.
bool Ping(QStringView host, Milliseconds timeout);

}  // namespace tillon
