#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>

#include "platform/core/text.h"

namespace tillon {

enum class Rounding {
  kHalfEven,  // what automation conversions and the Pascal Round do
  kHalfAway,  // half away from zero: commercial rounding
  kTruncate,  // toward zero
};

// An exact amount or quantity: a 64-bit count of ten-thousandths. Products are taken in 128 bits,
// and whatever may lose digits names its rounding. Overflow and division by zero raise Error.
class Currency {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units. Implicit, so that `sum > 0` and `sum = 0` read naturally; a double never converts.
  constexpr Currency(int32_t units) : raw_(units * kScale) {}
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, int32_t>) Currency(T)
  = delete;

  static constexpr Currency FromRaw(int64_t ten_thousandths) {
    Currency result;
    result.raw_ = ten_thousandths;
    return result;
  }
  // `count` steps of 10^-decimals (0 to 4): FromScaled(1999, 2) is 19.99.
  static Currency FromScaled(int64_t count, int decimals);
  static Currency FromKopecks(int64_t kopecks) { return FromScaled(kopecks, 2); }
  // Rounds the value to four decimals. Raises ConvertError when it is out of range or no number.
  static Currency FromDouble(double value, Rounding rounding = Rounding::kHalfEven);

  // Reads a decimal text (sign, digits, `point`, exponent, blanks around) exactly; `rounding`
  // settles the digits past the fourth decimal.
  static std::optional<Currency> TryParse(QStringView text, QChar point = kRegionalPoint,
                                          Rounding rounding = Rounding::kHalfEven);
  // The same, raising ConvertError ("'%s' is not a valid floating point value").
  static Currency Parse(QStringView text, QChar point = kRegionalPoint,
                        Rounding rounding = Rounding::kHalfEven);

  constexpr int64_t Raw() const { return raw_; }
  // The count of steps of 10^-decimals (0 to 18): 19.99 with 2 decimals is 1999.
  int64_t ToScaled(int decimals, Rounding rounding) const;
  int64_t ToKopecks(Rounding rounding) const { return ToScaled(2, rounding); }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }

  // The shortest exact text: "10,5", "3".
  QString ToString(QChar point = kRegionalPoint) const;
  // Exactly `decimals` decimals, rounded half away from zero: "10,50".
  QString ToFixed(int decimals, QChar point = kRegionalPoint) const;

  Currency Round(int decimals, Rounding rounding) const;
  Currency Abs() const { return raw_ < 0 ? -*this : *this; }

  // Each rounds once, to `decimals` (0 to 4) decimals.
  Currency Times(Currency factor, Rounding rounding, int decimals = 4) const;
  Currency DividedBy(Currency divisor, Rounding rounding, int decimals = 4) const;
  // this * numerator / denominator: a share of a sum.
  Currency MulDiv(Currency numerator, Currency denominator, Rounding rounding, int decimals = 4) const;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  Currency& operator*=(int64_t factor);
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator*(Currency a, std::integral auto factor) { return a *= factor; }
  friend Currency operator*(std::integral auto factor, Currency a) { return a *= factor; }
  friend constexpr auto operator<=>(const Currency&, const Currency&) = default;

 private:
  int64_t raw_ = 0;
};

// 19.99_cur, read from its digits and so exact.
Currency operator""_cur(const char* digits);

std::ostream& operator<<(std::ostream& out, Currency value);

// Rounds a double to a whole number. Raises ConvertError when it does not fit.
int64_t RoundToInt(double value, Rounding rounding);

}  // namespace tillon
