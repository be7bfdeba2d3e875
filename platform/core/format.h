// The one formatter for the system's texts, whose format strings are Pascal style:
//
//   %[index:][-][width][.precision]type      width and precision may be "*"
//
//   d u x  integers; the precision is the least number of digits, so "%.2d" pads with zeros.
//          "x" is upper case. Under "u" and "x" a negative value shows its own width's bits.
//   f n    fixed point, two decimals unless told, half away from zero ("n" groups thousands)
//   g e    general and scientific
//   s      text; the precision is the most characters
//
// The width always pads with blanks. A format that does not fit its arguments raises ConvertError.
#pragma once

#include <QString>
#include <array>
#include <concepts>
#include <span>
#include <variant>

#include "platform/core/currency.h"

namespace tillon {

struct FormatArg {
  struct Integer {
    int64_t value;
    int bytes;
    bool is_signed;
  };

  template <std::integral T>
  FormatArg(T number) : value(Integer{static_cast<int64_t>(number), sizeof(T), std::is_signed_v<T>}) {}
  FormatArg(double number) : value(number) {}
  FormatArg(Currency number) : value(number) {}
  FormatArg(QStringView text) : value(text) {}
  FormatArg(const QString& text) : value(QStringView(text)) {}
  FormatArg(const char16_t* text) : value(QStringView(text)) {}

  std::variant<Integer, double, Currency, QStringView> value;
};

QString FormatList(QStringView format, std::span<const FormatArg> args, QChar point);

// With the regional decimal separator: for people.
template <class... Args>
QString Format(QStringView format, const Args&... args) {
  return FormatList(format, std::array<FormatArg, sizeof...(Args)>{args...}, kRegionalPoint);
}

// With "." for the decimal separator: for files and peers.
template <class... Args>
QString FormatInvariant(QStringView format, const Args&... args) {
  return FormatList(format, std::array<FormatArg, sizeof...(Args)>{args...}, u'.');
}

}  // namespace tillon
