/*
 * Checks IsDue, which decides from a task's kind, pass, schedule and last run date whether it runs
 * at a given moment, and TaskKindName, which turns a kind into text. The moment is an argument, so
 * the results do not depend on the system clock. Task builds a runnable baseline, and the cases
 * then change single fields of it.
 */
#include <gtest/gtest.h>

#include "launcher/maintenance.h"
#include "launcher/settings.h"
#include "platform/core/text.h"

namespace tillon::posgate {
namespace {

// Only the date of `last` is stored: a run at 10:00 and one at midnight give the same task.
// Without `last` the fields keep their defaults, which the cases use as "never run". `phase` is
// the pass the task asks for, compared later with the pass that is being made.
RegTask Task(int shedule, std::optional<DateTime> last = {}, int phase = 0) {
  RegTask task;
  task.opertype = 4;
  task.runtype = phase;
  task.shedule = shedule;
  if (last) {
    const DateTimeFields fields = last->Fields();
    task.last_year = fields.year;
    task.last_month = fields.month;
    task.last_day = fields.day;
  }
  return task;
}

DateTime Day(int year, int month, int day, int hour = 0) { return DateTime::Make(year, month, day, hour); }

TEST(MaintenanceSchedule, WhenASlotIsDue) {
  // 2024-03-18 is a Monday.
  RegTask weekly = Task(2, Day(2024, 3, 18));
  weekly.weekday = 1;
  RegTask monthly = Task(3, Day(2024, 2, 12));
  monthly.monthday = 10;
  // March has a 31st, so after a run on 29 February the next slot is 31 March: 5 March is too
  // early.
  RegTask day31 = Task(3, Day(2024, 2, 29));
  day31.monthday = 31;
  // No month has a day 40, so a search for the next slot must give up and report not due.
  RegTask day40 = Task(3, Day(2024, 2, 29));
  day40.monthday = 40;
  // 30 February cannot be a real run, so the daily schedule treats it as no run at all.
  RegTask invalid = Task(1);
  invalid.last_year = 2024, invalid.last_month = 2, invalid.last_day = 30;

  struct Case {
    const char* name;
    RegTask task;
    int phase;
    DateTime now;
    bool due;
  };
  const std::vector<Case> cases = {
      {"every start", Task(0, Day(2024, 3, 18)), 0, Day(2024, 3, 18, 14), true},
      {"daily, ran today at 10:00", Task(1, Day(2024, 3, 18, 10)), 0, Day(2024, 3, 18, 14), false},
      {"daily, the next day", Task(1, Day(2024, 3, 18, 10)), 0, Day(2024, 3, 19, 8), true},
      {"daily, never", Task(1), 0, Day(2024, 3, 19), true},
      {"daily, no valid last date", invalid, 0, Day(2024, 3, 19), true},
      {"weekly, again that Monday", weekly, 0, Day(2024, 3, 18, 20), false},
      {"weekly, Tuesday", weekly, 0, Day(2024, 3, 19), false},
      {"weekly, Wednesday of the next week", weekly, 0, Day(2024, 3, 27), true},
      {"weekly, never", Task(2), 0, Day(2024, 3, 21), true},
      {"monthly, before the day", monthly, 0, Day(2024, 3, 9), false},
      {"monthly, on the day", monthly, 0, Day(2024, 3, 10), true},
      {"monthly, after the day", monthly, 0, Day(2024, 3, 14), true},
      {"monthly 31 after February's last day", day31, 0, Day(2024, 3, 5), false},
      {"monthly 31 on the 31st", day31, 0, Day(2024, 3, 31), true},
      {"monthly 40 ends its search", day40, 0, Day(2024, 3, 5), false},
      {"after the end, in the pass before start", Task(0, {}, 1), 0, Day(2024, 3, 18), false},
      {"after the end, in its pass", Task(0, {}, 1), 1, Day(2024, 3, 18), true},
      {"never, before start", Task(0, {}, 2), 0, Day(2024, 3, 18), false},
      {"never, after the end", Task(0, {}, 2), 1, Day(2024, 3, 18), false},
      {"unknown schedule", Task(7), 0, Day(2024, 3, 18), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDue(c.task, c.phase, c.now), c.due) << c.name;

  // Schedule 0 is due at every start, so here the kind alone makes the answer false.
  RegTask none = Task(0);
  none.opertype = 0;
  EXPECT_FALSE(IsDue(none, 0, Day(2024, 3, 18)));
  none.opertype = 10;
  EXPECT_FALSE(IsDue(none, 0, Day(2024, 3, 18)));
}

// Kind 8 has no name though 9 has one, so an empty name does not mark the end of the kinds.
TEST(MaintenanceSchedule, KindNames) {
  EXPECT_EQ(TaskKindName(6), u"Паковка журнала");
  EXPECT_EQ(TaskKindName(9), u"Тестирование и исправление");
  EXPECT_TRUE(TaskKindName(8).isEmpty());
  EXPECT_TRUE(TaskKindName(11).isEmpty());
}

}  // namespace
}  // namespace tillon::posgate
