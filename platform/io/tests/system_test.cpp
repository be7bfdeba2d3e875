#include "platform/io/system.h"

#include <QFile>
#include <thread>

#include "platform/testing/scheduling.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(SystemThreads, EachThreadHasItsOwnId) {
  const uint32_t own = CurrentThreadId();
  uint32_t other = own;
  std::jthread([&] { other = CurrentThreadId(); }).join();
  EXPECT_NE(other, own);
  EXPECT_EQ(CurrentThreadId(), own);
}

TEST(SystemThreads, AThreadThatWakesOnTimeHasNoSlackAndTheOthersKeepTheirs) {
  const auto slack = [](uint32_t thread) {
    QFile file(u"/proc/%1/timerslack_ns"_s.arg(thread));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
  };
  const long long own = slack(CurrentThreadId());
  long long woken = -1;
  std::jthread([&] {
    WakeOnTime();
    woken = slack(CurrentThreadId());
  }).join();
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(slack(CurrentThreadId()), own);
  EXPECT_GT(own, 1);
}

TEST(SystemThreads, EachPriorityIsHowTheSystemSchedulesTheThreadAndReadsBack) {
  const int process = static_cast<int>(CurrentProcessId());
  const int base = SchedulingOf(process, CurrentProcessId()).nice;
  struct Case {
    ThreadPriority priority;
    int policy;
    int nice;
  } cases[] = {{ThreadPriority::kIdle, kIdlePolicy, 19},
               {ThreadPriority::kLowest, kNormalPolicy, 19},
               {ThreadPriority::kLower, kNormalPolicy, std::min(base + 10, 19)},
               {ThreadPriority::kNormal, kNormalPolicy, base}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.priority));
    std::jthread([&] {
      NameCurrentThread(u"thread priority under test"_s);
      SetThreadPriority(CurrentThreadId(), c.priority);
      const std::vector<ThreadScheduling> named = NamedThreads(process, u"thread priority"_s);
      ASSERT_EQ(named.size(), 1u) << "the name is cut to the system's 15 bytes";
      EXPECT_EQ(named[0].thread, CurrentThreadId());
      EXPECT_EQ(named[0].policy, c.policy);
      EXPECT_EQ(named[0].nice, c.nice);
      EXPECT_EQ(ThreadPriorityOf(CurrentThreadId()), c.priority);
    }).join();
  }
  EXPECT_EQ(ThreadPriorityOf(CurrentThreadId()), ThreadPriority::kNormal) << "the others keep theirs";
}

TEST(SystemDeathTest, DivertedOutputGoesToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto print = [] {
    std::FILE* original = DivertStandardOutput();
    std::fputs("\n", original);
    std::fclose(original);
    std::fputs("stray", stdout);
    std::fflush(stdout);
    std::_Exit(0);
  };
  EXPECT_EXIT(print(), testing::ExitedWithCode(0), "^stray$");
}

}  // namespace
}  // namespace tillon
