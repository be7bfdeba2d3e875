// An XML file as a platform value tree, and the two searches over its rows.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

// Reads an XML file node by node and rebuilds its nesting as rows of a platform value tree, so
// that later code can look elements up by name. `current` is the row of the innermost open
// element: a start node adds a row under it and moves down, an end node climbs to the parent, and
// a text node fills the value. The two functions below search the rows of such a tree recursively
// and leave the tree unchanged.
Value чтениемногоуровневогофайлаxml_в_деревозначений_вар(const QString& file_name) {
  const Value reader = NewObject(u"чтениеxml");
  reader.Call(u"открытьфайл", file_name);
  const Value tree = NewObject(u"деревозначений");
  const Value columns = tree.Get(u"колонки");
  for (const QStringView column :
       {u"Наименование", u"НаименованиеВРег", u"НаименованиеБезПеремВРег", u"Значение", u"Атрибуты"})
    columns.Call(u"добавить", column.toString());
  const Value attributes = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Имя", u"ИмяВРег", u"Значение"})
    attributes.Get(u"колонки").Call(u"добавить", column.toString());

  const Value start = egais::NodeType(u"началоэлемента");
  const Value end = egais::NodeType(u"конецэлемента");
  const Value text = egais::NodeType(u"текст");
  Value current;
  while (GenToBoolean(reader.Call(u"прочитать"))) {
    const Value type = reader.Get(u"типузла");
    if (egais::SameValues(start, type)) {
      const QString name = GenTrimAll(GenString(reader.Get(u"имя")));
      // Positions count from 1 and 0 means no colon, so one expression serves both cases:
      // `wb:Identity` has its colon at 3 and gives `IDENTITY` from position 4, while `Identity` is
      // taken whole from position 1.
      const int32_t colon = GenStrFind(name, u":"_s);
      const QString local = GenMid(name, colon + 1).toUpper();
      // Taken before `current` moves to the new row, because the attribute step still has to know
      // whether the element had a parent. Attributes of a top-level element are not copied.
      const bool top = current.IsEmpty();
      current = (top ? tree : current).Get(u"строки").Call(u"добавить");
      egais::Put(current, u"Наименование", name);
      egais::Put(current, u"НаименованиеВРег", name.toUpper());
      egais::Put(current, u"НаименованиеБезПеремВРег", local);
      const int32_t count = GenToInteger(reader.Call(u"количествоатрибутов"));
      if (!top && count > 0) {
        const Value copy = attributes.Call(u"скопировать");
        for (int32_t i = 0; i < count; ++i) {
          const Value row = copy.Call(u"добавить");
          const QString attribute = GenString(reader.Call(u"имяатрибута", i));
          egais::Put(row, u"Имя", attribute);
          egais::Put(row, u"ИмяВРег", attribute.toUpper());
          egais::Put(row, u"Значение", reader.Call(u"значениеатрибута", i));
        }
        egais::Put(current, u"Атрибуты", copy);
      }
    } else if (egais::SameValues(end, type)) {
      // A top-level row has no parent, so closing it leaves `current` empty and the next start
      // node is added to the tree itself.
      current = current.IsEmpty() ? Value() : current.Get(u"родитель");
    } else if (egais::SameValues(text, type) && !current.IsEmpty()) {
      egais::Put(current, u"Значение", reader.Get(u"значение"));
    }
  }
  reader.Call(u"закрыть");
  return tree;
}

// Returns the first row whose `column` equals `value`, or an empty Value. The whole level is
// checked before any subtree, so a match here wins over a deeper one under an earlier row; after
// that the subtrees are walked in row order.
Value найтивстроках_вар(const Value& rows, const Value& value, const QString& column) {
  Value found = rows.Call(u"найти", value, column, false);
  if (!found.IsEmpty()) return found;
  for (const Value row : rows) {
    const Value children = row.Get(u"строки");
    if (GenToInteger(children.Call(u"количество")) == 0) continue;
    found = найтивстроках_вар(children, value, column);
    if (!found.IsEmpty()) return found;
  }
  return {};
}

// Collects the matches of this level first, then those of each subtree in row order. No match
// gives an empty array, so the recursive call can be looped over without a check.
Value найтивстрокахпоструктуре_вар(const Value& rows, const Value& filter) {
  const Value result = NewObject(u"массив");
  for (const Value row : rows.Call(u"найтистроки", filter, false)) result.Call(u"добавить", row);
  for (const Value row : rows) {
    const Value children = row.Get(u"строки");
    if (GenToInteger(children.Call(u"количество")) == 0) continue;
    for (const Value deeper : найтивстрокахпоструктуре_вар(children, filter))
      result.Call(u"добавить", deeper);
  }
  return result;
}

}  // namespace tillon::cashier
