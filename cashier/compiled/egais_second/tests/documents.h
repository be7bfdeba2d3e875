// Outgoing EGAIS documents as the configuration hands them over: documents and their rows as
// structures and value tables, organisations and products as catalogue items.
#pragma once

#include <vector>

#include "cashier/compiled/egais_first/tests/fixture.h"
#include "cashier/compiled/egais_second/egais_second.h"
#include "stands/onec/registration.h"

namespace tillon::cashier {

using Fields = std::vector<std::pair<QString, Value>>;

// Builds the inputs of the document writers in the shapes they read, and captures what a writer
// puts out as a plain text to compare.
class EgaisDocuments : public EgaisTest {
 protected:
  // The document kinds and the exchange folders have to exist before a test calls a writer, so
  // both are set up here.
  EgaisDocuments() {
    egaisfunctions_initglobalvar();
    MakeFolders(Exchange());
  }

  static Value Structure(const Fields& fields) {
    const Value structure = NewObject(u"структура");
    for (const auto& [key, value] : fields) structure.Call(u"вставить", key, value);
    return structure;
  }
  // Unlike Structure, the fields are wrapped in a catalogue item; empty makes the item itself
  // count as blank, as Product needs for its importer.
  static Value Item(const Fields& fields, bool empty = false) {
    auto structure = onec::Structure::Make();
    for (const auto& [key, value] : fields) structure->Insert(key, value);
    return Value(Variant(std::make_shared<onec::CatalogItem>(structure, empty, u"ЕГАИС"_s)));
  }
  // Columns come first because cells are set by column name. Each row must give at least as many
  // values as there are columns, since values[i] is not range-checked.
  static Value Table(const QStringList& columns, const std::vector<std::vector<Value>>& rows) {
    const Value table = NewObject(u"таблицазначений");
    for (const QString& column : columns) table.Get(u"колонки").Call(u"добавить", column);
    for (const auto& values : rows) {
      const Value row = table.Call(u"добавить");
      for (qsizetype i = 0; i < columns.size(); ++i) row.Set(columns[i], values[i]);
    }
    return table;
  }
  // Only kind, code and name vary; the full name is derived, so Тест becomes ООО "Тест".
  static Value Organisation(const QString& kind, const QString& code, const QString& name) {
    return Item({{u"видорганизации"_s, kind},
                 {u"кодегаис"_s, code},
                 {u"наименование"_s, name},
                 {u"наименованиеполное"_s, u"ООО \"" + name + u"\""},
                 {u"наименованиекраткое"_s, name},
                 {u"инн"_s, u"7701000001"_s},
                 {u"кпп"_s, u"770101001"_s},
                 {u"унп"_s, u""_s},
                 {u"рнн"_s, u""_s},
                 {u"страна"_s, u""_s},
                 {u"кодрегиона"_s, u"77"_s},
                 {u"адреспроизвольнойформы"_s, u"Москва"_s}});
  }
  // The product code has a space at each end, so the text a writer gives shows whether it trims.
  // The short name is empty while the full one is filled.
  static Value Product(const Value& producer) {
    return Item({{u"кодпродукцииегаис"_s, u" 0000000000012345678 "_s},
                 {u"кодвидапродукции"_s, u"200"_s},
                 {u"наименование"_s, u"Водка"_s},
                 {u"наименованиеполное"_s, u"Водка \"Тест\" 0,5"_s},
                 {u"наименованиекраткое"_s, u""_s},
                 {u"типпродукциипоупаковке"_s, u"packed"_s},
                 {u"типпродукциипосодержаниюспирта"_s, u"ап"_s},
                 {u"емкостьупаковкиегаис"_s, Currency::FromDouble(0.5)},
                 {u"содержаниеэтиловогоспирта"_s, 40},
                 {u"производительегаис"_s, producer},
                 {u"импортерегаис"_s, Item({}, true)}});
  }
  // A writer's body, written where ns:Document would stand.
  static QString Body(const std::function<Value(const Value&)>& write, Value* result = nullptr) {
    const Value writer = NewObject(u"записьxml");
    writer.Call(u"установитьстроку", u"UTF-8"_s);
    writer.Call(u"записатьначалоэлемента", u"root"_s);
    const Value written = write(writer);
    // Handed out before the success test, so a test can examine a failed result although the
    // returned text is then empty.
    if (result) *result = written;
    if (!written.Get(u"Выполнено").ToBool()) return {};
    writer.Call(u"записатьконецэлемента");
    const QString text = writer.Call(u"закрыть").ToText();
    // Cuts off the root element: its opening tag has 6 characters and its closing tag 7, together
    // 13. A text of 16 characters thus leaves the 3 in the middle. An attribute on root would
    // shift the cut.
    return text.mid(6, text.size() - 13);
  }
};

}  // namespace tillon::cashier
