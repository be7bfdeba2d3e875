/*
 * Splits scanned codes into element tables and derives from them the separated text and the
 * barcode kind. parsegs1 picks the tables and the order of attempts, parsegs1_ex walks the
 * segments, and TakeElement cuts one element at a time off the front. A parse is all or nothing:
 * one piece that fits no identifier empties the table. Codes of 29 characters that give no such
 * table get a second chance as a fixed layout, marked by a "not_gs1" row that the other functions
 * look for. The configuration is reached through AppDispatch, so a connection has to be set before
 * parsing.
 */
#include "cashier/compiled/marking/gs1.h"

#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Global() { return AppDispatch(); }
Value Data() { return AppDispatch().Get(u"тиллон5_dataaccess"); }
Value Objects() { return AppDispatch().Get(u"менеджеробъектов"); }

// The price alphabet of the 29-character layout, index 0 first.
constexpr QStringView kBase80 =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"%&'*+-./_,:;=<>?";

// Without a column the value is sought in the whole row, not in "ai" alone.
bool Has(const Value& table, QStringView value, QStringView column = {}) {
  const Value row = column.isEmpty() ? table.Call(u"найти", value) : table.Call(u"найти", value, column);
  return !row.IsEmpty();
}

int32_t Count(const Value& table) { return GenToInteger(table.Call(u"количество")); }

// True for an empty text as well; the caller sorts that out by length.
bool AllDigits(QStringView text) {
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// One element from the start of `line`: true when a candidate fitted and was cut off.
bool TakeElement(QString& line, const Value& table, const Value& description, const Value& override_table) {
  // Tries identifiers of 4, 3 and then 2 characters, so the longest one that fits wins. `line` and
  // `table` change only on success; a candidate that fails leaves both as they were for the next
  // shorter one.
  const Value global = Global();
  for (int32_t k = 4; k >= 2; --k) {
    // At least one character has to remain after the identifier.
    if (k > line.size() - 1) continue;
    const QString candidate = line.left(k);
    Value row;
    // An override row replaces the description's row for the same identifier; identifiers it lacks
    // still come from the description.
    if (!override_table.IsEmpty()) row = override_table.Call(u"найти", candidate, u"AI");
    if (row.IsEmpty()) row = description.Call(u"найти", candidate, u"AI");
    if (row.IsEmpty()) continue;
    const Value main = description.Call(u"найти", candidate, u"AI");
    // Once "01" is in the table, "02" and "00" are no longer taken as identifiers.
    if ((candidate == u"02" || candidate == u"00") && Has(table, u"01", u"ai")) continue;

    int32_t digits = 0;
    QString point;
    // For "3103001234" with identifier "310" the point is "3", the value starts at offset 4, and
    // "001234" becomes 1.234.
    if (Value(0) < row.Get(u"point")) {
      point = line.mid(k, 1);
      digits = GenToInteger(global.Call(u"общчисло", point));
    }
    const qsizetype start = k + point.size();
    const qsizetype rest = line.size() - start;
    const int32_t max_length = GenToInteger(row.Get(u"maxlength"));
    QString raw;
    // More text than the maximum is cut there, and the remainder is left for the next element. A
    // maximum of 0 sets no limit.
    if (rest > max_length) {
      raw = max_length > 0 ? line.mid(start, max_length) : line.mid(start);
    } else if (rest < GenToInteger(row.Get(u"minlength"))) {
      continue;
    } else {
      raw = line.mid(start);
    }
    const Value value = convertvalueai(raw, row.Get(u"datatype"), digits);
    if (value.IsEmpty()) continue;

    line = line.mid(start + raw.size());
    // The flag comes from the description even when an override gave the lengths. With "21"
    // described as 1 to 20 and overridden as exactly 7, the element stays variable and gets a
    // separator in adddelimitermc.
    const bool fixed =
        !main.IsEmpty() &&
        global.Call(u"СравнитьДваЗначения", main.Get(u"maxlength"), main.Get(u"minlength")).ToBool();
    // The decimals digit as the code holds it: a 0 there is a digit like any other.
    addrowgs1(table, candidate, value, row.Get(u"name"), raw, fixed, point);
    return true;
  }
  return false;
}

}  // namespace

Value getemptytablegs1() {
  const Value table = NewObject(u"таблицазначений");
  const Value columns = table.Call(u"колонки");
  for (const QStringView name : {u"ai", u"value", u"name", u"value_raw", u"fixed_length", u"ai_point"}) {
    columns.Call(u"добавить", name);
  }
  return table;
}

void addrowgs1(const Value& table, const Value& ai, const Value& value, const Value& name,
               const Value& value_raw, const Value& fixed_length, const Value& ai_point) {
  const Value row = table.Call(u"добавить");
  row.Set(u"ai", ai);
  row.Set(u"value", value);
  row.Set(u"name", name);
  row.Set(u"value_raw", value_raw);
  row.Set(u"fixed_length", fixed_length);
  row.Set(u"ai_point", ai_point);
}

// Each line is one segment between separators, so no element can reach across a separator. The
// first failure clears what earlier segments gave, and callers see either a full parse or Empty.
Value parsegs1_ex(const QString& code, const Value& description, const Value& override_table) {
  const Value table = getemptytablegs1();
  const int32_t lines = GenStrLineCount(code);
  for (int32_t n = 1; n <= lines; ++n) {
    QString line = GenStrGetLine(code, n);
    bool failed = false;
    while (!GenIsBlankString(line)) {
      if (!TakeElement(line, table, description, override_table)) {
        table.Call(u"очистить");
        failed = true;
        break;
      }
    }
    if (failed || Count(table) == 0) break;
  }
  return Count(table) == 0 ? Value() : table;
}

Value parsegs1(const QString& code) {
  Value result;
  // Sixteen characters are just "01" and its 14 digits. The leading 0 admits "01", "00" and the
  // GTIN that opens the 29-character layout.
  if (code.size() < 16 || !code.startsWith(u'0')) return result;
  // A separator in the very first position does not count.
  bool separated = code.indexOf(kGroupSeparator, 1) > 0;

  if (code.startsWith(u"01") || code.startsWith(u"00")) {
    const Value data = Data();
    const Value description = data.Call(u"получитьтаблицуописанияип");
    if (!description.IsEmpty()) {
      QString lines = code;
      lines.replace(kGroupSeparator, u'\n');
      if (separated) {
        result = parsegs1_ex(lines, description, Value());
        // Dropping the flag after a failed separated parse opens the way to the override tables
        // and to the 29-character layout.
        if (result.IsEmpty()) separated = false;
      }
      if (!separated) {
        const Value overrides = data.Call(u"получитьмассивтаблицпереопределенияописанияип");
        Value best;
        if (!overrides.IsEmpty()) {
          for (const Value override_table : overrides) {
            const Value parse = parsegs1_ex(lines, description, override_table);
            // The strict comparison keeps the earlier table when two parses give equally many
            // elements.
            if (!parse.IsEmpty() && (best.IsEmpty() || Count(parse) > Count(best))) best = parse;
          }
        }
        if (!best.IsEmpty() && Count(best) == 0) best = Value();
        result = best;
      }
    }
  }

  if (result.IsEmpty() && code.size() == 29 && !separated) {
    // By position: 14 digits of GTIN, 7 characters of serial, 4 of price; the last 4 are not kept.
    // A GTIN of zero or one that is no number refuses the code.
    const Value number = Global().Call(u"общчисло", code.left(14));
    const int64_t gtin = number.IsNumber() ? number.ToInt64() : 0;
    if (gtin > 0) {
      result = getemptytablegs1();
      addrowgs1(result, u"01", gtin, u"gtin", code.left(14), true, QString());
      addrowgs1(result, u"21", code.mid(14, 7), u"Serial Number", code.mid(14, 7), true, QString());
      addrowgs1(result, u"8005", convert80to10(code.mid(21, 4)), u"Price per Unit of Measure",
                code.mid(21, 4), true, QString());
      // The marker stops adddelimitermc from rebuilding the code and turns the kind into "KMK".
      addrowgs1(result, u"not_gs1", 1, QString(), QString(), true, QString());
    }
  }
  return result;
}

Value convertvalueai(const QString& text, const Value& data_type, int32_t digits) {
  // A type that is not a number becomes -1 and ends in the default branch, as Empty.
  const int32_t type = data_type.IsNumber() ? data_type.ToInt() : -1;
  switch (type) {
    case 0: return GenTrimAll(text);
    case 1: {
      Value number = strtovarint(text, Value());
      if (!number.IsEmpty() && digits > 0) {
        const Value power = Global().Call(u"глвозвестивстепень", 10, digits);
        number = number.ToDouble() / power.ToDouble();
      }
      return number;
    }
    case 2: {
      // Turns "yymmdd" into "dd.mm.yy": "251200" gives "00.12.25", and its day 00 then becomes 01.
      // Characters from the seventh on are read as the time.
      QString date = GenMid(text, 5, 2) + u'.' + GenMid(text, 3, 2) + u'.' + GenMid(text, 1, 2);
      if (date.startsWith(u"00")) date.replace(0, 2, u"01"_s);
      if (text.size() > 6) {
        date += u' ' + GenMid(text, 7, 2) + u':' + GenMid(text, 9, 2) + u':' + GenMid(text, 11, 2);
      }
      // ByRef needs a variable that the called function may write to.
      Value given = date;
      return Global().Call(u"общдата", ByRef(given), Value());
    }
    default: return Value();
  }
}

Value strtovarint(const QString& text, const Value& otherwise) {
  // Keeps a text like "1e3456" from being read as a number with an exponent.
  if (text.toUpper().contains(u'E')) return otherwise;
  Value given = text;
  Value fallback = otherwise;
  return Global().Call(u"общчисло", ByRef(given), ByRef(fallback));
}

// Reads the characters as base-80 digits, highest first: "AABA" is 0, 0, 1, 0 and gives 80. "AAAA"
// is a valid 0, so the result cannot tell a zero price from a refused text.
int64_t convert80to10(const QString& text) {
  if (text.size() != 4) return 0;
  int64_t sum = 0;
  for (const QChar c : text) {
    const qsizetype index = kBase80.indexOf(c);
    if (index < 0) return 0;
    sum = sum * 80 + index;
  }
  return sum;
}

QString strtobytearray_стр(const QString& text) {
  const Value global = Global();
  QString result;
  for (const QChar c : text) {
    const Value code = global.Call(u"strtoansi", QString(c));
    result += GenString(global.Call(u"dectohex", code, 2));
  }
  return result;
}

QString adddelimitermc(const QString& code) {
  if (code.contains(kGroupSeparator)) return code;
  const Value table = parsegs1(code);
  // A single element needs no separator, and the 29-character layout has no identifiers in its
  // text to join.
  if (table.IsEmpty() || Count(table) <= 1 || Has(table, u"not_gs1")) return code;
  QString joined;
  const int32_t count = Count(table);
  int32_t index = 0;
  for (const Value row : table) {
    ++index;
    joined += GenString(row.Get(u"ai")) + GenString(row.Get(u"ai_point")) + GenString(row.Get(u"value_raw"));
    // A separator follows each variable element except the last: "21abcdefg93AbCd" gets one before
    // "93".
    if (!GenToBoolean(row.Get(u"fixed_length")) && index < count) joined += kGroupSeparator;
  }
  return joined;
}

QString getbarcodetype_стр(const Value& code, Value parse) {
  Value form = Objects().Call(u"получитьобщийобъект", u"Регистрация.Форма");
  Value text = code;
  const HookName before{u"ProtectedModules.GetBarcodeType.ПредОбработка"};
  // A hook that takes the request over decides the answer; otherwise it may still have changed the
  // text and the parse used below.
  if (auto taken = PreProcess(FindHook(before, ByRef(form)), ByRef(text), ByRef(parse)))
    return GenString(*taken);

  QString result;
  Value trimmed = GenTrimAll(GenString(text));
  const qsizetype length = trimmed.ToText().size();
  if (length > 14) {
    if (Global().Call(u"общэтокизмеховогоизделия", ByRef(trimmed)).ToBool()) {
      result = u"MI"_s;
    } else {
      // A parse handed in by the caller is reused, which spares a second pass over the tables.
      if (parse.IsEmpty()) parse = parsegs1(trimmed.ToText());
      if (!parse.IsEmpty() && Has(parse, u"01", u"ai") && Has(parse, u"21", u"ai")) {
        result = Has(parse, u"not_gs1") ? u"KMK"_s : u"GS1.M"_s;
      }
      // The two lengths matter only when neither the fur check nor the GS1 check named a kind.
      if (result.isEmpty() && length == 68) result = u"EGAIS20"_s;
      if (result.isEmpty() && length == 150) result = u"EGAIS30"_s;
    }
  } else if (AllDigits(trimmed.ToText())) {
    // Length alone decides among digit texts, without a check digit: thirteen zeros are "EAN13".
    // An empty text matches no length and stays "".
    if (length == 13) result = u"EAN13"_s;
    if (length == 8) result = u"EAN8"_s;
    if (length == 14) result = u"ITF14"_s;
  }
  return result;
}

}  // namespace tillon::cashier
