#pragma once

#include <QString>
#include <chrono>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>

namespace tillon {

struct DateTimeFields {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// A wall-clock moment of the years 1 to 9999, to the millisecond, with no time zone. The default
// is the automation zero, 30.12.1899 00:00; a time of day alone is a moment of that day.
class DateTime {
 public:
  constexpr DateTime() = default;

  // Nothing, or ConvertError, for fields that name no moment.
  static std::optional<DateTime> TryMake(const DateTimeFields& fields);
  static DateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                       int millisecond = 0);
  static DateTime MakeTime(int hour, int minute, int second = 0, int millisecond = 0);

  // The automation form: days since the zero, the fraction being the time of day whatever the
  // sign. Raises ConvertError outside the years 1 to 9999.
  static DateTime FromDays(double days);
  double ToDays() const;

  // Seconds since 01.01.1970 00:00 on the same wall clock: no zone is applied.
  static DateTime FromUnix(int64_t seconds);
  int64_t ToUnix() const;

  // Reads `text` laid out as `pattern`, in which yyyy, yy (20yy), mm, dd, hh, nn, ss and zzz stand
  // for that many digits and anything else for itself: "yyyy-mm-ddThh:nn:ss".
  static std::optional<DateTime> TryParse(QStringView text, QStringView pattern);
  // Reads the regional forms "d.m.y", "h:n[:s]" and both with a blank between them.
  static std::optional<DateTime> TryParseRegional(QStringView text);

  DateTimeFields Fields() const;
  DateTime Date() const;  // midnight of the same day
  DateTime Time() const;  // the same time on the zero day
  // This day at the time of day of `time`.
  DateTime At(DateTime time) const;
  int DayOfWeek() const;  // 1 is Monday

  // Pascal style, blind to case: yyyy yy mm m dd d hh h nn n ss s zzz; "mm" right after an hour
  // is minutes; text in quotes is copied; "/" gives the regional "." and anything else itself.
  QString Format(QStringView pattern) const;
  QString DateText() const;  // "29.02.2024"
  QString TimeText() const;  // "9:05:00"
  // Both with a blank between, the time left out at midnight.
  QString ToString() const;

  DateTime operator+(std::chrono::milliseconds span) const;
  DateTime operator-(std::chrono::milliseconds span) const { return *this + -span; }
  std::chrono::milliseconds operator-(DateTime other) const { return since_zero_ - other.since_zero_; }
  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  std::chrono::milliseconds since_zero_{0};
};

std::ostream& operator<<(std::ostream& out, DateTime value);

}  // namespace tillon
