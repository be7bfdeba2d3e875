// Text helpers. None depends on the process locale.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tillon {

using namespace Qt::StringLiterals;

// Lets u"..." literals and views be joined to a QString.
inline QString operator+(QString left, QStringView right) { return std::move(left.append(right)); }
inline QString operator+(QStringView left, const QString& right) { return left.toString().append(right); }
inline QString operator+(QString left, const char16_t* right) { return std::move(left) + QStringView(right); }
inline QString operator+(const char16_t* left, const QString& right) { return QStringView(left) + right; }

// Equality blind to case, in every alphabet.
bool SameText(QStringView a, QStringView b);

// Hash and equality blind to case, for unordered containers keyed by names. Neither allocates.
struct CaseBlindHash {
  using is_transparent = void;
  size_t operator()(QStringView text) const noexcept;
};
struct CaseBlindEqual {
  using is_transparent = void;
  bool operator()(QStringView a, QStringView b) const noexcept { return SameText(a, b); }
};

// Drop spaces and control characters (every code below 33); a no-break space stays.
QString Trim(QStringView text);
QString TrimLeft(QStringView text);
QString TrimRight(QStringView text);

// The lines of a text whose lines end in CR LF, LF or CR. A final line end starts no new line.
QStringList SplitLines(QStringView text);

// The lines, each followed by CR LF.
QString JoinLines(const QStringList& lines);

// Leading blanks, a sign, then decimal digits, or hexadecimal ones after "$" or "0x", and nothing
// else. Nothing when the text is no such number or does not fit.
std::optional<int32_t> TryStrToInt(QStringView text);
std::optional<int64_t> TryStrToInt64(QStringView text);

// The same, raising ConvertError ("'%s' is not a valid integer value").
int32_t StrToInt(QStringView text);
int64_t StrToInt64(QStringView text);

// The decimal separator of the regional (Russian) formats.
inline constexpr QChar kRegionalPoint = u',';

// A decimal number with an optional exponent, blanks around it allowed; `point` is the only
// separator taken.
std::optional<double> TryStrToFloat(QStringView text, QChar point = kRegionalPoint);

// The shortest form with at most 15 significant digits: "12,5", "100", "1E20".
QString FloatToStr(double value, QChar point = kRegionalPoint);

}  // namespace tillon
