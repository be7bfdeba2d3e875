// Numbers as decimal digits: the one place where they are read, rounded and laid out as text.
// For the platform's own use; callers have text.h, currency.h and format.h.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/core/currency.h"

namespace tillon {

class Decimal {
 public:
  // The digits that a double always carries unchanged.
  static constexpr int kDoubleDigits = 15;

  // `value` must be finite; `significant` is 1 to 17.
  static Decimal FromDouble(double value, int significant = kDoubleDigits);
  static Decimal FromCurrency(Currency value);
  // Sign, digits, `point`, exponent, blanks around.
  static std::optional<Decimal> TryParse(QStringView text, QChar point);

  // Nothing when the value does not fit.
  std::optional<double> ToDouble() const;
  std::optional<Currency> ToCurrency(Rounding rounding) const;

  // All round half away from zero, and none shows a negative zero.
  QString Fixed(int decimals, QChar point, QChar thousands = {}) const;  // "1234,50"
  QString Plain(QChar point) const;                                      // "1234,5", never an exponent
  QString General(int significant, QChar point) const;                   // "1234,5", "1E20"
  QString Scientific(int significant, QChar point) const;                // "1,235E+003"

 private:
  Decimal(bool negative, std::string digits, qsizetype exponent);

  // Keeps the first `count` digits.
  Decimal Rounded(qsizetype count, Rounding rounding = Rounding::kHalfAway) const;
  bool RoundsUp(qsizetype count, Rounding rounding) const;
  char DigitAt(qsizetype index) const;

  // The value is 0.<digits_> times ten to the exponent_. No zero stands at either end of the digits.
  bool negative_;
  std::string digits_;
  qsizetype exponent_;
};

}  // namespace tillon
