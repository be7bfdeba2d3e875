/*
 * Checks moments between the first day of year 1 and the last of year 9999 as they pass to and
 * from Automation day counts, Unix seconds, patterns and regional text. Where both directions
 * exist, the same table is often run through each, so a text or number must survive the round
 * trip.
 */
#include "platform/core/date_time.h"

#include <cmath>

#include "platform/testing/testing.h"

namespace tillon {
namespace {

using namespace std::chrono_literals;

TEST(DateTime, AutomationDaysGoThereAndBack) {
  // The whole part counts days from 30.12.1899, and the fraction is the time of that day, running
  // forward even below zero: -1.25 is 29 December plus a quarter of a day, 6:00.
  for (const auto& [days, text] : {std::pair{0.0, u"30.12.1899"},
                                   {45351.375, u"29.02.2024 9:00:00"},
                                   {-1.25, u"29.12.1899 6:00:00"},
                                   {-693593.5, u"01.01.0001 12:00:00"},
                                   {2958465, u"31.12.9999"}}) {
    EXPECT_EQ(DateTime::FromDays(days).ToString(), text);
    EXPECT_EQ(DateTime::TryParseRegional(text).value().ToDays(), days);
  }
  EXPECT_EQ(DateTime::FromDays(-0.5), DateTime::MakeTime(12, 0));
  // The fraction rounds up to a full 24 hours, which has to carry into the next day: from 29
  // December to midnight of the 30th.
  EXPECT_EQ(DateTime::FromDays(-1.9999999999), DateTime());
}

TEST(DateTime, RefusesWhatIsNoMoment) {
  // The first two lie one day outside the range at either end.
  for (const double days : {-693594.0, 2958466.0, 1e300, std::nan("")})
    EXPECT_THROW(DateTime::FromDays(days), ConvertError);
  EXPECT_THROW(DateTime::Make(1900, 2, 29), ConvertError);
  EXPECT_THROW(DateTime::MakeTime(24, 0), ConvertError);
  EXPECT_THROW(DateTime::FromUnix(INT64_MAX), ConvertError);
  EXPECT_THROW(DateTime::Make(1, 1, 1) - 1ms, ConvertError);
}

TEST(DateTime, KnowsUnixTimeAndWeekdays) {
  EXPECT_EQ(DateTime::FromUnix(1709211900), DateTime::Make(2024, 2, 29, 13, 5));
  // Half a second before the epoch goes down to -1; cutting toward zero would give 0.
  EXPECT_EQ(DateTime::Make(1969, 12, 31, 23, 59, 59, 500).ToUnix(), -1);
  EXPECT_EQ(DateTime::Make(1, 1, 1, 5).DayOfWeek(), 1);
  EXPECT_EQ(DateTime::Make(2024, 3, 17).DayOfWeek(), 7);
}

TEST(DateTime, Formats) {
  // After hours "mm" means minutes, 05 in the first row. In "hhnn mm" the minutes have already
  // been given by "nn", so it is the month, 02.
  for (const auto& [pattern, text] : {std::pair{u"YYYY-MM-DDThh:mm:ss.zzz", u"2024-02-03T04:05:06.007"},
                                      {u"d/m/yy h:n:s", u"3.2.24 4:5:6"},
                                      {u"hhnn mm", u"0405 02"},
                                      {u"'day' dd \"h\"", u"day 03 h"}}) {
    EXPECT_EQ(DateTime::Make(2024, 2, 3, 4, 5, 6, 7).Format(pattern), text);
  }
}

TEST(DateTime, Parses) {
  EXPECT_EQ(DateTime::TryParse(u"240229T1305", u"yymmddThhnn"), DateTime::Make(2024, 2, 29, 13, 5));
  // In turn: a day that 2023 lacks, a month of one digit, other separators, a digit left over, and
  // nothing.
  for (const QStringView bad : {u"23-02-29", u"24-2-29", u"24.02.29", u"24-02-290", u""}) {
    EXPECT_FALSE(DateTime::TryParse(bad, u"yy-mm-dd")) << bad.toString();
  }
  EXPECT_EQ(DateTime::TryParseRegional(u"1.2.24 9:05"), DateTime::Make(2024, 2, 1, 9, 5));
  // A time without a date is a moment on the zero day, the same as MakeTime gives.
  EXPECT_EQ(DateTime::TryParseRegional(u"9:05:07"), DateTime::MakeTime(9, 5, 7));
  for (const QStringView bad : {u"", u"1.2", u"1.13.2024", u"9:", u"1.2.2024 9", u"9:05x"}) {
    EXPECT_FALSE(DateTime::TryParseRegional(bad)) << bad.toString();
  }
}

}  // namespace
}  // namespace tillon
