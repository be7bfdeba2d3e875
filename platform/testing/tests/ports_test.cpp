#include <list>

#include "platform/io/tcp.h"
#include "platform/io/udp.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// The ports that follow the one given are held by receivers, as another process's may be: the port
// given next is one that both a listener and a receiver can take.
TEST(PortForALaterListener, PassesOverAPortThatAReceiverHolds) {
  const uint16_t first = PortForALaterListener();
  std::list<UdpSocket> held;
  for (int step = 1; step <= 20; ++step) {
    try {
      held.emplace_back(static_cast<uint16_t>(first + step), Interface::kLoopback);
    } catch (const std::exception&) {
    }
  }
  const uint16_t port = PortForALaterListener();
  EXPECT_NO_THROW(UdpSocket(port, Interface::kLoopback)) << port;
  EXPECT_NO_THROW(TcpListener{port}) << port;
}

}  // namespace
}  // namespace tillon
