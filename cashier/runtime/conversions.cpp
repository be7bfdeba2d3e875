#include <limits>
#include <optional>

#include "cashier/runtime/library.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::cashier {
namespace {

bool IsText(const Value& value) { return value.IsText(); }

[[noreturn]] void RaiseNotConvertible(QStringView prefix, const Value& value) {
  throw ConvertError(prefix + GenString(value));
}

// Digits of a date literal: "yyyyMMdd", the time of day optional.
DateTime DigitsToDate(const QString& text) {
  const QString digits = text + u"000000";
  const QString laid_out = Format(u"%s-%s-%s %s:%s:%s", digits.mid(0, 4), digits.mid(4, 2), digits.mid(6, 2),
                                  digits.mid(8, 2), digits.mid(10, 2), digits.mid(12, 2));
  const std::optional<DateTime> moment = DateTime::TryParse(laid_out, u"yyyy-mm-dd hh:nn:ss");
  if (!moment) throw ConvertError(Format(u"'%s' is not a valid date and time", laid_out));
  return *moment;
}

// A dotted text, cut into the same pieces and read in the regional form.
DateTime DottedToDate(const QString& text) {
  constexpr int kWidths[] = {4, 2, 2, 2, 2, 2};
  QString pieces[6];
  bool blank[6];
  qsizetype at = 0;
  for (int i = 0; i < 6; ++i) {
    pieces[i] = text.mid(at, kWidths[i]);
    blank[i] = Trim(pieces[i]).isEmpty();
    at += kWidths[i];
    pieces[i] = pieces[i].leftJustified(kWidths[i], u'0');
  }
  QString regional = pieces[2] + u'.' + pieces[1] + u'.' + pieces[0];
  if (!blank[3]) regional += u' ' + pieces[3] + u':' + pieces[4] + u':' + pieces[5];
  return DateTime::TryParseRegional(regional).value_or(FirstDay());
}

}  // namespace

DateTime EmptyDate1C() { return DateTime::Make(100, 1, 1); }
DateTime FirstDay() { return DateTime::Make(1, 1, 1); }

QString GenDateToText(DateTime moment) { return moment.Format(u"dd.mm.yyyy hh:nn:ss"); }

DateTime GenTextToDate(const QString& text) {
  return text.contains(u'.') ? DottedToDate(text) : DigitsToDate(text);
}

QString GenString(const Value& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
    case VarType::kOmitted:
    case VarType::kArray:
    case VarType::kBytes: return {};
    case VarType::kDate: return GenDateToText(value.ToDate());
    case VarType::kObject: {
      if (!value.As<Dispatch>()) return {};
      Value presented = value;
      return AppDispatch().Call(u"глПредставлениеОбъекта", ByRef(presented)).ToText();
    }
    default: return value.ToText();
  }
}

std::optional<int32_t> TryDecimalToInt(QStringView text) {
  while (text.startsWith(u' ')) text = text.sliced(1);
  const bool negative = text.startsWith(u'-');
  if (negative || text.startsWith(u'+')) text = text.sliced(1);
  if (text.isEmpty()) return std::nullopt;
  int64_t magnitude = 0;
  for (const QChar character : text) {
    if (character < u'0' || character > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (character.unicode() - u'0');
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + negative) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t GenToInteger(const Value& value) {
  if (value.IsNumber()) return value.ToInt();
  if (IsText(value)) {
    const QString text = GenString(value);
    if (const std::optional<int32_t> number = TryDecimalToInt(text)) return *number;
    throw ConvertError(u'\'' + text + u"' is not a valid integer value");
  }
  RaiseNotConvertible(u"Невозможно сконвертировать в LongInt значение: ", value);
}

Currency GenToFloat(const Value& value) {
  if (value.IsNumber()) return value.ToCurrency();
  if (IsText(value)) return Currency::Parse(GenString(value), kRegionalPoint);
  RaiseNotConvertible(u"Невозможно сконвертировать во Float значение: ", value);
}

bool GenToBoolean(const Value& value) { return value.ToBool(); }

bool GenValueIsFilled(const Value& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull: return false;
    case VarType::kDate: return value.ToDate() != EmptyDate1C();
    case VarType::kText: return !value.ToText().isEmpty();
    case VarType::kObject: try { return value.Call(u"Количество").ToInt() > 0;
      } catch (const Error&) {
      }
      try {
        return !value.Call(u"Пустая").ToBool();
      } catch (const Error&) {
      }
      return true;
    default: return value.IsNumber() ? value.ToDouble() != 0 : true;
  }
}

Value GenIif(const Value& condition, const Value& if_true, const Value& if_false) {
  bool truth = false;
  if (condition.IsNumber()) {
    truth = condition.ToDouble() != 0;
  } else if (condition.IsDate()) {
    truth = condition.ToDate() != FirstDay();
  } else if (condition.IsText()) {
    truth = !condition.ToText().isEmpty();
  } else if (condition.IsBool()) {
    truth = condition.ToBool();
  } else {
    return {};
  }
  return truth ? if_true : if_false;
}

}  // namespace tillon::cashier
