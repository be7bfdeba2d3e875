#include "platform/storage/locks.h"

#include <future>

#include "platform/testing/testing.h"

namespace tillon {
namespace {

bool FreeForOtherThreads(QStringView name) {
  return std::async(std::launch::async, [&] { return NamedLock(name).TryLock(); }).get();
}

TEST(FileLock, GivesUpAfterTheTimeout) {
  ManualClock clock;
  FileLock first(TestPath("lock"));
  FileLock second(TestPath("lock"));
  first.Lock();
  const Milliseconds start = Ticks();
  EXPECT_FALSE(second.TryLock(3s));
  EXPECT_EQ(Ticks() - start, 3s);
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
}

// A holder that removes its file on the way out leaves none behind; a taker that had opened the
// removed file takes the lock on the file made afresh, so that it and a later taker still exclude
// each other, whether they wait or try.
TEST(FileLock, ARemovedFileStillExcludes) {
  const QString path = TestPath("link.lock");
  for (const bool waits : {false, true}) {
    SCOPED_TRACE(waits ? "Lock" : "TryLock");
    auto holder = std::make_unique<FileLock>(path);
    holder->Lock();
    FileLock early(path);
    holder->UnlockAndRemove();
    EXPECT_FALSE(QFileInfo::exists(path));
    if (waits) {
      early.Lock();
    } else {
      ASSERT_TRUE(early.TryLock());
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(FileLock(path).TryLock());
    early.UnlockAndRemove();
  }
}

TEST(NamedLockThreads, IsRecursiveForItsOwnerOnly) {
  constexpr QStringView kName = u"Global\\../касса";
  NamedLock lock(kName);
  lock.Lock();
  EXPECT_TRUE(NamedLock(kName).TryLock());
  std::jthread([&] { lock.Unlock(); }).join();
  EXPECT_FALSE(FreeForOtherThreads(kName));
  EXPECT_TRUE(FreeForOtherThreads(QString(300, u'я')));
  lock.Unlock();
  EXPECT_TRUE(FreeForOtherThreads(kName));
}

TEST(NamedLockThreads, AdmitsOneThreadAtATime) {
  int count = 0;
  const auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      const NamedLockGuard guard(u"count");
      const int seen = count;
      std::this_thread::yield();
      count = seen + 1;
    }
  };
  { const std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)}; }
  EXPECT_EQ(count, 600);
}

}  // namespace
}  // namespace tillon
