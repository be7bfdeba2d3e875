/*
 * Reads doubles, currency amounts and text into a sign, a string of decimal digits and a power of
 * ten, then rounds and prints from those digits. The constructor normalizes each value, and the
 * rounding and layout code depends on that form. Output methods first call Rounded(), then read
 * through DigitAt(), which supplies zeros beyond either end of the digits.
 */
#include "platform/core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tillon {
namespace {

constexpr int kCurrencyDecimals = 4;

bool Take(QStringView& text, QChar wanted) {
  if (!text.startsWith(wanted)) return false;
  text = text.sliced(1);
  return true;
}

// True for a minus.
bool TakeSign(QStringView& text) { return !Take(text, u'+') && Take(text, u'-'); }

std::string TakeDigits(QStringView& text) {
  std::string digits;
  for (; !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9'; text = text.sliced(1)) {
    digits += text[0].toLatin1();
  }
  return digits;
}

std::optional<qsizetype> TakeExponent(QStringView& text) {
  constexpr qsizetype kBeyondAnyNumber = 100'000'000;
  if (!Take(text, u'E') && !Take(text, u'e')) return 0;
  const bool negative = TakeSign(text);
  const std::string digits = TakeDigits(text);
  if (digits.empty()) return std::nullopt;
  qsizetype exponent = 0;
  // Capped at each step, so an exponent of any length cannot overflow; the cap still lies far
  // outside what a double or Currency holds.
  for (const char digit : digits) exponent = std::min(exponent * 10 + (digit - '0'), kBeyondAnyNumber);
  return negative ? -exponent : exponent;
}

}  // namespace

Decimal::Decimal(bool negative, std::string digits, qsizetype exponent)
    : negative_(negative), digits_(std::move(digits)), exponent_(exponent) {
  // Trailing zeros go without a change of value, while each leading zero lowers the exponent:
  // "00120" with exponent 3 becomes "12" with exponent 1, both 1.2. Zero ends as no digits, no
  // sign and exponent 0.
  digits_.erase(digits_.find_last_not_of('0') + 1);
  if (digits_.empty()) {
    negative_ = false;
    exponent_ = 0;
    return;
  }
  const size_t leading_zeros = digits_.find_first_not_of('0');
  digits_.erase(0, leading_zeros);
  exponent_ -= static_cast<qsizetype>(leading_zeros);
}

// Rounding to 15 digits drops binary noise, so 1.005, held as slightly less, becomes exactly
// "1005" and Fixed(2) gives 1.01. Infinity and NaN have no exponent mark to find, hence the demand
// for a finite value.
Decimal Decimal::FromDouble(double value, int significant) {
  char text[32];
  char* end =
      std::to_chars(text, std::end(text), std::abs(value), std::chars_format::scientific, significant - 1)
          .ptr;
  char* mark = std::find(text, end, 'e');
  int exponent = 0;
  // from_chars accepts a minus but no plus, so the plus is skipped.
  std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent);
  return {value < 0, std::string(text, std::remove(text, mark, '.')), exponent + 1};
}

Decimal Decimal::FromCurrency(Currency value) {
  const auto bits = static_cast<uint64_t>(value.Raw());
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const std::string digits = std::to_string(value < 0 ? 0 - bits : bits);
  return {value < 0, digits, std::ssize(digits) - kCurrencyDecimals};
}

std::optional<Decimal> Decimal::TryParse(QStringView text, QChar point) {
  while (text.startsWith(u' ')) text = text.sliced(1);
  while (text.endsWith(u' ')) text.chop(1);
  const bool negative = TakeSign(text);
  std::string digits = TakeDigits(text);
  const qsizetype whole_digits = std::ssize(digits);
  if (Take(text, point)) digits += TakeDigits(text);
  const std::optional<qsizetype> exponent = TakeExponent(text);
  if (digits.empty() || !exponent || !text.isEmpty()) return std::nullopt;
  return Decimal(negative, std::move(digits), whole_digits + *exponent);
}

std::optional<double> Decimal::ToDouble() const {
  // The added "0" keeps the text valid when there are no digits. On a range error from_chars
  // leaves `value` at 0.
  const std::string text = "0." + digits_ + "0e" + std::to_string(exponent_);
  double value = 0;
  const bool fits = std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
  if (!fits && exponent_ > 0) return std::nullopt;  // what is too small to hold is zero
  return negative_ ? -value : value;
}

std::optional<Currency> Decimal::ToCurrency(Rounding rounding) const {
  const Decimal rounded = Rounded(exponent_ + kCurrencyDecimals, rounding);
  int64_t raw = 0;
  for (qsizetype i = 0; i < rounded.exponent_ + kCurrencyDecimals; ++i) {
    const int digit = rounded.DigitAt(i) - '0';
    // Builds a negative amount downward from zero, so the lowest int64_t is reached without
    // overflow. 12.5 has exponent 2, so six digits are read: 125000.
    if (__builtin_mul_overflow(raw, 10, &raw) ||
        __builtin_add_overflow(raw, negative_ ? -digit : digit, &raw)) {
      return std::nullopt;
    }
  }
  return Currency::FromRaw(raw);
}

QString Decimal::Fixed(int decimals, QChar point, QChar thousands) const {
  const Decimal rounded = Rounded(exponent_ + decimals);
  const qsizetype whole_digits = rounded.exponent_;
  QString text;
  if (rounded.negative_) text += u'-';
  if (whole_digits <= 0) text += u'0';
  for (qsizetype i = 0; i < whole_digits; ++i) {
    if (!thousands.isNull() && i > 0 && (whole_digits - i) % 3 == 0) text += thousands;
    text += QLatin1Char(rounded.DigitAt(i));
  }
  if (decimals > 0) text += point;
  // For a small value the index starts below zero and yields the zeros after the point: 0.0005 has
  // exponent -3, so three zeros precede the 5.
  for (int i = 0; i < decimals; ++i) text += QLatin1Char(rounded.DigitAt(whole_digits + i));
  return text;
}

QString Decimal::Plain(QChar point) const {
  return Fixed(std::max(0, static_cast<int>(std::ssize(digits_) - exponent_)), point);
}

QString Decimal::General(int significant, QChar point) const {
  const Decimal rounded = Rounded(significant);
  // Tested after rounding, since a carry can raise the exponent. 0.0001 (exponent -3) stays plain,
  // 0.00001 becomes "1E-5".
  if (rounded.exponent_ >= -3 && rounded.exponent_ <= significant) return rounded.Plain(point);
  return Decimal(negative_, rounded.digits_, 1).Plain(point) + u"E" + QString::number(rounded.exponent_ - 1);
}

QString Decimal::Scientific(int significant, QChar point) const {
  const Decimal rounded = Rounded(significant);
  const qsizetype power = digits_.empty() ? 0 : rounded.exponent_ - 1;
  return Decimal(negative_, rounded.digits_, 1).Fixed(significant - 1, point) + (power < 0 ? u"E-" : u"E+") +
         QString::number(std::abs(power)).rightJustified(3, u'0');
}

Decimal Decimal::Rounded(qsizetype count, Rounding rounding) const {
  if (count >= std::ssize(digits_)) return *this;
  // The value is below a tenth of the last kept place, so it rounds to zero.
  if (count < 0) return {false, {}, 0};
  std::string kept(1, '0');  // room for a carry
  kept.append(digits_, 0, count);
  // Nines that carry are dropped, as trailing zeros are implied: 9.96 to two digits goes from
  // "099" to "1", and the exponent rises from 1 to 2, giving 10.
  if (RoundsUp(count, rounding)) {
    while (kept.back() == '9') kept.pop_back();
    ++kept.back();
  }
  return {negative_, std::move(kept), exponent_ + 1};
}

bool Decimal::RoundsUp(qsizetype count, Rounding rounding) const {
  if (rounding == Rounding::kTruncate) return false;
  // An exact tie is a 5 with no digit after it, which holds only because trailing zeros are never
  // stored.
  const bool tie = DigitAt(count) == '5' && count + 1 == std::ssize(digits_);
  if (tie && rounding == Rounding::kHalfEven) return (DigitAt(count - 1) - '0') % 2 != 0;
  return DigitAt(count) >= '5';
}

char Decimal::DigitAt(qsizetype index) const {
  return index >= 0 && index < std::ssize(digits_) ? digits_[index] : '0';
}

}  // namespace tillon
