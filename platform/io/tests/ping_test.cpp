/*
 * Pings the loopback by address and by name, and checks that an unresolvable or empty name gives
 * false instead of an exception.
 */
#include "platform/io/ping.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Ping, HearsTheLoopbackAndNoNameThatDoesNotResolve) {
  EXPECT_TRUE(Ping(u"127.0.0.1", 2s));
  EXPECT_TRUE(Ping(u"localhost", 2s));
  const DateTime start = NowUtc();
  EXPECT_FALSE(Ping(u"no-such-host.invalid", 10s));
  EXPECT_LT(NowUtc() - start, 5s);  // without waiting for the time-out
  EXPECT_FALSE(Ping(u"", 1s));
}

}  // namespace
}  // namespace tillon
