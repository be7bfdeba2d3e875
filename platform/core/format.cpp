/*
 * Expands a Pascal-style format in one pass: literal text is copied, and each "%" field is parsed,
 * matched with an argument, rendered and padded. `rest_` is the unread format and `next_` the next
 * argument; parsing advances both, so a "*" takes its argument before the field's own value.
 * Numbers with a fraction go through Decimal, and mismatches raise ConvertError.
 */
#include "platform/core/format.h"

#include <algorithm>
#include <cmath>

#include "platform/core/decimal.h"
#include "platform/core/error.h"

namespace tillon {
namespace {

// A width or precision beyond this is taken for a broken format.
constexpr int kLargestCount = 1'000'000;

struct Specifier {
  bool left_aligned = false;
  int width = 0;
  // Unset differs from 0: "%f" shows two decimals, "%.0f" none.
  std::optional<int> precision;
  char16_t type = 0;  // lower case
};

QString IntegerText(FormatArg::Integer number, const Specifier& specifier) {
  const bool negative = specifier.type == u'd' && number.is_signed && number.value < 0;
  auto bits = static_cast<qulonglong>(number.value);
  if (negative) bits = 0 - bits;
  // Cuts the sign extension down to the argument's own width: a one-byte -1 under "x" gives "FF".
  // Eight bytes are left out because a shift by 64 is undefined.
  if (number.bytes < 8) bits &= (1ULL << 8 * number.bytes) - 1;
  QString text = specifier.type == u'x' ? QString::number(bits, 16).toUpper() : QString::number(bits);
  // Zeros go in before the minus, so "%.3d" turns -5 into "-005".
  text = text.rightJustified(specifier.precision.value_or(0), u'0');
  return negative ? text.prepend(u'-') : text;
}

QString RealText(const Decimal& number, const Specifier& specifier, QChar point) {
  const int decimals = specifier.precision.value_or(2);
  const int significant = std::max(1, specifier.precision.value_or(Decimal::kDoubleDigits));
  switch (specifier.type) {
    case u'f': return number.Fixed(decimals, point);
    case u'n':
      return number.Fixed(decimals, point, point == kRegionalPoint ? QChar(QChar::Nbsp) : QChar(u','));
    case u'e': return number.Scientific(significant, point);
    default: return number.General(significant, point);
  }
}

class Formatter {
 public:
  Formatter(QStringView format, std::span<const FormatArg> args, QChar point)
      : format_(format), rest_(format), args_(args), point_(point) {}

  QString Run() {
    QString text;
    text.reserve(format_.size());
    for (qsizetype mark = 0; (mark = rest_.indexOf(u'%')) >= 0;) {
      text += rest_.first(mark);
      rest_ = rest_.sliced(mark + 1);
      text += Take(u'%') ? u"%"_s : TakeField();
    }
    text += rest_;
    return text;
  }

 private:
  QString TakeField() {
    const Specifier specifier = TakeSpecifier();
    const QString text = ArgumentText(NextArgument(), specifier);
    return specifier.left_aligned ? text.leftJustified(specifier.width)
                                  : text.rightJustified(specifier.width);
  }

  Specifier TakeSpecifier() {
    Specifier specifier;
    std::optional<int> count = TakeCount();
    // The first number is an index or a width, and only the colon tells. In "%1:5d" the 1 moves
    // `next_` and is cleared, then 5 is read as the width. Later fields go on from the new
    // position.
    if (Take(u':')) next_ = static_cast<size_t>(std::exchange(count, std::nullopt).value_or(0));
    if (!count) {
      specifier.left_aligned = Take(u'-');
      count = TakeCount();
    }
    specifier.width = count.value_or(0);
    if (Take(u'.')) {
      // A bare "." means 0; a negative "*" leaves the precision unset.
      if (const int precision = TakeCount().value_or(0); precision >= 0) specifier.precision = precision;
    }
    if (rest_.isEmpty()) RaiseInvalid();
    specifier.type = rest_[0].toLower().unicode();
    rest_ = rest_.sliced(1);
    return specifier;
  }

  std::optional<int> TakeCount() {
    if (Take(u'*')) return CheckedCount(As<FormatArg::Integer>(NextArgument()).value);
    std::optional<int> count;
    for (; !rest_.isEmpty() && rest_[0] >= u'0' && rest_[0] <= u'9'; rest_ = rest_.sliced(1)) {
      count = CheckedCount(count.value_or(0) * 10 + rest_[0].digitValue());
    }
    return count;
  }

  // Turns negative counts into -1, which as a width pads nothing and as an index matches no
  // argument. Called after each digit, it also stops the number before int can overflow.
  int CheckedCount(int64_t count) const {
    if (count > kLargestCount) RaiseInvalid();
    return static_cast<int>(std::max<int64_t>(count, -1));
  }

  bool Take(QChar mark) {
    if (!rest_.startsWith(mark)) return false;
    rest_ = rest_.sliced(1);
    return true;
  }

  QString ArgumentText(const FormatArg& arg, const Specifier& specifier) const {
    // left(-1) keeps the whole text.
    if (specifier.type == u's') return As<QStringView>(arg).left(specifier.precision.value_or(-1)).toString();
    if (QStringView(u"dux").contains(specifier.type))
      return IntegerText(As<FormatArg::Integer>(arg), specifier);
    if (!QStringView(u"fnge").contains(specifier.type)) RaiseInvalid();
    // Currency skips double, so its digits stay exact.
    if (const auto* amount = std::get_if<Currency>(&arg.value)) {
      return RealText(Decimal::FromCurrency(*amount), specifier, point_);
    }
    const double number = As<double>(arg);
    // Decimal needs a finite number; infinity and NaN ignore the precision but are still padded.
    return std::isfinite(number) ? RealText(Decimal::FromDouble(number), specifier, point_)
                                 : FloatToStr(number);
  }

  const FormatArg& NextArgument() {
    if (next_ >= args_.size()) throw ConvertError(u"No argument for format '"_s + format_ + u"'");
    return args_[next_++];
  }

  // Kinds are never converted: an integer under "%f" raises.
  template <class T>
  T As(const FormatArg& arg) const {
    if (const T* value = std::get_if<T>(&arg.value)) return *value;
    RaiseInvalid();
  }

  [[noreturn]] void RaiseInvalid() const {
    throw ConvertError(u"Format '"_s + format_ + u"' invalid or incompatible with argument");
  }

  const QStringView format_;
  QStringView rest_;
  const std::span<const FormatArg> args_;
  const QChar point_;
  size_t next_ = 0;
};

}  // namespace

QString FormatList(QStringView format, std::span<const FormatArg> args, QChar point) {
  return Formatter(format, args, point).Run();
}

}  // namespace tillon
