// The configuration's typical values of EDO Lite and GISMT codes, and the small conversions that the
// rest of the module leans on.

#include <array>
#include <initializer_list>

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Maps the services' many codes to the few typical values used by the configuration, and holds
// small conversions for results, products, dates and identifiers. The EDO Lite code functions each
// give a table of rows to one lookup, which returns the row's typical value or a fallback. The
// other functions are independent of each other, apart from the type check that the product
// property reader uses. None of them keeps state between calls.
struct CodeRow {
  std::initializer_list<int32_t> codes;
  int32_t typical;
};

// Rows are searched in order and the first match wins, so a code listed in two rows would get the
// value of the earlier one.
int32_t Typical(std::initializer_list<CodeRow> rows, int32_t code, int32_t otherwise) {
  for (const CodeRow& row : rows) {
    for (const int32_t each : row.codes)
      if (each == code) return row.typical;
  }
  return otherwise;
}

}  // namespace

// Several document codes share one type: 504, 505, 804 and 805 all give 3. An unlisted code gives
// 0, which no row uses.
int32_t получитьтиповоезначениетипадокумента_эдоlite_инт(int32_t code) {
  return Typical({{{500, 501, 800, 801}, 1},
                  {{502, 802}, 2},
                  {{504, 505, 804, 805}, 3},
                  {{200, 201, 400, 401}, 4},
                  {{202, 402}, 5},
                  {{204, 205, 404, 405}, 6}},
                 code, 0);
}

int32_t получитьтиповоезначениестатусадокумента_эдоlite_инт(const Value& code) {
  // Emptiness is tested before the conversion to a number because 0 is a real status here, and a
  // missing status must give -1 instead.
  if (code.IsEmpty()) return -1;
  return Typical({{{0}, 0},
                  {{1, 11, 51, 52, 53, 54, 81}, 1},
                  {{2, 12}, 2},
                  {{3, 13}, 3},
                  {{4, 61, 62, 63}, 4},
                  {{5, 15}, 5},
                  {{7}, 7},
                  {{8, 14}, 8},
                  {{9}, 9},
                  {{10, 41, 42, 43, 44}, 10}},
                 GenToInteger(code), -1);
}

// Compares without regard to case. An empty status and an unfamiliar one both give -1, so callers
// cannot tell them apart.
int32_t получитьтиповоезначениестатусадокумента_гисмт_инт(const QString& status) {
  if (status.isEmpty()) return -1;
  const QString upper = status.toUpper();
  if (upper == u"IN_PROGRESS" || upper == u"WAIT_FOR_CONTINUATION") return 0;
  if (upper == u"CHECKED_OK") return 1;
  if (upper == u"CHECKED_NOT_OK" || upper == u"PROCESSING_ERROR" || upper == u"PARSE_ERROR") return 2;
  return -1;
}

// The common shape of a function result. Результат starts empty, which callers read as failure,
// and the error texts start as empty strings so they can be copied without a check.
Value получитьбазовыйвозвратфункции_вар() {
  const Value result = NewObject(u"соответствие");
  result.Call(u"вставить", u"Результат"_s, Value());
  result.Call(u"вставить", u"КодСостояния"_s, 0);
  result.Call(u"вставить", u"ОписаниеОшибки"_s, QString());
  result.Call(u"вставить", u"ПолноеОписаниеОшибки"_s, QString());
  return result;
}

Value получитьпустыеданныепродукта_вар() {
  const Value product = NewObject(u"соответствие");
  for (const QStringView key :
       {u"КодТовара", u"НаименованиеТовара", u"КодыИдентификации", u"ЕдиницаИзмерения",
        u"НаименованиеЕдиницы", u"Цена", u"Количество", u"Сумма", u"СуммаБезНДС", u"СтавкаНДС", u"СуммаНДС"})
    product.Call(u"вставить", key.toString());
  return product;
}

bool ЭтоТипа(const Value& value, QStringView type_name) {
  const Value global = AppDispatch();
  return GenToBoolean(global.Call(u"сравнитьдвазначения",
                                  global.Call(u"получитьтипзначенияпеременной", value),
                                  global.Call(u"получитьтиппоимени", type_name)));
}

// A corrected property arrives as a map with current and previous; current wins, and previous
// serves only when current is empty. A value that is not a map is returned unchanged.
Value получитьзначениесвойствапродукцииукд_вар(const Value& value) {
  if (!ЭтоТипа(value, u"Соответствие")) return value;
  const Value current = GenGetItem(value, u"current"_s);
  return current.IsEmpty() ? GenGetItem(value, u"previous"_s) : current;
}

QString получитьхостсерверабезпротокола_стр(const QString& address) {
  return GenStrReplace(GenStrReplace(address, u"https://"_s, {}), u"http://"_s, {});
}

Value преобразоватьстрокитаблицывсоответствия_вар(const Value& rows) {
  const Value array = NewObject(u"массив");
  // The columns are reached through the first row's owner, so an empty collection has to return
  // before that row is asked for.
  if (GenToInteger(rows.Call(u"количество")) == 0) return array;
  const Value columns = GenGetItem(rows, 0).Call(u"владелец").Call(u"колонки");
  for (const Value row : rows) {
    const Value map = NewObject(u"соответствие");
    for (const Value column : columns) {
      const Value name = column.Get(u"имя");
      map.Call(u"вставить", name, GenGetItem(row, name));
    }
    array.Call(u"добавить", map);
  }
  return array;
}

QString привестистрокуbase64кформатированномузначению_стр(const QString& text) {
  return GenStrReplace(GenStrReplace(text, GenChar(13), {}), GenChar(10), {});
}

QString привестиреквизиткформатированномузначению_стр(const Value& value, int32_t type_code) {
  const Value global = AppDispatch();
  const Value type =
      global.Call(u"справочники").Call(u"типыреквизитовдокумента").Call(u"найтипокоду", type_code);
  const Value subtype = type.Get(u"подтипреквизита");
  const Value kind = type.Get(u"типреквизита");
  return GenString(global.Call(u"получитьформатированноезначениереквизитадокумента", value, kind, subtype));
}

// An 18-character code gets the prefix 00 and becomes 20 characters long. Other lengths pass
// unchanged, so a code that already has the prefix does not get it twice.
QString привестикодидентификатораупаковкикsscc_стр(const QString& code) {
  return GenStrLen(code) == 18 ? u"00"_s + code : code;
}

// Strips the separators and reads what is left as a date; blank or unreadable text gives an empty
// value instead of an exception.
Value преобразоватьстрокустранногоформатавдату(const Value& text) {
  QString digits = GenString(text);
  for (const QStringView character : {u"'", u"-", u":", u".", u"T", u"t", u"Z", u"z"})
    digits = GenStrReplace(digits, character.toString(), {});
  // Fourteen digits cover the year to the second, so fractions of a second and any offset behind
  // them are cut off. The time is not shifted to another zone.
  digits = GenLeft(digits, 14);
  try {
    if (digits.isEmpty()) return {};
    return GenTextToDate(digits);
  } catch (const Error&) {
    return {};
  }
}

}  // namespace tillon::cashier
