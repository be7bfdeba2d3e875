#include "platform/io/system.h"

#include <QFile>
#include <thread>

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
