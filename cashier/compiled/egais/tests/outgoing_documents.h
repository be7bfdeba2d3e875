// Outgoing EGAIS documents as the configuration hands them over: documents and their rows as
// structures and value tables, organisations and products as catalogue items.
#pragma once

#include <functional>
#include <vector>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/tests/fixture.h"
#include "stands/onec/registration.h"

namespace tillon::cashier {

using Fields = std::vector<std::pair<QString, Value>>;

// Builds the 1C objects that the EGAIS writers take and runs those writers, either into a whole
// file through File or into a bare fragment through Body. The small builders feed the large ones:
// Producer goes into Product, Product into the rows, and the rows into Waybill or WriteOff. Many
// values are padded with spaces, in odd case or empty, because the tests compare how each writer
// treats them. Tests change single fields of a finished document with Set before writing it.
class EgaisDocuments : public EgaisTest {
 protected:
  // Runs for each test, since the test framework makes a new fixture object every time: the
  // module's global variables are set up anew and the exchange folder is ready before a writer
  // needs it.
  EgaisDocuments() {
    egaisfunctions_initglobalvar();
    MakeFolders(Exchange());
  }

  static Value Structure(const Fields& fields) {
    const Value structure = NewObject(u"структура");
    for (const auto& [key, value] : fields) structure.Call(u"вставить", key, value);
    return structure;
  }
  // With empty set, the item stands for a catalogue reference that was not filled in, which is how
  // a product without an importer is described.
  static Value Item(const Fields& fields, bool empty = false) {
    auto structure = onec::Structure::Make();
    for (const auto& [key, value] : fields) structure->Insert(key, value);
    return Value(Variant(std::make_shared<onec::CatalogItem>(structure, empty, u"ЕГАИС"_s)));
  }
  static Value Table(const QStringList& columns, const std::vector<std::vector<Value>>& rows) {
    const Value table = NewObject(u"таблицазначений");
    for (const QString& column : columns) table.Get(u"колонки").Call(u"добавить", column);
    for (const auto& values : rows) {
      const Value row = table.Call(u"добавить");
      // Values are matched to columns by position, so a row needs at least as many values as there
      // are columns; a shorter one would be read past its end.
      for (qsizetype i = 0; i < columns.size(); ++i) row.Set(columns[i], values[i]);
    }
    return table;
  }
  // The full name is made from the short one: Завод becomes ООО "Завод". The country is empty on
  // purpose, as the writers are expected to put 643 in its place. Tests that need another country,
  // region or tax number set it on the result.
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
  // The code is padded, and packed and ап are in lower case, so the output shows what a writer
  // normalises: the second product layout gives Packed and АП, while the first keeps ап. The
  // importer is an empty item, which leaves the producer as the one organisation to write.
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
  Value Producer() { return Organisation(u"UL"_s, u"010000000100"_s, u"Завод"_s); }
  // The first row has quantity 6 and two marks; the second has quantity 0 and is expected to
  // produce no position. The certificate may be plain text or a structure with a registration
  // number, and both rows get the same one.
  Value Rows(const Value& certificate_b) {
    const Value marks = NewObject(u"массив");
    marks.Call(u"добавить", u" MARK-1 "_s);
    marks.Call(u"добавить", u"MARK-2"_s);
    return Table({u"номерстроки"_s, u"количествопоегаис"_s, u"ценазаединицутовара"_s, u"номенклатураегаис"_s,
                  u"идентификаторпозицииегаис"_s, u"раздела"_s, u"разделб"_s, u"акцизныемарки"_s},
                 {{1, 6, Currency::FromDouble(250.5), Product(Producer()), u" 1 "_s, u" FA-1 "_s,
                   certificate_b, marks},
                  {2, 0, 900, Product(Producer()), u"2"_s, u"FA-2"_s, certificate_b, NewObject(u"массив")}});
  }
  // The basis is dated a day before the document, 4 March against 5 March, so a test can tell
  // which date was written. The consignee is of kind UL and контрагентегаис of kind FL with the
  // same code, so the node's kind shows its source.
  Value Waybill(const QString& version, const Value& certificate_b = u" FB-1 "_s) {
    const Value basis = Structure({{u"дата"_s, DateTime::Make(2024, 3, 4)}});
    return Structure({{u"номер"_s, u" ВЗ-7 "_s},
                      {u"дата"_s, DateTime::Make(2024, 3, 5, 10, 7, 9)},
                      {u"типдокумента"_s, 22},
                      {u"версияформатаобмена"_s, version},
                      {u"fsrar_id"_s, u"030000000001"_s},
                      {u"идентификаторнакладной"_s, u" WB-9 "_s},
                      {u"документоснование"_s, basis},
                      {u"типпродукциипоупаковке"_s, u" UnPacked"_s},
                      {u"транспортныйраздел_типперевозки"_s, u" 410"_s},
                      {u"транспортныйраздел_названиекомпанииперевозчика"_s, u" Перевозчик "_s},
                      {u"транспортныйраздел_автомобиль"_s, u"А123ВС"_s},
                      {u"транспортныйраздел_прицеп"_s, u""_s},
                      {u"транспортныйраздел_заказчик"_s, u""_s},
                      {u"транспортныйраздел_водитель"_s, u"Иванов"_s},
                      {u"транспортныйраздел_местопогрузки"_s, u""_s},
                      {u"транспортныйраздел_месторазгрузки"_s, u""_s},
                      {u"транспортныйраздел_перенаправление"_s, u""_s},
                      {u"транспортныйраздел_экспедитор"_s, u""_s},
                      {u"правособственностиизменяется"_s, true},
                      {u"грузоотправитель"_s, Organisation(u"UL"_s, u"030000000001"_s, u"Магазин"_s)},
                      {u"грузополучатель"_s, Organisation(u"UL"_s, u"010000000435"_s, u"Поставщик"_s)},
                      {u"утм"_s, Organisation(u"UL"_s, u"030000000001"_s, u"Магазин"_s)},
                      {u"контрагентегаис"_s, Organisation(u"FL"_s, u"010000000435"_s, u"Поставщик"_s)},
                      {u"товары"_s, Rows(certificate_b)}});
  }
  Value WriteOff(bool shop, const QString& reason) {
    // Each row is a case of its own: 2 at 100.255 should give the sum 200.51, quantity 0 should
    // drop the row, and price 0 tests whether a sum is written at all.
    const Value goods =
        Table({u"количество"_s, u"номерстроки"_s, u"идентификаторпозициивнутринакладной"_s,
               u"номенклатураегаис"_s, u"цена"_s, u"разделбрегистрационныйномер"_s},
              {{2, 1, u"1"_s, Product(Producer()), Currency::FromDouble(100.255), u" FB-1 "_s},
               {0, 2, u"2"_s, Product(Producer()), 10, u"FB-2"_s},
               {1, 3, u"3"_s, Product(Producer()), 0, u"FB-3"_s}});
    // The two marks of position 1 are kept apart by a blank one for position 3, so a writer must
    // search the whole table and cannot rely on neighbouring rows. M-OTHER belongs to the row with
    // quantity 0.
    const Value marks =
        Table({u"ИдентификаторПозицииВнутриНакладной"_s, u"акцизнаямарка"_s},
              {{u"1"_s, u" M-1 "_s}, {u"3"_s, u"  "_s}, {u"1"_s, u"M-2"_s}, {u"2"_s, u"M-OTHER"_s}});
    return Structure({{u"номер"_s, u" СП-1 "_s},
                      {u"дата"_s, DateTime::Make(2024, 3, 5)},
                      {u"типдокумента"_s, 15},
                      {u"торговыйзалегаис"_s, shop},
                      {u"fsrar_id"_s, u"030000000001"_s},
                      {u"идентификаторнакладной"_s, u""_s},
                      {u"основаниесписания"_s, reason},
                      {u"товарыегаис"_s, goods},
                      {u"акцизныемарки"_s, marks}});
  }
  Value File(const Value& document, const QString& folder = Exchange()) {
    return егс_сформироватьфайлдокументаегаис_вар(document, u" doc.xml "_s, folder, u"BOUNDARY"_s, {});
  }

  // A writer's body, written where ns:Document would stand.
  static QString Body(const std::function<Value(const Value&)>& write, Value* result = nullptr) {
    const Value writer = NewObject(u"записьxml");
    writer.Call(u"установитьстроку", u"UTF-8"_s);
    writer.Call(u"записатьначалоэлемента", u"root"_s);
    const Value written = write(writer);
    // Stored before the check below, so a caller can read the code and text of a failed write.
    if (result) *result = written;
    if (!written.Get(u"Выполнено").ToBool()) return {};
    writer.Call(u"записатьконецэлемента");
    const QString text = writer.Call(u"закрыть").ToText();
    // Cuts off the root element: its opening tag takes 6 characters and its closing tag 7, 13 in
    // all. For <root><a/></root>, 17 characters long, this leaves the 4 of <a/>. Renaming the
    // element means changing both numbers.
    return text.mid(6, text.size() - 13);
  }
};

}  // namespace tillon::cashier
