#include "platform/io/system.h"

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
