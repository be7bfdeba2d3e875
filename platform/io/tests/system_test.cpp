#include "platform/io/system.h"

#include <QFile>
#include <thread>

#include "platform/io/process.h"
#include "platform/io/record_output.h"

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
    // A thread joined may stay listed a moment, until the system has taken it away.
    ASSERT_TRUE(Eventually([&] { return NamedThreads(process, u"thread priority"_s).empty(); }));
  }
  EXPECT_EQ(ThreadPriorityOf(CurrentThreadId()), ThreadPriority::kNormal) << "the others keep theirs";
}

// A thread lowered and then raised again by a program without the right to raise priorities, as a
// till's account is: 0 when each raise fails and leaves the thread where it was.
TILLON_TEST_CHILD(PriorityRaisedWithoutTheRight) {
  int answer = 0;
  std::jthread([&] {
    const auto refused = [](ThreadPriority priority) {
      try {
        SetThreadPriority(CurrentThreadId(), priority);
      } catch (const SystemError&) {
        return true;
      }
      return false;
    };
    SetThreadPriority(CurrentThreadId(), ThreadPriority::kLowest);
    if (!refused(ThreadPriority::kNormal) || ThreadPriorityOf(CurrentThreadId()) != ThreadPriority::kLowest) {
      answer = 1;
    }
    SetThreadPriority(CurrentThreadId(), ThreadPriority::kIdle);
    if (!refused(ThreadPriority::kLower) || ThreadPriorityOf(CurrentThreadId()) != ThreadPriority::kIdle) {
      answer = 2;
    }
  }).join();
  return answer;
}

TEST(SystemThreads, ARaiseThatTheSystemRefusesFailsAndLeavesThePriority) {
  // The right is the capability numbered 23 among those in force.
  QFile status(u"/proc/self/status"_s);
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  const QByteArray text = status.readAll();
  const qsizetype at = text.indexOf("CapEff:\t") + 8;
  const bool privileged = (text.mid(at, 16).toULongLong(nullptr, 16) >> 23) & 1;
  const QStringList child = ChildArguments("PriorityRaisedWithoutTheRight");
  const ProcessResult result =
      privileged ? RunProcess(u"setpriv"_s, QStringList{u"--bounding-set=-sys_nice"_s, ProgramPath()} + child)
                 : RunProcess(ProgramPath(), child);
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

TEST(SystemDeathTest, DivertedOutputGoesToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto print = [] {
    RecordOutput original = RecordOutput::DivertStandardOutput();
    original.Write("\n");
    original.Close();
    std::fputs("stray", stdout);
    std::fflush(stdout);
    std::_Exit(0);
  };
  EXPECT_EXIT(print(), testing::ExitedWithCode(0), "^stray$");
}

}  // namespace
}  // namespace tillon
