/*
 * Does exact money arithmetic on 64-bit counts of ten-thousandths. Operations widen to 128 bits,
 * round at most once in Divide and come back through Narrow, which raises Error when the result
 * does not fit. Text and doubles go through Decimal instead, and rounding a double to a whole
 * number has its own helper.
 */
#include "platform/core/currency.h"

#include <cmath>
#include <ostream>

#include "platform/core/decimal.h"
#include "platform/core/error.h"

namespace tillon {
namespace {

__extension__ using Wide = __int128;

// Must agree with Currency::kScale, which is 10 to this power.
constexpr int kDecimals = 4;
// Keeps ToScaled within 128 bits: 2^63 times 10^18 is about 9.2e36, and the type holds about
// 1.7e38.
constexpr int kMostScaledDecimals = 18;

int64_t Narrow(Wide value) {
  if (value < INT64_MIN || value > INT64_MAX) throw Error(u"Переполнение денежной суммы");
  return static_cast<int64_t>(value);
}

Wide PowerOfTen(int exponent) {
  Wide power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

void CheckDecimals(int decimals, int most) {
  if (decimals < 0 || decimals > most)
    throw Error(u"Invalid number of decimals: " + QString::number(decimals));
}

// The ten-thousandths in one step of 10^-decimals.
Wide Step(int decimals) {
  CheckDecimals(decimals, kDecimals);
  // Two decimals give 100, four give 1.
  return PowerOfTen(kDecimals - decimals);
}

Wide Magnitude(Wide value) { return value < 0 ? -value : value; }

Wide Divide(Wide dividend, Wide divisor, Rounding rounding) {
  if (divisor == 0) throw Error(u"Деление на ноль");
  const Wide quotient = dividend / divisor;
  if (rounding == Rounding::kTruncate) return quotient;
  // Negative below half, zero at a tie, positive above. 25 / 10 leaves 5, so this is 0 and the
  // even quotient 2 stays under kHalfEven; 35 / 10 ties too, but the odd 3 goes on to 4.
  const Wide past_half = 2 * Magnitude(dividend % divisor) - Magnitude(divisor);
  if (past_half < 0 || (past_half == 0 && rounding == Rounding::kHalfEven && quotient % 2 == 0))
    return quotient;
  // The direction comes from the operands, because a quotient of 0 has lost the sign: -2 / 3 must
  // become -1.
  return quotient + ((dividend < 0) == (divisor < 0) ? 1 : -1);
}

double RoundToWhole(double value, Rounding rounding) {
  if (rounding == Rounding::kTruncate) return std::trunc(value);
  const bool tie = std::abs(value - std::trunc(value)) == 0.5;
  // std::round takes ties away from zero. Halving a tie leaves a fraction of .25 or .75, which is
  // no tie: 2.5 becomes 1.25, 1 and then 2, while 3.5 becomes 1.75, 2 and then 4.
  return tie && rounding == Rounding::kHalfEven ? 2 * std::round(value / 2) : std::round(value);
}

}  // namespace

Currency Currency::FromScaled(int64_t count, int decimals) { return FromRaw(Narrow(count * Step(decimals))); }

Currency Currency::FromDouble(double value, Rounding rounding) {
  if (std::isfinite(value)) {
    // Fifteen digits shed the binary noise (19.99 is held as 19.98999...); a huge sum needs them all.
    const int significant = std::abs(value) < 1e11 ? Decimal::kDoubleDigits : 17;
    // An empty result falls through to the same error as an infinity or a NaN.
    if (const auto amount = Decimal::FromDouble(value, significant).ToCurrency(rounding)) return *amount;
  }
  throw ConvertError(u"'" + FloatToStr(value) + u"' is not a valid currency value");
}

std::optional<Currency> Currency::TryParse(QStringView text, QChar point, Rounding rounding) {
  const std::optional<Decimal> number = Decimal::TryParse(text, point);
  return number ? number->ToCurrency(rounding) : std::nullopt;
}

Currency Currency::Parse(QStringView text, QChar point, Rounding rounding) {
  if (const std::optional<Currency> amount = TryParse(text, point, rounding)) return *amount;
  throw ConvertError(u"'"_s + text + u"' is not a valid floating point value");
}

int64_t Currency::ToScaled(int decimals, Rounding rounding) const {
  CheckDecimals(decimals, kMostScaledDecimals);
  // The count must still fit 64 bits: 10 units at 18 decimals would be 10^19, which raises Error.
  return Narrow(Divide(raw_ * PowerOfTen(decimals), kScale, rounding));
}

QString Currency::ToString(QChar point) const { return Decimal::FromCurrency(*this).Plain(point); }

QString Currency::ToFixed(int decimals, QChar point) const {
  return Decimal::FromCurrency(*this).Fixed(decimals, point);
}

Currency Currency::Round(int decimals, Rounding rounding) const {
  // Nothing is finer than four decimals, so there is nothing to round.
  if (decimals >= kDecimals) return *this;
  CheckDecimals(std::abs(decimals), kMostScaledDecimals);
  // Negative decimals round to tens, hundreds and so on. For -2 the step is 10^6 raw, so 1250 is
  // 12.5 steps and becomes 1200 under kHalfEven.
  const Wide step = PowerOfTen(kDecimals - decimals);
  return FromRaw(Narrow(Divide(raw_, step, rounding) * step));
}

Currency Currency::Times(Currency factor, Rounding rounding, int decimals) const {
  return MulDiv(factor, 1, rounding, decimals);
}

Currency Currency::DividedBy(Currency divisor, Rounding rounding, int decimals) const {
  return MulDiv(1, divisor, rounding, decimals);
}

Currency Currency::MulDiv(Currency numerator, Currency denominator, Rounding rounding, int decimals) const {
  // Dividing by the step as well makes this the only rounding. 10 * 1 / 3 to 2 decimals is 100000
  // * 10000 / (30000 * 100), which gives 333 steps, or 3.33. The product of two raw values stays
  // within 2^126.
  const Wide steps = Divide(Wide{raw_} * numerator.raw_, denominator.raw_ * Step(decimals), rounding);
  return FromScaled(Narrow(steps), decimals);
}

// Widened before negating, since the lowest 64-bit value has no positive counterpart. In the
// operators below Narrow raises before the assignment, so a failed one leaves the amount as it
// was.
Currency Currency::operator-() const { return FromRaw(Narrow(-Wide{raw_})); }
Currency& Currency::operator+=(Currency other) { return *this = FromRaw(Narrow(Wide{raw_} + other.raw_)); }
Currency& Currency::operator-=(Currency other) { return *this = FromRaw(Narrow(Wide{raw_} - other.raw_)); }
Currency& Currency::operator*=(int64_t factor) { return *this = FromRaw(Narrow(Wide{raw_} * factor)); }

Currency operator""_cur(const char* digits) {
  // The literal arrives as it is spelled, so digit separators have to go: 1'000.50_cur is read as
  // 1000.50.
  return Currency::Parse(QString::fromLatin1(digits).remove(u'\''), u'.');
}

std::ostream& operator<<(std::ostream& out, Currency value) {
  return out << value.ToString(u'.').toStdString();
}

int64_t RoundToInt(double value, Rounding rounding) {
  const double whole = RoundToWhole(value, rounding);
  // 2^63 itself does not fit, but -2^63 does, hence the uneven bounds. A NaN fails both
  // comparisons and raises the error.
  if (whole >= -0x1p63 && whole < 0x1p63) return static_cast<int64_t>(whole);
  throw ConvertError(u"'" + FloatToStr(value) + u"' is not a valid integer value");
}

}  // namespace tillon
