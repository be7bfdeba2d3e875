// The global functions on values: numbers and their rounding, texts, dates, types and bits, and
// the configuration's common functions on goods and marking codes.

#include <cmath>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/global_context.h"
#include "stands/onec/global_functions.h"

namespace tillon::onec {
namespace {

// The configuration's base-2 texts.
QString Binary(const QString& a, const QString& b, bool both) {
  // Both operands are padded on the left with zeros to the longer length, so equal indexes mean
  // equal bit weights. "101" and "11" become "101" and "011", which gives "001" for AND and "111"
  // for OR.
  const qsizetype width = std::max(a.size(), b.size());
  const QString x = a.rightJustified(width, u'0');
  const QString y = b.rightJustified(width, u'0');
  QString result;
  for (qsizetype i = 0; i < width; ++i) {
    // Only the character '1' counts as a set bit; every other character reads as 0, so no input is
    // refused here.
    const bool p = x[i] == u'1';
    const bool q = y[i] == u'1';
    result += (both ? p && q : p || q) ? u'1' : u'0';
  }
  // The result keeps the common width with its leading zeros, so AND can return "001" rather than
  // "1". Two empty texts give an empty text.
  return result;
}

}  // namespace

// Each row binds an explicit number, a Latin name and the configuration's own name to a lambda
// whose parameter types state what the call takes. The numbers are written out and do not follow
// the order of the list (35 stands after 75), so a row can be moved without changing its number. A
// std::optional parameter is one the caller may leave out, and the lambda supplies its default.
// The vector is built anew on each call.
std::vector<Member<GlobalContext>> GlobalContext::ValueRows() {
  using Row = Member<GlobalContext>;
  return {
      Row::Method(7, u"Format", u"глФормат",
                  [](Self&, const Variant& value, const std::optional<QString>& format) {
                    return FormatValue(value, format.value_or(QString()));
                  }),
      Row::Method(
          8, u"Round", u"Окр",
          [](Self&, const Variant& number, const std::optional<int>& digits, const std::optional<int>& mode) {
            // Left out, the digits are 0 and the mode is 1, the same mode that RoundSum always
            // passes, so both treat halves alike unless the caller names another mode.
            return RoundNumber(number, digits.value_or(0), mode.value_or(1));
          }),
      Row::Method(9, u"CompareTwoValues", u"СравнитьДваЗначения",
                  [](Self&, const Variant& a, const Variant& b) { return SameValue(a, b); }),
      Row::Method(10, u"ObjectPresentation", u"глПредставлениеОбъекта",
                  [](Self&, Variant& value) { return PresentationOf(value); }),
      Row::Method(
          18, u"Utf8Hex", u"получитьhexстрокуutf8представленияunicodeстроки",
          [](Self&, const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }),
      Row::Method(22, u"Abs", u"Абс",
                  [](Self&, const Variant& number) {
                    // The type is tested before ToCurrency, so a value that is not a number ends
                    // in an error instead of being converted.
                    if (!number.IsNumber()) Raise(u"Неверный тип параметра");
                    return Variant(number.ToCurrency().Abs());
                  }),
      Row::Method(26, u"DecToBin", u"dectobin",
                  [](Self&, int number) {
                    // The base-2 texts here carry no sign: Binary sees only ones and zeros, so a
                    // negative number is refused. 6 gives "110" and 0 gives "0", with no fixed
                    // width, because BinAnd and BinOr align their operands themselves.
                    if (number < 0) Raise(u"Отрицательное число");
                    return QString::number(number, 2);
                  }),
      Row::Method(27, u"BinAnd", u"binand",
                  [](Self&, const QString& a, const QString& b) { return Binary(a, b, true); }),
      Row::Method(28, u"BinOr", u"binor",
                  [](Self&, const QString& a, const QString& b) { return Binary(a, b, false); }),
      Row::Method(
          29, u"BinToDec", u"bintodec",
          [](Self&, const QString& text) { return static_cast<int32_t>(text.toLongLong(nullptr, 2)); }),
      Row::Method(31, u"TypeOfValue", u"ПолучитьТипЗначенияПеременной",
                  [](Self&, const Variant& value) { return TypeOfValue(value); }),
      Row::Method(32, u"TypeByName", u"ПолучитьТипПоИмени",
                  [](Self&, const QString& name) { return TypeNamed(name); }),
      Row::Method(33, u"NewDriverInfo", u"ПолучитьСтруктуруИнформацииОДрайвере",
                  [](Self&) { return NewDriverInfo(); }),
      Row::Method(34, u"CommonNumber", u"ОбщЧисло",
                  [](Self&, Variant& value, const std::optional<Variant>& otherwise) {
                    return CommonNumber(value, otherwise.value_or(Variant(0)));
                  }),
      Row::Method(72, u"DateToUnix", u"ПреобразоватьДатуВФорматUnix",
                  [](Self&, const Variant& date) {
                    if (!date.IsDate()) Raise(u"Неверный тип параметра: ожидается дата");
                    return Variant(date.ToDate().ToUnix());
                  }),
      Row::Method(73, u"PadRight", u"ДополнитьСтрокуСправа",
                  [](Self&, Variant& text, int length, const QString& filler) {
                    // The value itself must be a text; a number is not turned into one on the way,
                    // so a caller who pads a number converts it first. PadLeft keeps the same
                    // rule.
                    if (!text.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                    return PaddedRight(text.ToText(), length, filler);
                  }),
      Row::Method(74, u"NumberInWords", u"ЧислоПрописью",
                  [](Self&, const Variant& number, const std::optional<QString>&, const QString& units) {
                    return NumberInWords(number, units);
                  }),
      Row::Method(75, u"StandardPhone", u"ПривестиТелефонКСтандартномуВиду",
                  [](Self&, const Variant& phone) {
                    // An empty value is replaced by an empty text before the call, so
                    // StandardPhone receives a text either way.
                    return StandardPhone(phone.IsEmpty() ? QString() : phone.ToText());
                  }),
      Row::Method(35, u"PadLeft", u"ДополнитьСтрокуСлева",
                  [](Self&, Variant& text, int length, const QString& filler) {
                    if (!text.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                    return PaddedLeft(text.ToText(), length, filler);
                  }),
      // To a multiple of the factor, half away from zero; a factor of 0 gives whole units.
      Row::Method(137, u"RoundByFactor", u"округлить",
                  [](Self&, Variant& number, const Variant& factor, const std::optional<Variant>&) {
                    if (!number.IsNumber() || !factor.IsNumber()) Raise(u"Неверный тип параметра");
                    // The sign of the factor is dropped, so -5 rounds just as 5 does.
                    const Currency step = factor.ToCurrency().Abs();
                    // A zero step has to leave here, before the division below. 7.5 becomes 8 and
                    // -7.5 becomes -8.
                    if (step == Currency()) return Variant(number.ToCurrency().Round(0, Rounding::kHalfAway));
                    // Dividing to 0 decimals gives a whole count of steps, and this is where the
                    // rounding to a multiple happens. For 12.5 and a factor of 5 the quotient 2.5
                    // becomes 3, and the product below is 15; -12.5 gives -15.
                    const Currency steps = number.ToCurrency().DividedBy(step, Rounding::kHalfAway, 0);
                    return Variant(steps.Times(step, Rounding::kHalfAway));
                  }),
      Row::Method(140, u"GoodsName", u"сформироватьнаименованиетовара",
                  [](Self&, const Variant& goods, const Variant& cut, const std::optional<bool>&) {
                    QString name = goods.Get(u"наименование").ToText();
                    // The second name is added, after a space, only when the cut is an object; any
                    // other value leaves the goods' name alone.
                    if (cut.IsObject()) name += u" " + cut.Get(u"наименование").ToText();
                    return name;
                  }),
      Row::Method(141, u"NameByCheckMode", u"преобразованиенаименованиятоварапорежимучека",
                  [](Self&, Variant& name, const Variant&) {
                    if (!name.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                  }),
      // The members of the same names, from a structure or a value-table row into any object;
      // only those listed, when a list is given, and never those excluded.
      Row::Method(
          143, u"FillPropertyValues", u"заполнитьзначениясвойств",
          [](Self&, const Variant& target, const Variant& source, const std::optional<Variant>& listed,
             const std::optional<QString>& excluded) {
            // The names are collected and filtered in full before the first write, so the target
            // is not touched while the source is being walked.
            QStringList names;
            // A structure yields its keys as it is iterated. Any other source is taken for a table
            // row, whose names come from the columns of the table that owns it.
            if (source.As<Structure>()) {
              for (const Variant& item : source) names << item.Get(u"Ключ").ToText();
            } else {
              for (const Variant& column : source.Call(u"Владелец").Get(u"Колонки"))
                names << column.Get(u"Имя").ToText();
            }
            // Splits a comma-separated list and trims each part, so "А, Б,,В" yields three names:
            // the empty part is skipped.
            const auto named = [](const QString& list) {
              QStringList parts;
              for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) parts << part.trimmed();
              return parts;
            };
            // A list that is left out, is not a text or holds only blanks means no restriction.
            // Without the blank test such a list would match no name and remove them all.
            if (listed && listed->IsText() && !listed->ToText().trimmed().isEmpty()) {
              const QStringList only = named(listed->ToText());
              names.removeIf([&](const QString& name) { return !only.contains(name, Qt::CaseInsensitive); });
            }
            // Exclusion runs after the list, so a name in both is dropped. With members А, Б and
            // В, the list "а, б" and the exclusion "Б", only А is copied, since case is ignored.
            if (excluded) {
              const QStringList out = named(*excluded);
              names.removeIf([&](const QString& name) { return out.contains(name, Qt::CaseInsensitive); });
            }
            for (const QString& name : names) {
              // The try stands inside the loop so that a member the target does not accept is
              // passed over and the remaining ones are still copied.
              try {
                target.Set(name, source.Get(name));
              } catch (const Error&) {
              }
            }
          }),
      // ПолучитьОписаниеТипов: the description of a column's type, which the stand's tables keep
      // and do not enforce.
      Row::Method(39, u"GetTypeDescription", u"ПолучитьОписаниеТипов",
                  [](Self&, const QString& type, const std::optional<int>& digits,
                     const std::optional<int>& fraction) {
                    // The values are matched to the names by position, so the text and the array
                    // must change together. Omitted lengths are stored as 0.
                    return Variant(Structure::Make(
                        u"Типы, Разрядность, РазрядностьДробнойЧасти"_s,
                        std::array<Variant, 3>{type, digits.value_or(0), fraction.value_or(0)}));
                  }),
      // Whether a marking code is a technical one: those the data module lists in техническиекм.
      Row::Method(62, u"IsTechnicalMark", u"ЭтоТехническийКМ",
                  [](Self& self, Variant& code) {
                    // The only row here that uses its Self. The setting is looked up on every
                    // call, so a changed list takes effect at the next one.
                    const std::optional<Variant> listed =
                        self.stand_->GetShop().settings->Find(u"техническиекм");
                    // A missing or empty setting means that no code is technical, and it is
                    // settled before the loop tries to iterate the value.
                    if (!listed || listed->IsEmpty()) return false;
                    // Codes are compared with SameValue, as in CompareTwoValues, and the first
                    // match ends the search.
                    for (const Variant& item : *listed)
                      if (SameValue(item, code)) return true;
                    return false;
                  }),
      // An empty table of the check's taxes, with the columns of the form's налогивчеке.
      Row::Method(159, u"EmptyTaxTable", u"ПолучитьПустуюТаблицуНалогов",
                  [](Self&) {
                    // Each call makes a new table, with columns in the order listed and no rows,
                    // so what one caller adds does not show up in another's table.
                    const auto table = ValueTable::Make();
                    for (const QStringView column :
                         {u"КодНалоговойГруппы", u"КодНалога", u"Секция", u"НаименованиеНалога", u"Ставка",
                          u"НалогВККМ", u"ТекстДляЧека", u"Сумма", u"СуммаНалога", u"СуммаСкидкиНаЧек",
                          u"СуммаНалогаСкидкиНаЧек"})
                      table->AddColumn(column.toString());
                    return table;
                  }),
      // The configuration's rounding of money: to kopecks unless told otherwise, halves away
      // from zero.
      Row::Method(40, u"RoundSum", u"ОкруглитьСумму",
                  [](Self&, const Variant& number, const std::optional<int>& digits) {
                    if (!number.IsNumber()) Raise(u"Неверный тип параметра");
                    // Two digits by default, so 2.345 becomes 2.35; the mode is fixed and cannot
                    // be chosen by the caller as it can in Round.
                    return RoundNumber(number, digits.value_or(2), 1);
                  }),
      // The configuration's marking functions. A fur control mark is "RU-", six digits, "-" and
      // ten letters or digits.
      Row::Method(144, u"IsFurMark", u"ОбщЭтоКИЗМехОвогоИзделия",
                  [](Self&, Variant& code) {
                    const QString text = code.ToText();
                    // The length is 3 + 6 + 1 + 10 = 20, which puts the second dash at index 9.
                    // The size test comes first and keeps that index in range. The prefix is
                    // matched with its case.
                    return text.size() == 20 && text.startsWith(u"RU-") && text[9] == u'-';
                  }),
      Row::Method(146, u"StrToAnsi", u"strtoansi",
                  [](Self&, const QString& text) {
                    // An empty text has no first byte, and at(0) below needs one.
                    if (text.isEmpty()) Raise(u"Пустая строка");
                    // Only the first character counts. The step through uint8_t keeps bytes above
                    // 127 positive where char is signed: byte 0xC0 gives 192, not -64.
                    return static_cast<int32_t>(static_cast<uint8_t>(ToAnsi(text.left(1)).at(0)));
                  }),
      Row::Method(147, u"DecToHex", u"dectohex",
                  [](Self&, const Variant& number, int width) {
                    // A text is parsed as a decimal number, and one that does not parse counts as
                    // 0.
                    const qlonglong n = number.IsText() ? number.ToText().toLongLong() : number.ToInt64();
                    // The width is a minimum: 255 with width 4 gives "00FF", while 4096 with width
                    // 2 stays "1000".
                    return QString::number(n, 16).toUpper().rightJustified(width, u'0');
                  }),
      Row::Method(148, u"Power", u"глВозвестиВСтепень",
                  [](Self&, const Variant& base, const Variant& exponent) {
                    // The power is computed in double, so fractional exponents work, but the
                    // result is not an exact decimal as Currency results are.
                    return std::pow(base.ToDouble(), exponent.ToDouble());
                  }),
      // "dd.mm.yy" or "dd.mm.yy hh:mm[:ss]", as the marking code's dates are given; the second
      // argument when the text reads as no date.
      Row::Method(149, u"CommonDate", u"ОбщДата",
                  [](Self&, Variant& value, const std::optional<Variant>& otherwise) {
                    const QString t = value.ToText();
                    const int day = t.left(2).toInt();
                    const int month = t.mid(3, 2).toInt();
                    // toInt gives 0 for a part that is not a number, so the lower bounds also turn
                    // away texts with letters in the day or month. Eight characters are the least
                    // that hold "dd.mm.yy".
                    if (t.size() < 8 || day < 1 || day > 31 || month < 1 || month > 12)
                      return otherwise.value_or(Variant());
                    // The fields sit at fixed positions: hours at 9, minutes at 12, seconds at 15.
                    // "05.03.24 14:30" has 14 characters, so its seconds stay 0; with ":15" added
                    // it has 17 and they are read.
                    const int hour = t.size() > 8 ? t.mid(9, 2).toInt() : 0;
                    const int minute = t.size() > 8 ? t.mid(12, 2).toInt() : 0;
                    const int second = t.size() > 14 ? t.mid(15, 2).toInt() : 0;
                    // The two-digit year always falls in this century: 24 becomes 2024.
                    return Variant(
                        DateTime::Make(t.mid(6, 2).toInt() + 2000, month, day, hour, minute, second));
                  }),
      // The Base64 text of the bytes that a hexadecimal text spells; no hexadecimal gives empty.
      Row::Method(152, u"Base64OfHex", u"получитьbase64изhexстроки",
                  [](Self&, const QString& hex) {
                    // The digits are decoded to bytes first, so "4D61" stands for two bytes and
                    // gives "TWE=". Base64OfText instead encodes the characters of its argument as
                    // UTF-8.
                    return QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64());
                  }),
      Row::Method(409, u"DateFromUnix", u"ПреобразоватьДатуИзФорматаUnix",
                  [](Self&, const Variant& seconds) {
                    if (!seconds.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
                    // The seconds are taken as 64 bits, so moments after January 2038 are not cut
                    // to a 32-bit range.
                    return DateTime::FromUnix(seconds.ToInt64());
                  }),
      Row::Method(414, u"Base64OfText", u"получитьстрокуbase64",
                  [](Self&, const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }),
      Row::Method(415, u"Base64String", u"Base64Строка",
                  [](Self&, const Variant& data) { return Base64Lines(data); }),
  };
}

}  // namespace tillon::onec
