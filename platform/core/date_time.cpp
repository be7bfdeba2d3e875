/*
 * Converts wall-clock moments to and from text, day numbers and Unix seconds, all through one
 * signed count of milliseconds from 30.12.1899. The parsers fill a DateTimeFields, whose defaults
 * are midnight of that day, and TryMake decides whether the fields name a moment. Each new count
 * is made by operator+, which raises outside the years 1 to 9999, so the other methods rely on
 * that range. Date() and Time() split the count by flooring; Fields(), and through it Format(),
 * builds on that split.
 */
#include "platform/core/date_time.h"

#include <cmath>
#include <ostream>

#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon {
namespace {

namespace chrono = std::chrono;
using chrono::days;
using chrono::milliseconds;

constexpr chrono::sys_days kZeroDay = chrono::year(1899) / 12 / 30;
constexpr days kFirstDay = chrono::sys_days(chrono::year(1) / 1 / 1) - kZeroDay;
// The first day past the range: checks against it use `<`, so 31.12.9999 23:59:59.999 still
// passes.
constexpr days kEndDay = chrono::sys_days(chrono::year(10000) / 1 / 1) - kZeroDay;
constexpr chrono::seconds kUnixEpoch = chrono::sys_days() - kZeroDay;
constexpr double kDayMilliseconds = milliseconds(days(1)).count();
constexpr int kShortYearBase = 2000;

[[noreturn]] void RaiseOutOfRange() {
  throw ConvertError(u"Неверный формат даты: год вне пределов от 1 до 9999");
}

bool Within(int value, int least, int most) { return value >= least && value <= most; }

// Takes `least` to `most` digits off the front of `text`.
bool TakeNumber(QStringView& text, int least, int most, int& value) {
  // `text` is shortened even when too few digits are found, so callers give up on false. The
  // callers ask for at most 4 digits, which keeps `value` far from overflow.
  int count = 0;
  for (value = 0; count < most && count < text.size() && Within(text[count].unicode(), u'0', u'9'); ++count) {
    value = value * 10 + (text[count].unicode() - u'0');
  }
  text = text.sliced(count);
  return count >= least;
}

bool TakeMark(QStringView& text, QChar mark) {
  const bool found = text.startsWith(mark);
  if (found) text = text.sliced(1);
  return found;
}

bool TakeRegionalDate(QStringView& text, DateTimeFields& fields) {
  if (!TakeNumber(text, 1, 2, fields.day) || !TakeMark(text, u'.')) return false;
  if (!TakeNumber(text, 1, 2, fields.month) || !TakeMark(text, u'.')) return false;
  const qsizetype size_before = text.size();
  if (!TakeNumber(text, 1, 4, fields.year)) return false;
  // The number of digits decides, not the value: "5.3.24" gives 2024, but "5.3.024" gives the year
  // 24.
  if (size_before - text.size() <= 2) fields.year += kShortYearBase;
  return true;
}

bool TakeRegionalTime(QStringView& text, DateTimeFields& fields) {
  return TakeNumber(text, 1, 2, fields.hour) && TakeMark(text, u':') &&
         TakeNumber(text, 1, 2, fields.minute) &&
         (!TakeMark(text, u':') || TakeNumber(text, 1, 2, fields.second));
}

struct Placeholder {
  QStringView letters;
  int DateTimeFields::*field;
  int base = 0;
};

// Searched in order, so yyyy must stand before yy, or a four-digit year would be read as two short
// ones.
constexpr Placeholder kPlaceholders[] = {
    {u"yyyy", &DateTimeFields::year}, {u"yy", &DateTimeFields::year, kShortYearBase},
    {u"mm", &DateTimeFields::month},  {u"dd", &DateTimeFields::day},
    {u"hh", &DateTimeFields::hour},   {u"nn", &DateTimeFields::minute},
    {u"ss", &DateTimeFields::second}, {u"zzz", &DateTimeFields::millisecond},
};

const Placeholder* LeadingPlaceholder(QStringView pattern) {
  for (const Placeholder& placeholder : kPlaceholders) {
    if (pattern.startsWith(placeholder.letters)) return &placeholder;
  }
  return nullptr;
}

// Recurses for the higher digits first and goes on while digits are still owed: 7 with
// `least_digits` 3 appends 0, 0, 7. `value` must not be negative.
void AppendNumber(QString& text, int value, qsizetype least_digits) {
  if (value >= 10 || least_digits > 1) AppendNumber(text, value / 10, least_digits - 1);
  text += QChar(u'0' + value % 10);
}

char16_t AsciiLower(QChar character) {
  const char16_t unit = character.unicode();
  return Within(unit, u'A', u'Z') ? unit + 0x20 : unit;
}

// Appends the field that `count` of `letter` stand for. False when the letter names none.
bool AppendField(QString& text, const DateTimeFields& fields, char16_t letter, qsizetype count) {
  const auto append = [&](int value, qsizetype widest) {
    // One letter gives the bare number, any longer run the full width: for 9, "d" gives "9", "dd"
    // and "ddd" give "09".
    AppendNumber(text, value, count > 1 ? widest : 1);
    return true;
  };
  switch (letter) {
    case u'y':
      AppendNumber(text, count > 2 ? fields.year : fields.year % 100, count > 2 ? 4 : 2);
      return true;
    case u'm': return append(fields.month, 2);
    case u'd': return append(fields.day, 2);
    case u'h': return append(fields.hour, 2);
    case u'n': return append(fields.minute, 2);
    case u's': return append(fields.second, 2);
    case u'z': return append(fields.millisecond, 3);
    default: return false;
  }
}

// Appends the quoted text with which `pattern` starts, and returns what follows it.
QStringView AppendQuoted(QString& text, QStringView pattern) {
  // Only the kind of quote that opened the text closes it, so the other kind can stand inside.
  // With no closing quote the whole remainder is copied.
  const qsizetype close = pattern.indexOf(pattern[0], 1);
  text += pattern.mid(1, close < 0 ? -1 : close - 1);
  return close < 0 ? QStringView() : pattern.sliced(close + 1);
}

}  // namespace

std::optional<DateTime> DateTime::TryMake(const DateTimeFields& fields) {
  // Ranges come first because chrono::month and chrono::day hold only small values, and a larger
  // int could turn into a valid one. ok() below then catches days such as 29.02.2023.
  if (!Within(fields.year, 1, 9999) || !Within(fields.month, 1, 12) || !Within(fields.day, 1, 31) ||
      !Within(fields.hour, 0, 23) || !Within(fields.minute, 0, 59) || !Within(fields.second, 0, 59) ||
      !Within(fields.millisecond, 0, 999)) {
    return std::nullopt;
  }
  const chrono::year_month_day date = chrono::year(fields.year) / fields.month / fields.day;
  if (!date.ok()) return std::nullopt;
  return DateTime() +
         (chrono::sys_days(date) - kZeroDay + chrono::hours(fields.hour) + chrono::minutes(fields.minute) +
          chrono::seconds(fields.second) + milliseconds(fields.millisecond));
}

DateTime DateTime::Make(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const std::optional<DateTime> date = TryMake({year, month, day});
  if (!date) throw ConvertError(u"Неверный формат даты");
  return date->At(MakeTime(hour, minute, second, millisecond));
}

DateTime DateTime::MakeTime(int hour, int minute, int second, int millisecond) {
  const auto time = TryMake({.hour = hour, .minute = minute, .second = second, .millisecond = millisecond});
  if (!time) throw ConvertError(u"Неверный формат времени");
  return *time;
}

// Splits toward zero and counts the fraction forward from midnight: -1.25 is day -1 at 06:00, not
// day -2 at 18:00. A fraction that rounds up to a full day moves to the next midnight.
DateTime DateTime::FromDays(double days) {
  double whole = 0;
  const double fraction = std::abs(std::modf(days, &whole));
  // Negated so that NaN, which fails both comparisons, raises too. Must precede the cast, as a
  // double beyond the range of int has no defined conversion.
  if (!(whole >= kFirstDay.count() && whole < kEndDay.count())) RaiseOutOfRange();
  return DateTime() + chrono::days(static_cast<int>(whole)) +
         milliseconds(std::llround(fraction * kDayMilliseconds));
}

double DateTime::ToDays() const {
  const auto whole = static_cast<double>(chrono::floor<days>(since_zero_).count());
  const double fraction = static_cast<double>(Time().since_zero_.count()) / kDayMilliseconds;
  // Mirrors FromDays: 06:00 on day -1 gives -1.25, not -0.75.
  return whole < 0 ? whole - fraction : whole + fraction;
}

DateTime DateTime::FromUnix(int64_t seconds) {
  const chrono::seconds since_epoch(seconds);
  // Compared in seconds, before the conversion to milliseconds could overflow.
  if (since_epoch < kFirstDay - kUnixEpoch || since_epoch >= kEndDay - kUnixEpoch) RaiseOutOfRange();
  return DateTime() + (kUnixEpoch + since_epoch);
}

int64_t DateTime::ToUnix() const {
  return (chrono::floor<chrono::seconds>(since_zero_) - kUnixEpoch).count();
}

// Walks both texts together. Digits are taken at exact width, so "yyyymmdd" reads "20240229", and
// leftover text fails. Fields that the pattern lacks keep their defaults: "hh:nn" gives a time on
// the zero day. Unlike in Format, "mm" is always the month and placeholders must be lower case.
std::optional<DateTime> DateTime::TryParse(QStringView text, QStringView pattern) {
  DateTimeFields fields;
  while (!pattern.isEmpty()) {
    if (const Placeholder* placeholder = LeadingPlaceholder(pattern)) {
      const auto digits = static_cast<int>(placeholder->letters.size());
      int value = 0;
      if (!TakeNumber(text, digits, digits, value)) return std::nullopt;
      fields.*placeholder->field = placeholder->base + value;
      pattern = pattern.sliced(digits);
    } else {
      if (!TakeMark(text, pattern[0])) return std::nullopt;
      pattern = pattern.sliced(1);
    }
  }
  return text.isEmpty() ? TryMake(fields) : std::nullopt;
}

std::optional<DateTime> DateTime::TryParseRegional(QStringView text) {
  DateTimeFields fields;
  text = text.trimmed();
  if (text.contains(u'.')) {
    if (!TakeRegionalDate(text, fields)) return std::nullopt;
    if (text.isEmpty()) return TryMake(fields);
    if (!TakeMark(text, u' ')) return std::nullopt;
    text = text.trimmed();
  }
  return TakeRegionalTime(text, fields) && text.isEmpty() ? TryMake(fields) : std::nullopt;
}

DateTimeFields DateTime::Fields() const {
  // Flooring keeps moments before the zero right: 1 ms before it is 29.12.1899 23:59:59.999, where
  // truncation would give the 30th.
  const chrono::year_month_day date(kZeroDay + chrono::floor<days>(since_zero_));
  const auto time = static_cast<int>(Time().since_zero_.count());
  return {.year = static_cast<int>(date.year()),
          .month = static_cast<int>(static_cast<unsigned>(date.month())),
          .day = static_cast<int>(static_cast<unsigned>(date.day())),
          .hour = time / 3'600'000,
          .minute = time / 60'000 % 60,
          .second = time / 1000 % 60,
          .millisecond = time % 1000};
}

DateTime DateTime::Date() const { return DateTime() + chrono::floor<days>(since_zero_); }
DateTime DateTime::Time() const { return DateTime() + (*this - Date()); }
DateTime DateTime::At(DateTime time) const { return Date() + time.Time().since_zero_; }

int DateTime::DayOfWeek() const {
  return static_cast<int>(chrono::weekday(kZeroDay + chrono::floor<days>(since_zero_)).iso_encoding());
}

QString DateTime::Format(QStringView pattern) const {
  const DateTimeFields fields = Fields();
  QString text;
  text.reserve(pattern.size());
  // True while the last field written was an hour. Literals and quoted text leave it alone, so in
  // "hh:mm dd.mm" the first mm is minutes; writing the minutes clears it, and the last mm is the
  // month.
  bool after_hour = false;
  while (!pattern.isEmpty()) {
    const char16_t letter = AsciiLower(pattern[0]);
    if (letter == u'"' || letter == u'\'') {
      pattern = AppendQuoted(text, pattern);
      continue;
    }
    qsizetype count = 1;
    while (count < pattern.size() && AsciiLower(pattern[count]) == letter) ++count;
    if (AppendField(text, fields, letter == u'm' && after_hour ? u'n' : letter, count)) {
      after_hour = letter == u'h';
    } else {
      text += letter == u'/' ? QChar(u'.') : pattern[0];
      // Only the first character of the run was copied, so the others go round again, each keeping
      // its own case.
      count = 1;
    }
    pattern = pattern.sliced(count);
  }
  return text;
}

QString DateTime::DateText() const { return Format(u"dd.mm.yyyy"); }
QString DateTime::TimeText() const { return Format(u"h:nn:ss"); }
// Midnight is tested to the millisecond: 1 ms past it already shows "0:00:00".
QString DateTime::ToString() const { return *this == Date() ? DateText() : DateText() + u" " + TimeText(); }

DateTime DateTime::operator+(milliseconds span) const {
  // Compares the span with the room left on either side instead of adding first, so a huge span
  // raises rather than overflows.
  if (span < kFirstDay - since_zero_ || span >= kEndDay - since_zero_) RaiseOutOfRange();
  DateTime moved = *this;
  moved.since_zero_ += span;
  return moved;
}

std::ostream& operator<<(std::ostream& out, DateTime value) {
  return out << value.Format(u"yyyy-mm-dd hh:nn:ss.zzz").toStdString();
}

}  // namespace tillon
