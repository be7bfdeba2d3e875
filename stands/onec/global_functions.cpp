#include "stands/onec/global_functions.h"

#include <QRegularExpression>
#include <cmath>
#include <map>

#include "platform/core/text.h"
#include "stands/onec/stand_object.h"
#include "stands/onec/values.h"

namespace tillon::onec {
namespace {

using Parameters = std::map<QString, QString>;

Parameters ParseFormat(const QString& format) {
  static const QStringList kKnown = {u"ЧЦ"_s, u"ЧДЦ"_s, u"ЧРД"_s, u"ЧРГ"_s, u"ЧГ"_s, u"ЧН"_s, u"ЧВН"_s,
                                     u"ДФ"_s, u"ДЛФ"_s, u"ДП"_s,  u"БЛ"_s,  u"БИ"_s, u"ЧО"_s};
  Parameters parameters;
  for (const QString& part : format.split(u';')) {
    if (Trim(part).isEmpty()) continue;
    const qsizetype equals = part.indexOf(u'=');
    const QString name = Trim(part.left(equals)).toUpper();
    if (!kKnown.contains(name)) Raise(Format(u"Неизвестный параметр форматной строки: '%s'", name));
    QString value = equals < 0 ? QString() : part.mid(equals + 1);
    const QString trimmed = Trim(value);
    if (trimmed.size() >= 2 && (trimmed.front() == u'\'' || trimmed.front() == u'"') &&
        trimmed.back() == trimmed.front()) {
      value = trimmed.mid(1, trimmed.size() - 2);
    } else {
      value = trimmed;
    }
    parameters[name] = value;
  }
  return parameters;
}

QString Parameter(const Parameters& parameters, const QString& name, const QString& otherwise = {}) {
  const auto it = parameters.find(name);
  return it == parameters.end() ? otherwise : it->second;
}

int IntParameter(const Parameters& parameters, const QString& name, int otherwise) {
  const auto it = parameters.find(name);
  if (it == parameters.end() || it->second.isEmpty()) return otherwise;
  const std::optional<int32_t> number = TryStrToInt(it->second);
  if (!number) Raise(Format(u"Неверное значение параметра форматной строки: %s=%s", name, it->second));
  return *number;
}

QString FormatNumber(const Variant& value, const Parameters& parameters) {
  const Currency number = value.ToCurrency();
  if (IntParameter(parameters, u"ЧО"_s, 1) != 1)
    Raise(u"Неверное значение параметра форматной строки: ЧО=" + Parameter(parameters, u"ЧО"_s));
  if (number == 0) return Parameter(parameters, u"ЧН"_s);
  const QString point = Parameter(parameters, u"ЧРД"_s, u","_s);
  const QChar decimal_point = point.isEmpty() ? u',' : point[0];
  const int decimals = IntParameter(parameters, u"ЧДЦ"_s, -1);
  QString text = decimals >= 0 ? number.Abs().ToFixed(std::min(decimals, 4), decimal_point)
                               : number.Abs().ToString(decimal_point);
  if (decimals > 4) text += QString(decimals - 4, u'0');
  const qsizetype point_at = text.indexOf(decimal_point);
  QString whole = point_at < 0 ? text : text.left(point_at);
  const QString fraction = point_at < 0 ? QString() : text.mid(point_at);

  const int digits = IntParameter(parameters, u"ЧЦ"_s, 0);
  if (parameters.contains(u"ЧВН"_s) && digits > 0) {
    const int whole_digits = digits - std::max(decimals, 0);
    if (whole.size() < whole_digits) whole = QString(whole_digits - whole.size(), u'0') + whole;
  }
  const QString grouping = Parameter(parameters, u"ЧГ"_s, u"3"_s);
  const int group = grouping.isEmpty() ? 0 : IntParameter(parameters, u"ЧГ"_s, 3);
  if (group > 0) {
    const QString separator = Parameter(parameters, u"ЧРГ"_s, QString(QChar(0x00A0)));
    for (qsizetype at = whole.size() - group; at > 0; at -= group) whole.insert(at, separator);
  }
  return (number < 0 ? u"-"_s : QString()) + whole + fraction;
}

// 1C's date patterns: d dd, M MM MMMM, yy yyyy, H HH, h hh, m mm, s ss.
QString FormatDate(DateTime moment, const QString& pattern) {
  static const QStringList kMonths = {u"января"_s,   u"февраля"_s, u"марта"_s,  u"апреля"_s,
                                      u"мая"_s,      u"июня"_s,    u"июля"_s,   u"августа"_s,
                                      u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s};
  const DateTimeFields f = moment.Fields();
  QString out;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const auto number = [&](int value, int width) {
      return QString::number(value).rightJustified(width, u'0');
    };
    switch (c.unicode()) {
      case u'd': out += number(f.day, run >= 2 ? 2 : 1); break;
      case u'M': out += run >= 4 ? kMonths[f.month - 1] : number(f.month, run >= 2 ? 2 : 1); break;
      case u'y': out += run >= 4 ? number(f.year, 4) : number(f.year % 100, 2); break;
      case u'H': out += number(f.hour, run >= 2 ? 2 : 1); break;
      case u'h': out += number(f.hour % 12 == 0 ? 12 : f.hour % 12, run >= 2 ? 2 : 1); break;
      case u'm': out += number(f.minute, run >= 2 ? 2 : 1); break;
      case u's': out += number(f.second, run >= 2 ? 2 : 1); break;
      default: out += QString(run, c);
    }
    i += run;
  }
  return out;
}

QString FormatMoment(const Variant& value, const Parameters& parameters) {
  const DateTime moment = value.ToDate();
  if (moment == DateTime::Make(1, 1, 1) || moment == DateTime::Make(100, 1, 1)) {
    return Parameter(parameters, u"ДП"_s);
  }
  if (parameters.contains(u"ДФ"_s)) {
    // ДФ takes the Russian letters of the pattern too: д, М, г, Ч, ч, м, с.
    QString pattern = Parameter(parameters, u"ДФ"_s);
    constexpr std::pair<char16_t, char16_t> kLetters[] = {
        {u'д', u'd'}, {u'М', u'M'}, {u'г', u'y'}, {u'Ч', u'H'}, {u'ч', u'h'}, {u'м', u'm'}, {u'с', u's'}};
    for (const auto& [russian, latin] : kLetters) pattern.replace(QChar(russian), QChar(latin));
    return FormatDate(moment, pattern);
  }
  QString kind = Parameter(parameters, u"ДЛФ"_s, u"ДВ"_s).toUpper();
  // The English letters of the same forms.
  if (kind == u"D") kind = u"Д"_s;
  if (kind == u"T") kind = u"В"_s;
  if (kind == u"DT") kind = u"ДВ"_s;
  if (kind == u"Д") return FormatDate(moment, u"dd.MM.yyyy"_s);
  if (kind == u"В") return FormatDate(moment, u"H:mm:ss"_s);
  if (kind == u"ДВ") return FormatDate(moment, u"dd.MM.yyyy H:mm:ss"_s);
  if (kind == u"ДД") return FormatDate(moment, u"d MMMM yyyy г."_s);
  Raise(Format(u"Неверное значение параметра форматной строки: ДЛФ=%s", kind));
}

}  // namespace

QString FormatValue(const Variant& value, const QString& format) {
  const Parameters parameters = ParseFormat(format);
  if (value.IsNumber()) return FormatNumber(value, parameters);
  if (value.IsDate()) return FormatMoment(value, parameters);
  if (value.IsBool())
    return value.ToBool() ? Parameter(parameters, u"БИ"_s, u"Да"_s)
                          : Parameter(parameters, u"БЛ"_s, u"Нет"_s);
  if (value.IsEmpty() || value.IsNull()) return {};
  if (value.IsText()) return value.ToText();
  Raise(u"Неверный тип параметра: ожидается число, дата, булево или строка");
}

Variant RoundNumber(const Variant& number, int digits, int mode) {
  if (!number.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
  if (mode != 0 && mode != 1) Raise(u"Неверный режим округления");
  if (number.Type() == VarType::kDouble) {
    const double scale = std::pow(10.0, digits);
    const double scaled = number.ToDouble() * scale;
    const double floor = std::floor(std::abs(scaled));
    const double rest = std::abs(scaled) - floor;
    const double away = rest > 0.5 || (rest == 0.5 && mode == 1) ? floor + 1 : floor;
    return std::copysign(away, scaled) / scale;
  }
  const Currency amount = number.ToCurrency();
  if (digits >= 4) return amount;
  // Ten-thousandths are exact, so half is told exactly.
  int64_t step = 1;
  for (int i = digits; i < 4; ++i) step *= 10;
  const int64_t raw = amount.Raw();
  const int64_t magnitude = raw < 0 ? -raw : raw;
  const int64_t rest = magnitude % step;
  int64_t rounded = magnitude - rest;
  if (rest * 2 > step || (rest * 2 == step && mode == 1)) rounded += step;
  return Currency::FromRaw(raw < 0 ? -rounded : rounded);
}

}  // namespace tillon::onec

namespace tillon::onec {
namespace {

// The types that the component's code asks for by name, as 1C spells them.
constexpr QStringView kTypeNames[] = {
    u"Неопределено",
    u"Null",
    u"Булево",
    u"Число",
    u"Строка",
    u"Дата",
    u"Тип",
    u"Структура",
    u"Соответствие",
    u"Массив",
    u"КлючИЗначение",
    u"СписокЗначений",
    u"ТаблицаЗначений",
    u"СтрокаТаблицыЗначений",
    u"КолонкаТаблицыЗначений",
    u"Файл",
    u"ТекстовыйДокумент",
    u"УникальныйИдентификатор",
    u"Форма",
    u"HTTPСоединение",
    u"COMОбъект",
    u"ПолеКартинки",
    u"Надпись",
    u"Индикатор",
    u"ТабличноеПоле",
    u"ПолеВвода",
    u"Разделитель",
    u"РамкаГруппы",
    u"Панель",
    u"КонтекстноеМеню",
    u"Цвет",
    u"Шрифт",
    u"Рамка",
    u"Картинка",
    u"Действие",
};

// A value of the type Тип: equal to another of the same name.
class TypeValue final : public Automated<TypeValue>, public Value1C {
 public:
  static const MemberTable<TypeValue>& Members() {
    static const MemberTable<TypeValue> table{};
    return table;
  }
  explicit TypeValue(QString name) : name_(std::move(name)) {}
  QString Presentation() const override { return name_; }
  QString TypeName() const override { return u"Тип"_s; }
  bool SameAs(const Variant& other) const override {
    const auto type = other.As<Value1C>();
    return type && type->TypeName() == u"Тип" && type->Presentation() == name_;
  }

 private:
  QString name_;
};

QString TypeNameOf(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kOmitted: return u"Неопределено"_s;
    case VarType::kNull: return u"Null"_s;
    case VarType::kBool: return u"Булево"_s;
    case VarType::kText: return u"Строка"_s;
    case VarType::kDate: return u"Дата"_s;
    case VarType::kArray: return u"Массив"_s;
    default: break;
  }
  if (value.IsNumber()) return u"Число"_s;
  if (const auto object = value.As<Value1C>()) {
    // A value of the configuration's own kind ("ВнешняяОбработкаОбъект.Имя") has the kind's type.
    return object->TypeName();
  }
  return u"COMОбъект"_s;
}

// Число of a text: an optional sign, digits with one decimal point or comma, an optional exponent;
// blanks around it are allowed.
std::optional<Variant> NumberOfText(const QString& text) {
  static const QRegularExpression kNumber(uR"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?\s*$)"_s);
  if (!kNumber.match(text).hasMatch()) return std::nullopt;
  QString plain = Trim(text);
  plain.replace(u',', u'.');
  if (!plain.contains(u'e', Qt::CaseInsensitive)) {
    if (!plain.contains(u'.')) {
      bool ok = false;
      const qlonglong whole = plain.toLongLong(&ok);
      if (ok) {
        if (whole >= INT32_MIN && whole <= INT32_MAX) return Variant(static_cast<int32_t>(whole));
        return Variant(static_cast<int64_t>(whole));
      }
    } else if (const qsizetype point = plain.indexOf(u'.'); plain.size() - point - 1 <= 4) {
      if (const auto amount = Currency::TryParse(plain, u'.')) return Variant(*amount);
    }
  }
  bool ok = false;
  const double number = plain.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  if (number == std::trunc(number) && std::abs(number) <= INT32_MAX)
    return Variant(static_cast<int32_t>(number));
  return Variant(number);
}

}  // namespace

Variant TypeNamed(const QString& name) {
  for (const QStringView known : kTypeNames) {
    if (SameText(known, name)) return std::make_shared<TypeValue>(known.toString());
  }
  Raise(Format(u"Тип не определен (%s)", name));
}

Variant TypeOfValue(const Variant& value) { return std::make_shared<TypeValue>(TypeNameOf(value)); }

Variant CommonNumber(const Variant& value, const Variant& otherwise) {
  if (value.IsNumber()) return value;
  if (value.IsBool()) return value.ToBool() ? 1 : 0;
  if (value.IsText()) {
    if (const auto number = NumberOfText(value.ToText())) return *number;
  }
  return otherwise;
}

QString PaddedLeft(const QString& text, int length, const QString& filler) {
  if (filler.isEmpty()) Raise(u"Не задан символ дополнения");
  QString padded = text;
  while (padded.size() < length) padded.prepend(filler);
  return padded.right(std::max<qsizetype>(length, text.size()));
}

Variant NewDriverInfo() {
  const Variant values[] = {QString(), QString(), QString()};
  return Structure::Make(u"Имя,Версия,epf"_s, values);
}

QString PaddedRight(const QString& text, int length, const QString& filler) {
  if (filler.isEmpty()) Raise(u"Пустая строка заполнения");
  QString result = text;
  while (result.size() < length) result += filler;
  return result.left(std::max<qsizetype>(length, text.size()));
}

namespace {

// The form of a counted word: one, a few (2 to 4) or many, as Russian counts.
QString CountedForm(int64_t count, const QStringList& forms) {
  const int64_t tens = count % 100;
  const int64_t last = count % 10;
  if (tens >= 11 && tens <= 14) return forms[2];
  if (last == 1) return forms[0];
  if (last >= 2 && last <= 4) return forms[1];
  return forms[2];
}

}  // namespace

QString NumberInWords(const Variant& number, const QString& units) {
  const QStringList parts = units.split(u',');
  if (parts.size() != 9) Raise(u"Неверный параметр предмета исчисления: " + units);
  if (!number.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
  const int64_t hundredths = number.ToCurrency().Abs().ToScaled(2, Rounding::kHalfAway);
  const int64_t whole = hundredths / 100;
  const int64_t rest = hundredths % 100;
  return Format(u"%d %s %.2d %s", whole, CountedForm(whole, parts.mid(0, 3)), rest,
                CountedForm(rest, parts.mid(4, 3)));
}

QString StandardPhone(const QString& phone) {
  QString digits;
  for (const QChar c : phone)
    if (c.isDigit()) digits += c;
  if (digits.size() == 11 && (digits[0] == u'7' || digits[0] == u'8')) digits = digits.mid(1);
  if (digits.size() != 10) return phone;
  return Format(u"+7 (%s) %s-%s-%s", digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 2), digits.mid(8, 2));
}

}  // namespace tillon::onec
