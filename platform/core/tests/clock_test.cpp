/*
 * Checks the manual clock, which stands in for the system's while it lives, and the sleeps and
 * deadlines that read whichever clock is in force. The free functions are never handed the clock:
 * constructing a ManualClock redirects them, and its end gives the system's time back. The later
 * tests sleep on a second thread and so poll with Eventually where they depend on its progress.
 */
#include "platform/core/clock.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Clock, ManualTimeMovesOnlyWhenTold) {
  ManualClock clock(DateTime::Make(2024, 2, 28, 23));
  const Deadline deadline = Deadline::After(2h);
  // On the clock's own thread a sleep moves the time itself: 23:00 and 90 minutes make 0:30 on 29
  // February, 2024 being a leap year.
  EXPECT_TRUE(Sleep(90min));
  EXPECT_EQ(Now(), DateTime::Make(2024, 2, 29, 0, 30));
  EXPECT_EQ(NowUtc(), DateTime::Make(2024, 2, 28, 21, 30));
  // Setting the date must not touch the deadline: 90 of its 120 minutes have been slept, so 30
  // remain whatever the calendar says.
  clock.SetNow(DateTime::Make(2030, 1, 1));
  EXPECT_EQ(deadline.Remaining(), 30min);
  EXPECT_FALSE(deadline.Passed());
  clock.Advance(1h);
  EXPECT_TRUE(deadline.Passed());
  EXPECT_EQ(deadline.Remaining(), 0ms);
  // The longest span means no deadline at all; it must not overflow when added to the present
  // ticks.
  EXPECT_TRUE(Deadline::After(Milliseconds::max()).IsNever());
}

TEST(Clock, TheSystemClockComesBack) {
  { const ManualClock clock(DateTime::Make(2000, 1, 1)); }
  const int64_t before = std::time(nullptr);
  const int64_t now = NowUtc().ToUnix();
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::time(nullptr) + 1);
}

TEST(ClockThreads, ABackgroundSleeperWaitsForTheTime) {
  ManualClock clock;
  std::atomic<Milliseconds> woke_at{0ms};
  const std::jthread sleeper([&](std::stop_token stop) {
    if (Sleep(1s, stop)) woke_at = Ticks();
  });
  Milliseconds advanced{0};
  // The sleeper may begin only after some advances, and its second counts from then. So the time
  // is moved until it wakes, and the waking moment is checked as at least 1 s rather than exactly.
  EXPECT_TRUE(Eventually([&] {
    clock.Advance(300ms);
    advanced += 300ms;
    return woke_at.load() > 0ms;
  }));
  EXPECT_GE(woke_at.load(), 1s);
  EXPECT_EQ(Ticks(), advanced);
}

// A sleeper counts as waiting from its Sleep until its time has come, whether or not it has woken
// yet, and no longer once it is stopped.
TEST(ClockThreads, TheClockTellsWhoWaitsForTheTime) {
  ManualClock clock;
  std::atomic<int> woken{0};
  std::jthread sleeper([&](std::stop_token stop) {
    while (Sleep(1s, stop)) ++woken;
  });
  ASSERT_TRUE(Eventually([&] { return clock.Waiting() == 1; }));
  clock.Advance(999ms);
  EXPECT_EQ(clock.Waiting(), 1);
  clock.Advance(1ms);
  // Both conditions are needed: the first pause has ended and the loop has entered the next one.
  ASSERT_TRUE(Eventually([&] { return woken == 1 && clock.Waiting() == 1; })) << "the second pause";
  sleeper.request_stop();
  sleeper.join();
  EXPECT_EQ(clock.Waiting(), 0);
  Sleep(1h);  // the clock's own thread moves the time and is never counted
  EXPECT_EQ(clock.Waiting(), 0);
}

TEST(ClockThreads, AnySleeperMayMoveTheTime) {
  const ManualClock clock({}, ManualClock::Sleepers::kAllMoveTime);
  std::jthread([] { Sleep(1h); }).join();
  EXPECT_EQ(Ticks(), 1h);
}

TEST(ClockThreads, AStopEndsThePauseOnEitherClock) {
  // The pause has no end of its own, so a stop that went unnoticed would hang the join in the
  // thread's destructor.
  const auto sleep_for_ever = [](std::stop_token stop) { EXPECT_FALSE(Sleep(Milliseconds::max(), stop)); };
  { const std::jthread sleeper(sleep_for_ever); }
  const ManualClock clock;
  // Declared after the clock, so it is stopped and joined before the clock goes.
  const std::jthread sleeper(sleep_for_ever);
}

}  // namespace
}  // namespace tillon
