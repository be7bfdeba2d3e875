// Locks and the registry when another process is killed without warning.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A process that repeats `step` until the end of the scope kills it.
class DoomedProcess {
 public:
  // Only the parent leaves this constructor; the child repeats the step here until a signal ends
  // it or a throw leads to _exit.
  explicit DoomedProcess(const std::function<void()>& step) : pid_(fork()) {
    if (pid_ < 0) throw SystemError(u"fork", errno);
    if (pid_ > 0) return;
    // If the test itself dies without running the destructor, SIGALRM ends the child after 120
    // seconds.
    alarm(120);
    try {
      for (;;) step();
    } catch (const std::exception&) {
      _exit(1);
    }
  }
  ~DoomedProcess() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // A child that left by _exit(1) was not ended by a signal, so an error in its step fails the
    // test here.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the process failed by itself";
  }

 private:
  const pid_t pid_;
};

// Both counters grow in one update, so Total stays the sum of Victim and Survivor unless an update
// is torn or lost.
void Count(QStringView writer) {
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Counts", [&](RegistryKey& key) {
    for (const QStringView name : {writer, QStringView(u"Total")})
      key.SetInteger(name, key.Integer(name).value_or(0) + 1);
    key.SetBinary(u"Ballast", QByteArray(20'000, 'x'));
  });
}

int Counted(QStringView name) {
  return ReadRegistry(RegistryRoot::kCurrentUser, u"Counts")
      .value_or(RegistryKey())
      .Integer(name)
      .value_or(0);
}

TEST(Crash, RegistryStaysWholeAndLosesNoUpdate) {
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    const int before = Counted(u"Victim");
    const DoomedProcess victim([] { Count(u"Victim"); });
    // Waits for a fresh update by this round's victim, so the kill falls on a loop already
    // running.
    ASSERT_TRUE(Eventually([&] { return Counted(u"Victim") > before; }));
    Count(u"Survivor");
    std::this_thread::sleep_for(round * 300us);  // varies the point at which the victim dies
  }
  EXPECT_EQ(Counted(u"Survivor"), kRounds);
  EXPECT_EQ(Counted(u"Total"), kRounds + Counted(u"Victim"));
}

TEST(Crash, ReleasesANamedLock) {
  std::optional<DoomedProcess> holder(std::in_place, [] {
    const NamedLockGuard guard(u"till");
    AppendToFile(TestPath("held"), "");
    pause();
  });
  ASSERT_TRUE(Eventually([] { return FileExists(TestPath("held")); }));
  NamedLock lock(u"till");
  EXPECT_FALSE(lock.TryLock());
  // The destructor waits for the child, so the process is gone before the lock is tried again.
  holder.reset();
  EXPECT_TRUE(lock.TryLock());
}

}  // namespace
}  // namespace tillon
