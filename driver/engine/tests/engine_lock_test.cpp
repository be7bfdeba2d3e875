#include "driver/engine/engine_lock.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// The poll comes back for the lock at once, as its rounds do with no period between them; the
// command that waited meanwhile goes first, every time.
TEST(EngineLockThreads, ACommandThatWaitsGoesBeforeThePollsNextTurn) {
  TEngineLock lock;
  std::atomic<int> served{0};
  std::vector<int> order;  // guarded by the lock
  lock.LockAfterCommands();
  std::jthread commands([&] {
    for (int i = 0; i < 50; ++i) {
      const std::lock_guard command(lock);
      order.push_back(1);
      ++served;
    }
  });
  for (int turn = 0; turn < 50; ++turn) {
    // The turn ends with the command waiting, or with all served.
    ASSERT_TRUE(Eventually([&] { return lock.CommandsWaiting() || served == 50; }));
    lock.unlock();
    lock.LockAfterCommands();
    order.push_back(0);
  }
  lock.unlock();
  commands.join();
  // Each of the poll's turns but the last came after a command that had waited for it.
  for (size_t at = 1; at < order.size(); ++at) {
    if (order[at] == 0 && order[at - 1] == 0) {
      EXPECT_EQ(std::count(order.begin(), order.begin() + static_cast<ptrdiff_t>(at), 1), 50)
          << "two turns of the poll in a row at " << at << " while a command waited";
      break;
    }
  }
}

}  // namespace
}  // namespace tillon::driver
