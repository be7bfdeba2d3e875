// EGAIS's receipt of registration for an inventory act: the certificates A and B it registered for
// each position, with the ranges of excise stamps of each certificate B.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

const QString kColumn = u"НаименованиеБезПеремВРег"_s;

// The code shared by the absent nodes of this receipt, looked up by its description at each call.
int32_t Missing() { return егс_получитькодошибкипоописанию_инт(u"ВФайлеXML_НеНайденУзел"_s); }

}  // namespace

// Reads one MARKINFO row: its stamp type and its ranges, one table line for each child of RANGES.
// The table goes into the result only after the last range is read, so on a failure
// ТаблДиапазоныМарок is still Empty and no partial list gets out.
Value егс_получитьструктуруинформацииодиапазонахмарокпоузлу_вар(const Value& row) {
  const Value result = egais::NewResult({{u"ТипМарки", QString()}, {u"ТаблДиапазоныМарок", Value()}});
  const Value type = egais::Child(row, u"TYPE");
  // The comma expression fills in the failure first and then returns the same result.
  if (type.IsEmpty()) return egais::Fail(result, Missing(), u"не найден узел \"TYPE\" (тип марки)"_s), result;
  const Value ranges = egais::Child(row, u"RANGES");
  if (ranges.IsEmpty()) return egais::Fail(result, Missing(), u"не найден узел \"RANGES\""_s), result;
  const Value table = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"ИдентификаторДиапазонаВСписке", u"Серия", u"НачальныйНомер", u"КонечныйНомер"})
    table.Get(u"колонки").Call(u"добавить", column.toString());
  for (const Value range : egais::RowsOf(ranges)) {
    const QString identity = egais::ChildText(range, u"IDENTITY");
    // Despite its name this text stands in front of the message. With identity "3" and no RANK the
    // description reads: для строки раздела справки "Б" 3 не найден узел "RANK" (серия марки). A
    // range without an identity is still read, and its message simply has no such lead.
    const QString suffix =
        identity.isEmpty() ? QString() : u"для строки раздела справки \"Б\" " + identity + u" ";
    QString values[3];
    // Each pair is the element to look for and its wording in the error. The order matters:
    // values[0], values[1] and values[2] are written below as the series, the first number and the
    // last number.
    constexpr QStringView kParts[][2] = {{u"RANK", u"\"RANK\" (серия марки)"},
                                         {u"START", u"\"START\" (начальный номер диапазона марок)"},
                                         {u"LAST", u"\"LAST\" (конечный номер диапазона марок)"}};
    for (int i = 0; i < 3; ++i) {
      const Value node = egais::Child(range, kParts[i][0]);
      // Only an absent node fails the whole list. A node that is present but empty is accepted and
      // gives an empty text.
      if (node.IsEmpty()) {
        egais::Fail(result, Missing(), suffix + u"не найден узел " + kParts[i][1].toString());
        return result;
      }
      values[i] = egais::ValueText(node);
    }
    // The line is added after the three nodes have been found, and the numbers are stored as
    // texts, which keeps any leading zeros.
    const Value line = table.Call(u"добавить");
    line.Set(u"ИдентификаторДиапазонаВСписке", identity);
    line.Set(u"Серия", values[0]);
    line.Set(u"НачальныйНомер", values[1]);
    line.Set(u"КонечныйНомер", values[2]);
  }
  egais::Succeed(result);
  egais::Put(result, u"ТипМарки", egais::ValueText(type));
  egais::Put(result, u"ТаблДиапазоныМарок", table);
  return result;
}

// Walks the tree from HEADER to CONTENT, then through each position to its INFORMF2 items and
// their MARKINFO. The first absent required node ends the reading. Both tables are local until the
// end, so a failed result holds neither the header nor the positions read so far.
Value разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(const QString& file_name) {
  const Value result =
      egais::NewResult({{u"СтрШапка", Value()}, {u"ТаблСодержимое", Value()}, {u"ТекстФайла", QString()}});
  const QString prefix = u"Ошибка разбора файла \"" + file_name + u"\": ";
  // Ends the reading from any depth: it puts the file name in front of the text and returns the
  // result. The code is that of an absent node unless the caller passes another.
  const auto fail = [&](const QString& text, int32_t code = Missing()) {
    egais::Fail(result, code, prefix + text);
    return result;
  };
  const Value rows = egais::RowsOf(чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name));
  // The owner is optional: without FSRAR_ID the header gets an empty text, whereas an absent
  // HEADER is a failure.
  const Value owner = найтивстроках_вар(rows, u"FSRAR_ID"_s, kColumn);
  const Value header_node = найтивстроках_вар(rows, u"HEADER"_s, kColumn);
  if (header_node.IsEmpty()) return fail(u"не найден узел \"HEADER\""_s);
  const Value header =
      egais::NewStructure({{u"FSRAR_ID", owner.IsEmpty() ? QString() : egais::ValueText(owner)},
                           {u"ИдентификаторДокументаКлиентский", egais::ChildText(header_node, u"IDENTITY")},
                           {u"ИД_Акта_в_Системе", egais::ChildText(header_node, u"ACTREGID")},
                           {u"НомерАкта", egais::ChildText(header_node, u"NUMBER")}});
  // A receipt without positions is refused like one without its header.
  const Value content_node = найтивстроках_вар(rows, u"CONTENT"_s, kColumn);
  // The test is on the node itself. A CONTENT that is present but has no rows passes it and gives
  // an empty table with success.
  if (content_node.IsEmpty()) return fail(u"не найден узел \"CONTENT\""_s);
  const Value content = NewObject(u"таблицазначений");
  for (const QStringView column : {u"ИдентификаторПозицииВнутриАкта", u"RegID_СправкиА", u"ТаблФормыБ"})
    content.Get(u"колонки").Call(u"добавить", column.toString());
  // Every child of CONTENT is taken as a position, whatever its name, so one without IDENTITY,
  // INFORMF1REGID or INFORMF2 fails the receipt.
  for (const Value position : egais::RowsOf(content_node)) {
    const Value identity = egais::Child(position, u"IDENTITY");
    if (identity.IsEmpty()) return fail(u"не найден узел \"IDENTITY\""_s);
    const Value certificate_a = egais::Child(position, u"INFORMF1REGID");
    if (certificate_a.IsEmpty()) return fail(u"не найден узел \"INFORMF1REGID\""_s);
    const Value items = egais::Child(position, u"INFORMF2");
    if (items.IsEmpty()) return fail(u"не найден узел \"INFORMF2\""_s);
    // A new table for each position, because it is stored in that position's line below; a shared
    // one would mix the certificates of different positions.
    const Value forms = NewObject(u"таблицазначений");
    for (const QStringView column : {u"ИдентификаторПозицииФормыБ", u"RegID_СправкиБ",
                                     u"ЕстьИнформацияОМарках", u"ТипМарки", u"ТаблДиапазоныМарок"})
      forms.Get(u"колонки").Call(u"добавить", column.toString());
    for (const Value item : egais::RowsOf(items)) {
      const Value item_identity = egais::Child(item, u"IDENTITY");
      if (item_identity.IsEmpty()) return fail(u"у позиции раздела \"Б\" не найден узел \"IDENTITY\""_s);
      // Names the certificate item in the later messages, so it can be built only once the item's
      // identity is known to exist.
      const QString suffix =
          u" для позиции раздела \"Б\" с идентификатором " + egais::ValueText(item_identity) + u" ";
      const Value certificate_b = egais::Child(item, u"F2REGID");
      if (certificate_b.IsEmpty()) return fail(suffix + u"не найден узел \"F2REGID\"");
      const Value form = forms.Call(u"добавить");
      form.Set(u"ИдентификаторПозицииФормыБ", egais::ValueText(item_identity));
      form.Set(u"RegID_СправкиБ", egais::ValueText(certificate_b));
      const Value marks = найтивстроках_вар(egais::RowsOf(item), u"MARKINFO"_s, kColumn);
      // Having no stamps is a normal case. The flag is false and ТаблДиапазоныМарок is left unset,
      // so a reader should look at ЕстьИнформацияОМарках before using the table.
      if (marks.IsEmpty()) {
        form.Set(u"ЕстьИнформацияОМарках", false);
        form.Set(u"ТипМарки", QString());
        continue;
      }
      const Value info = егс_получитьструктуруинформацииодиапазонахмарокпоузлу_вар(marks);
      // The inner code is passed on in place of the default, and the texts are chained: the file,
      // then the item, then what was wrong in its MARKINFO.
      if (!egais::Succeeded(info)) return fail(suffix + egais::TextOf(info), egais::CodeOf(info));
      form.Set(u"ЕстьИнформацияОМарках", true);
      form.Set(u"ТипМарки", info.Get(u"ТипМарки"));
      form.Set(u"ТаблДиапазоныМарок", info.Get(u"ТаблДиапазоныМарок"));
    }
    // The position's line is added only after all its certificates B have been read.
    const Value line = content.Call(u"добавить");
    line.Set(u"ИдентификаторПозицииВнутриАкта", egais::ValueText(identity));
    line.Set(u"RegID_СправкиА", egais::ValueText(certificate_a));
    line.Set(u"ТаблФормыБ", forms);
  }
  egais::Succeed(result);
  egais::Put(result, u"СтрШапка", header);
  egais::Put(result, u"ТаблСодержимое", content);
  return result;
}

}  // namespace tillon::cashier
