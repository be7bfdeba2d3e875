// Dates and numbers as EGAIS files carry them, the filter check of a file and the key fields of a
// waybill or a certificate B.
#include <algorithm>
#include <vector>

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

// Converts dates and numbers between platform values and EGAIS text, and reads two kinds of answer
// out of XML files. The filter check streams through a file node by node and can stop at the first
// wrong value, while the key field reader loads the file as a tree and looks nodes up by name.
// Both report through a result structure with a code and a text, and turn a file that can't be
// read into a failed result.
QString егс_обработатьдату_стр(const Value& date) {
  QString text = GenString(AppDispatch().Call(u"вернутьзначениекакстроку", date));
  for (const QStringView part : {u" ", u".", u":"}) text = GenStrReplace(text, part.toString(), QString());
  return text;
}

// Works on the caller's string in place. "2024-03-05T14:07:09.123" loses its separators and
// becomes "20240305140709.123"; the point is then at position 15, so the first 14 characters
// remain, "20240305140709". A caller that still needs the original text must pass a copy.
DateTime егс_преобразоватьстрокувдату_дат(QString& text) {
  const DateTime empty = AppDispatch().Call(u"получитьпустуюдату").ToDate();
  for (const QStringView part : {u"-", u"T", u":"}) text = GenStrReplace(text, part.toString(), QString());
  // The caller's text keeps the cut form too: the digits without a fraction of a second.
  if (const int32_t point = GenStrFind(text, u"."_s); point > 0) text = GenLeft(text, point - 1);
  // Text that can't be converted yields the platform's empty date instead of an error, so callers
  // can't tell a bad date from an empty one.
  try {
    return GenTextToDate(text);
  } catch (const Error&) {
    return empty;
  }
}

QString егс_получитьдатувформатеxml_стр(const Value& date, const Value& with_time) {
  const Value global = AppDispatch();
  if (GenToBoolean(with_time)) return GenString(global.Call(u"xmlстрока", date));
  return GenString(global.Call(u"глформат", date, u"ДФ=\"гггг-ММ-дд\""_s));
}

// "12,5" becomes "12.5"; text without a comma comes back unchanged.
QString получитьчисловформатеxml_стр(const QString& number) { return GenStrReplace(number, u","_s, u"."_s); }

Value егс_проверить_xml_файл_по_фильтру_вар(const QString& file_name, const Value& filter) {
  const Value result = egais::NewResult();
  Value reader = NewObject(u"чтениеxml");
  QString wanted;
  // Each key must match exactly once: an element that stands twice fails the file as a key that
  // never occurs does, and one key matched twice never stands in for another never matched. The
  // file passes only then, and when every text read after a matching element was its value.
  std::vector<int> matches(std::max(0, GenToInteger(filter.Call(u"количество"))), 0);
  try {
    reader.Call(u"открытьфайл", file_name);
    const Value start = egais::NodeType(u"началоэлемента");
    const Value text = egais::NodeType(u"текст");
    // Set by a matching element and cleared by the next text node that holds the wanted value.
    // Text met while it is unset is ignored.
    bool marked = false;
    bool reached_end = true;
    while (GenToBoolean(reader.Call(u"прочитать"))) {
      const Value type = reader.Get(u"типузла");
      if (egais::SameValues(start, type)) {
        // The colon is dropped but the prefix stays, so "wb:Number" is compared as "WBNUMBER".
        // Filter keys are only trimmed and upper-cased, hence they must be given without the
        // colon.
        const QString name =
            GenStrReplace(GenTrimAll(GenString(reader.Get(u"имя"))).toUpper(), u":"_s, QString());
        // Counts along with the filter loop, so that a match is booked under the key's own
        // position in matches.
        size_t index = 0;
        for (const Value item : filter) {
          const size_t position = index++;
          if (GenTrimAll(GenString(item.Get(u"ключ"))).toUpper() != name) continue;
          wanted = GenTrimAll(GenString(item.Get(u"значение")).toUpper());
          if (position < matches.size()) ++matches[position];
          marked = true;
          // The first equal key takes the element. Were two keys equal after trimming and
          // upper-casing, the second would stay at 0 matches and the file would fail.
          break;
        }
      } else if (marked && egais::SameValues(text, type)) {
        if (GenTrimAll(GenString(reader.Get(u"значение"))).toUpper() != wanted) {
          // Despite its name, the flag turns false only on a wrong value. Leaving by break rather
          // than return lets the reader be closed below.
          reached_end = false;
          break;
        }
        marked = false;
      }
    }
    reader.Call(u"закрыть");
    // With an empty filter there are no counts to check, so a file that reads to its end passes.
    if (reached_end && std::ranges::all_of(matches, [](int count) { return count == 1; })) {
      egais::Succeed(result);
    } else {
      // A mismatch is an ordinary answer: it gets a code with an empty text and no log entry,
      // unlike the read error below.
      egais::Fail(result, получитькодошибкипоописанию_инт(u"ФильтрНеПодошел"_s), QString());
    }
  } catch (const Error& error) {
    const int32_t code = получитькодошибкипоописанию_инт(u"ОшибкаЧтенияXMLФайла"_s);
    const QString message = u"Ошибка чтения файла \"" + file_name + u"\"";
    egais::Fail(result, code, message);
    egais::Log(code, message + u": " + error.Message(), u"ОшибкаЧтенияXMLФайла"_s);
  }
  return result;
}

namespace {

// The views point at string literals, which live as long as the program, so the struct owns
// nothing.
struct KeyFieldNames {
  QStringView number, date, shipper, positions, word;
};

// Fails `result` with an element that is missing, and logs it.
void Missing(const Value& result, const QString& code_name, const QString& text) {
  const int32_t code = получитькодошибкипоописанию_инт(code_name);
  egais::Fail(result, code, text);
  egais::Log(code, text, u"ВФайлеXML_НеНайденУзел"_s);
}

}  // namespace

// The values are stored only after the required nodes have been found, so a failed result keeps
// its initial fields. A count of -1 therefore means that positions were not read, and 0 that the
// node has no child rows.
Value егс_получитьзначенияключевыхполейфайлаxml_вар(const QString& file_name, const QString& kind) {
  const Value result = egais::NewResult({{u"НомерТТН", QString()},
                                         {u"ДатаТТН", QString()},
                                         {u"ClientID_Поставщика", QString()},
                                         {u"КоличествоПозицийНоменклатуры", -1},
                                         {u"Identity", QString()}});
  KeyFieldNames names;
  if (kind == u"СправкаБ") names = {u"WBNUMBER", u"WBDATE", u"SHIPPER", u"CONTENT", u"справки Б"};
  if (kind == u"ТТН") names = {u"NUMBER", u"DATE", u"SHIPPER", u"CONTENT", u"ТТН"};
  // Nothing here raises to the caller: a file that does not read is a file without a tree.
  Value tree;
  try {
    tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  } catch (const Error&) {
  }
  if (tree.IsEmpty()) {
    const int32_t code = получитькодошибкипоописанию_инт(u"ОшибкаФормированияДереваЗначенийФайлаПодписи"_s);
    egais::Fail(result, code,
                u"Ошибка разбора файла " + names.word.toString() + u" \"" + file_name +
                    u"\" : ошибка формирования дерева значений файла");
    // The logged text leaves out the file name that the caller's message carries.
    egais::Log(
        code,
        u"Ошибка разбора файла " + names.word.toString() + u": ошибка формирования дерева значений файла",
        u"ОшибкаФормированияДереваЗначенийФайлаXML"_s);
    return result;
  }
  const Value rows = egais::RowsOf(tree);
  const QString column = u"НаименованиеБезПеремВРег"_s;
  const auto find = [&](QStringView name) { return найтивстроках_вар(rows, name.toString(), column); };
  const QString missing_node = u"ВФайлеXML_НеНайденУзел"_s;
  const Value number = find(names.number);
  if (number.IsEmpty())
    return Missing(result, missing_node, u"не найден узел " + names.number.toString()), result;
  const Value date = find(names.date);
  if (date.IsEmpty())
    return Missing(result, missing_node, u"не найден узел " + names.date.toString()), result;
  const Value shipper = find(names.shipper);
  if (shipper.IsEmpty())
    return Missing(result, missing_node, u"не найден узел " + names.shipper.toString()), result;
  // Searched among the shipper's own rows, because a search from the top could return the
  // identifier of another party.
  const Value client = найтивстроках_вар(egais::RowsOf(shipper), u"CLIENTREGID"_s, column);
  if (client.IsEmpty()) {
    return Missing(result, u"ВФайлеТТН_НеНайденУзел"_s, u"не найден узел CLIENTREGID подузла SHIPPER"_s),
           result;
  }
  const Value positions = find(names.positions);
  if (positions.IsEmpty())
    return Missing(result, missing_node, u"не найден узел " + names.positions.toString()), result;

  // Identity is optional: without the header, the waybill node or the identity itself the result
  // still succeeds, with an empty string in this field.
  Value identity;
  if (kind == u"СправкаБ") {
    const Value header = find(u"HEADER");
    if (!header.IsEmpty()) identity = egais::Child(header, u"IDENTITY");
  } else if (kind == u"ТТН") {
    // The newest version is tried first and the first node found wins, so the plain WAYBILL name
    // is the last resort. The true argument makes the platform's search include nested rows.
    Value waybill = rows.Call(u"найти", u"WAYBILL_V4"_s, column, true);
    if (waybill.IsEmpty()) waybill = rows.Call(u"найти", u"WAYBILL_V3"_s, column, true);
    if (waybill.IsEmpty()) waybill = find(u"WAYBILL_V2");
    if (waybill.IsEmpty()) waybill = find(u"WAYBILL");
    if (!waybill.IsEmpty()) identity = egais::Child(waybill, u"IDENTITY");
  }
  egais::Succeed(result);
  egais::Put(result, u"НомерТТН", egais::ValueText(number));
  egais::Put(result, u"ДатаТТН", egais::ValueText(date));
  egais::Put(result, u"ClientID_Поставщика", egais::ValueText(client));
  egais::Put(result, u"КоличествоПозицийНоменклатуры",
             GenToInteger(egais::RowsOf(positions).Call(u"количество")));
  egais::Put(result, u"Identity", identity.IsEmpty() ? QString() : egais::ValueText(identity));
  return result;
}

}  // namespace tillon::cashier
