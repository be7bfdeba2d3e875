#include <atomic>

#include "driver/link/named_locks.h"
#include "driver/link/notify_thread.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(NamedLocksThreads, TheSettingsMutexExcludesOtherThreads) {
  TMutex mine(QString::fromUtf16(kRegistryLockName));
  ASSERT_TRUE(mine.Opened());
  ASSERT_TRUE(mine.Lock(TMutex::kInfinite));
  ASSERT_TRUE(mine.Lock(0));  // taken again by its owner
  std::atomic<int> other_got{-1};
  std::thread([&] {
    TMutex theirs(QString::fromUtf16(kRegistryLockName));
    other_got = theirs.Lock(0) ? 1 : 0;
  }).join();
  EXPECT_EQ(other_got, 0);
  mine.Unlock();
  mine.Unlock();
  std::thread([&] {
    TMutex theirs(QString::fromUtf16(kRegistryLockName));
    other_got = theirs.Lock(0) ? 1 : 0;
    theirs.Unlock();
  }).join();
  EXPECT_EQ(other_got, 1);
}

TEST(NamedLocksThreads, TheDatabaseSemaphoreAdmitsOneAtATime) {
  TSemaphore first, second;
  first.Open(QString::fromUtf16(kReceiptDatabaseLockName));
  second.Open(QString::fromUtf16(kReceiptDatabaseLockName));
  EXPECT_EQ(first.WaitFor(-1), TSemaphore::kAcquired);
  std::atomic<int32_t> waited{-1};
  std::thread([&] { waited = second.WaitFor(0); }).join();
  EXPECT_EQ(waited, TSemaphore::kTimedOut);
  first.Release();
  EXPECT_THAT(RaisedText([&] { first.Release(); }), HasText(u"not taken"_s));
  std::thread([&] {
    waited = second.WaitFor(100);
    second.Release();
  }).join();
  EXPECT_EQ(waited, TSemaphore::kAcquired);
}

TEST(NotifyThreadThreads, RunsItsHandlerThenTheTerminateHandler) {
  std::atomic<int> order{0};
  std::atomic<int> ran{0}, terminated{0};
  {
    auto thread = TNotifyThread::AsyncAwait([&](TNotifyThread&, std::stop_token) { ran = ++order; },
                                            [&](TNotifyThread&) { terminated = ++order; });
    thread->WaitFor();
  }
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(terminated, 2);

  // Destroying a thread whose handler waits for its token ends it.
  std::atomic<bool> stopped{false};
  {
    TNotifyThread thread([&](TNotifyThread&, std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::yield();
      stopped = true;
    });
    thread.Start();
  }
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace tillon::driver
