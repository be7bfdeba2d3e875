// EGAIS's reply to the excise-stamp query: the stamps it knows, by type, series and number.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

// Reads EGAIS's reply to the stamp query into a header and a table of stamps. The file may hold a
// ticket instead, and then the ticket's outcome is copied into the result and the table stays
// empty. Otherwise the owner, the date and the marks are picked out of the tree, each being
// optional. Errors thrown while reading aren't caught here and reach the caller.
Value разобратьфайлакцизныхмарок_вар(const QString& file_name) {
  const Value global = AppDispatch();
  const Value header =
      egais::NewStructure({{u"FSRAR_ID", QString()},
                           {u"ДатаДокумента", QString()},
                           {u"ДатаДокументаВФорматеЕГАИС", global.Call(u"получитьпустуюдату")}});
  const Value stamps = NewObject(u"таблицазначений");
  const Value columns = stamps.Get(u"колонки");
  // The columns are typed, with numbers for type, series and number and a string for the stamp
  // itself.
  for (const auto& [column, type] : {std::pair{u"КодТипаМарки", u"Число"}, std::pair{u"Серия", u"Число"},
                                     std::pair{u"Номер", u"Число"}, std::pair{u"АкцизнаяМарка", u"Строка"}})
    columns.Call(u"добавить", QString::fromUtf16(column),
                 global.Call(u"получитьописаниетипов", QString::fromUtf16(type)));
  const Value result = egais::NewResult({{u"ЭтоТикет", false},
                                         {u"КомментарийРезультатаТикета", QString()},
                                         {u"СтрШапка", header},
                                         {u"ТаблАкцизныеМарки", stamps},
                                         {u"ТекстФайла", QString()}});
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  // The raw text is stored before the branch, so a ticket and a stamp reply both carry it.
  egais::Put(result, u"ТекстФайла", прочитатьxmlвстроку_стр(file_name));
  if (этотикет_бул(tree)) {
    const Value ticket = разобратьфайлтикет_вар(tree, file_name);
    const bool done = egais::Succeeded(ticket);
    egais::Put(result, u"КодОшибки", ticket.Get(u"КодОшибки"));
    egais::Put(result, u"ОписаниеОшибки", ticket.Get(u"ОписаниеОшибки"));
    egais::Put(result, u"ЭтоТикет", true);
    egais::Put(result, u"Выполнено", done);
    // The verdict's comment is passed on for a ticket that was read successfully; otherwise the
    // field is an empty string and the reason stands in the error text.
    egais::Put(result, u"КомментарийРезультатаТикета",
               done ? ticket.Get(u"КомментарийРезультата") : Value(QString()));
    return result;
  }
  const Value rows = egais::RowsOf(tree);
  const QString column = u"НаименованиеБезПеремВРег"_s;
  const Value owner = найтивстроках_вар(rows, u"FSRAR_ID"_s, column);
  if (!owner.IsEmpty()) egais::Put(header, u"FSRAR_ID", egais::ValueText(owner));
  const Value date = найтивстроках_вар(rows, u"DATE"_s, column);
  // Without a DATE node the header keeps the empty text and empty date it was created with.
  if (!date.IsEmpty()) {
    QString text = egais::ValueText(date);
    const DateTime moment = егс_преобразоватьстрокувдату_дат(text);
    egais::Put(header, u"ДатаДокумента", text);
    egais::Put(header, u"ДатаДокументаВФорматеЕГАИС", moment);
  }
  const Value marks = найтивстроках_вар(rows, u"MARKS"_s, column);
  if (!marks.IsEmpty()) {
    for (const Value mark : egais::RowsOf(marks)) {
      const Value type = egais::Child(mark, u"TYPE");
      // A mark without a type is passed over, and the rest are still read.
      if (type.IsEmpty()) continue;
      bool whole = false;
      const int32_t code = egais::ValueText(type).toInt(&whole);
      // Text such as 003 is read as 3, but a type that is blank or not a whole number ends the
      // whole reading with an Error, so no partial table is returned.
      if (!whole)
        throw Error(u"Неправильное значение: " + egais::ValueText(type) + u" не является целым числом");
      const Value rank = egais::Child(mark, u"RANK");
      // Each node is looked up only if the one before it was found, so the single check on the
      // barcode covers RANK, NUMBER and BARCODE together.
      const Value number = rank.IsEmpty() ? Value() : egais::Child(mark, u"NUMBER");
      const Value barcode = number.IsEmpty() ? Value() : egais::Child(mark, u"BARCODE");
      if (barcode.IsEmpty()) continue;
      // The row is added after the checks, which keeps half-filled rows out of the table.
      const Value row = stamps.Call(u"добавить");
      row.Set(u"КодТипаМарки", code);
      row.Set(u"Серия", global.Call(u"общчисло", egais::ValueText(rank)));
      row.Set(u"Номер", global.Call(u"общчисло", egais::ValueText(number)));
      row.Set(u"АкцизнаяМарка", egais::ValueText(barcode));
    }
  }
  // A reply without MARKS, or with none usable, also succeeds and has an empty table.
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
