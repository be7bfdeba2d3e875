/*
 * Compares, hashes, trims, splits and converts text without keeping any state between calls.
 * SameText and CaseBlindHash fold characters through the same function, which keeps them in
 * agreement: texts that compare equal hash alike. The integer readers share one template that
 * answers nullopt for bad text, and the StrToInt forms turn that answer into a ConvertError.
 * Floating-point numbers pass through Decimal in both directions.
 */
#include "platform/core/text.h"

#include <cmath>
#include <utility>

#include "platform/core/decimal.h"
#include "platform/core/error.h"

namespace tillon {
namespace {

// The case-folded form of the code unit at `index`. Names are looked up through here, so ASCII and
// Russian letters skip the Unicode tables.
inline char16_t FoldedAt(QStringView text, qsizetype index) {
  const char16_t unit = text[index].unicode();
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? unit + 0x20 : unit;
  // The 32 capitals А to Я stand directly before their small letters, so Я (U+042F) becomes я
  // (U+044F). Ё lies outside this block and goes to the table at the end.
  if (unit >= u'А' && unit <= u'я') return unit <= u'Я' ? unit + 0x20 : unit;
  // Only the low half changes with case: U+10400 is D801 DC00 and folds to D801 DC28. The high
  // half, met on its own index, is left as it is.
  if (QChar::isLowSurrogate(unit) && index > 0 && text[index - 1].isHighSurrogate()) {
    // Both cases of a letter share their high surrogate.
    return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[index - 1], text[index])));
  }
  // One unit always gives one unit, so folding never changes a text's length; SameText relies on
  // this when it compares sizes first.
  return QChar(unit).toCaseFolded().unicode();
}

// Blank means anything up to U+0020, control characters and line ends included. The result is a
// view into the caller's text and lives no longer than it.
QStringView WithoutLeadingBlanks(QStringView text) {
  while (!text.isEmpty() && text.front() <= u' ') text = text.sliced(1);
  return text;
}

QStringView WithoutTrailingBlanks(QStringView text) {
  while (!text.isEmpty() && text.back() <= u' ') text.chop(1);
  return text;
}

// 16 for a character that is no digit.
unsigned DigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return 16;
}

// Accepts blanks in front, one sign, an optional "$" or "0x", and then digits up to the very end,
// so a trailing blank is refused. The digits are gathered as an unsigned magnitude and the sign is
// applied last, because the least value has a magnitude one greater than the largest value.
template <class Int>
std::optional<Int> ParseInteger(QStringView text) {
  using Bits = std::make_unsigned_t<Int>;
  while (text.startsWith(u' ')) text = text.sliced(1);
  const bool negative = text.startsWith(u'-');
  if (negative || text.startsWith(u'+')) text = text.sliced(1);
  const int hex_prefix = text.startsWith(u'$') ? 1 : text.startsWith(u"0x", Qt::CaseInsensitive) ? 2 : 0;
  const unsigned base = hex_prefix ? 16 : 10;
  text = text.sliced(hex_prefix);
  // A sign or prefix with nothing after it is no number.
  if (text.isEmpty()) return std::nullopt;

  Bits bits = 0;
  for (const QChar character : text) {
    const unsigned digit = DigitValue(character.unicode());
    // The mark 16 for a non-digit fails this test in either base, and in base 10 so do the letters
    // from A to F.
    if (digit >= base || __builtin_mul_overflow(bits, base, &bits) ||
        __builtin_add_overflow(bits, digit, &bits)) {
      return std::nullopt;
    }
  }
  // Hexadecimal digits may fill the sign bit, as in Pascal: "$FFFFFFFF" is -1.
  if (base == 10 && bits > static_cast<Bits>(std::numeric_limits<Int>::max()) + negative) return std::nullopt;
  // Unsigned subtraction wraps by definition. For 32 bits "-2147483648" gathers 0x80000000, which
  // the limit admits only with a minus, and 0 - bits is that same pattern, INT32_MIN.
  return static_cast<Int>(negative ? 0 - bits : bits);
}

template <class Int>
Int RequireInteger(QStringView text) {
  if (const std::optional<Int> value = ParseInteger<Int>(text)) return *value;
  throw ConvertError(u"'"_s + text + u"' is not a valid integer value");
}

}  // namespace

bool SameText(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // Comparing the raw units first spares the folding wherever the case already agrees.
    if (a[i] != b[i] && FoldedAt(a, i) != FoldedAt(b, i)) return false;
  }
  return true;
}

size_t CaseBlindHash::operator()(QStringView text) const noexcept {
  uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
  for (qsizetype i = 0; i < text.size(); ++i) hash = (hash ^ FoldedAt(text, i)) * 0x100000001b3;
  // Mixes the upper half into the lower, so that it still counts where size_t has 32 bits or a
  // table uses only the low ones.
  return static_cast<size_t>(hash ^ (hash >> 32));
}

QString Trim(QStringView text) { return WithoutTrailingBlanks(WithoutLeadingBlanks(text)).toString(); }
QString TrimLeft(QStringView text) { return WithoutLeadingBlanks(text).toString(); }
QString TrimRight(QStringView text) { return WithoutTrailingBlanks(text).toString(); }

QStringList SplitLines(QStringView text) {
  QStringList lines;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.append(text.sliced(start, end - start).toString());
    // A "\r\n" pair is one line end, any other "\r" or "\n" is one by itself. After a last line
    // without an end, start lands one past the size, which the loop condition tolerates: "ab"
    // gives end 2 and start 3.
    start = end + (text.sliced(end).startsWith(u"\r\n") ? 2 : 1);
  }
  return lines;
}

// The last line gets its end as well, so SplitLines returns the same list, empty lines included,
// provided no line holds a line end itself.
QString JoinLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text.append(line).append(u"\r\n"_s);
  return text;
}

std::optional<int32_t> TryStrToInt(QStringView text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> TryStrToInt64(QStringView text) { return ParseInteger<int64_t>(text); }
int32_t StrToInt(QStringView text) { return RequireInteger<int32_t>(text); }
int64_t StrToInt64(QStringView text) { return RequireInteger<int64_t>(text); }

std::optional<double> TryStrToFloat(QStringView text, QChar point) {
  const std::optional<Decimal> number = Decimal::TryParse(text, point);
  return number ? number->ToDouble() : std::nullopt;
}

QString FloatToStr(double value, QChar point) {
  // NaN and the infinities have no decimal digits, so they are answered before Decimal is asked.
  if (std::isnan(value)) return u"NAN"_s;
  if (std::isinf(value)) return value < 0 ? u"-INF"_s : u"INF"_s;
  return Decimal::FromDouble(value).General(Decimal::kDoubleDigits, point);
}

}  // namespace tillon
