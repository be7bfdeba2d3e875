// The selection of received EDO Lite documents against the documents the configuration keeps.
#include "cashier/compiled/document_exchange/tests/exchange_fixture.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// Checks how received documents are sorted into versions to load, versions to update, status
// changes and unchanged ones, by comparing their states with the documents the 1C stand holds.
// These catalogues join the two sides: document type 7 has requisites 1 to 6, the form tells the
// number of each requisite, and Stored writes its values under the same numbers. The fixture
// attaches the catalogues and stored documents; a test then fills received_ through Receive and
// passes it to the selection together with form_.
const Json kCatalogs = {
    {"document_types", {{{"code", 7}, {"prefix", "ЭД"}, {"requisites", {1, 2, 3, 4, 5, 6}}}}},
    {"requisite_types",
     {{{"code", 1}, {"type", 1}},
      {{"code", 2}, {"type", 2}},
      {{"code", 3}, {"type", 1}},
      {{"code", 4}, {"type", 1}},
      {{"code", 5}, {"type", 1}},
      {{"code", 6}, {"type", 1}}}}};

// The numbers are those the form gives below: 1 identifier, 2 status, 3 update, 5 INN, 6 KPP.
// Requisite 4, the counterparty's name, is left without a value. An empty `update` is a document
// stored with no update.
Json Stored(const char* ref, const char* id, const char* status, const char* update) {
  return {{"ref", ref},
          {"type", 7},
          {"requisites",
           {{{"code", 1}, {"value", id}},
            {{"code", 2}, {"value", status}},
            {{"code", 3}, {"value", update}},
            {{"code", 5}, {"value", "7701"}},
            {{"code", 6}, {"value", "770101001"}}}}};
}

class DocumentSelection : public ExchangeTest {
 protected:
  DocumentSelection() {
    // Д-9 is marked as deleted and has no requisites; it must turn up in none of the expected
    // results.
    Attach({}, {{"catalogs", kCatalogs},
                {"documents",
                 {Stored("Д-2", "doc-2", "1", "u-1"),
                  Stored("Д-3", "doc-3", "1", ""),
                  {{"ref", "Д-9"}, {"type", 7}, {"deleted", true}}}}});
    const auto form = std::make_shared<onec::Overrides>(NewObject(u"Структура"));
    // The 7 has to equal the code in kCatalogs, since the selection finds the catalogue item by
    // the form's type.
    form->Add(u"этаобработка"_s,
              [](Args) { return Variant(NewObject(u"Структура", u"__типдокумента"_s, 7)); });
    int code = 0;
    // The order of the names matters: `number = ++code` is evaluated as each lambda is made, so
    // the first name keeps 1 and the last keeps 6, in step with kCatalogs. A reference to `code`
    // would dangle after the constructor.
    for (const char16_t* name : {u"__реквизит_идентификатордокумента", u"__реквизит_статусдокумента",
                                 u"__реквизит_идентификаторобновления", u"__реквизит_наименованиеконтрагента",
                                 u"__реквизит_иннконтрагента", u"__реквизит_кппконтрагента"})
      form->Add(QString::fromUtf16(name), [number = ++code](Args) { return Variant(number); });
    form_ = Value(Variant(ObjectPtr(form)));
    received_ = NewObject(u"Соответствие");
  }
  static Value Map(std::initializer_list<std::pair<QString, Value>> items) {
    const Value map = NewObject(u"Соответствие");
    for (const auto& [key, value] : items) map.Call(u"Вставить", key, value);
    return map;
  }
  // A received document of these states (identifier, API type, API status), sent by the shop's
  // supplier.
  void Receive(const QString& id, std::initializer_list<std::tuple<QString, int, int>> states) {
    // The states stay in the order given, and that order affects which update is joined to a
    // version.
    const Value list = NewObject(u"Массив");
    for (const auto& [state, type, status] : states)
      list.Call(u"Добавить", Map({{u"Идентификатор"_s, state}, {u"Тип"_s, type}, {u"Статус"_s, status}}));
    // INN and KPP equal requisites 5 and 6 of Stored, so received and stored documents agree on
    // the counterparty.
    const Value sender =
        Map({{u"Наименование"_s, u"Поставщик"_s}, {u"ИНН"_s, u"7701"_s}, {u"КПП"_s, u"770101001"_s}});
    received_.Call(u"Вставить", id, Map({{u"Состояния"_s, list}, {u"Отправитель"_s, sender}}));
  }
  static QStringList Versions(const Value& array) {
    QStringList versions;
    // Empty fields still leave their spaces: "a 1 4 b " ends in one because there is no stored
    // document, and "doc-3 4 2  Д-3" has two in a row because there is no update.
    for (const Value version : array)
      versions << GenString(At(version, u"Идентификатор"_s)) + u" " + GenString(At(version, u"Тип"_s)) +
                      u" " + GenString(At(version, u"Статус"_s)) + u" " +
                      GenString(At(version, u"ИдентификаторОбновления"_s)) + u" " +
                      GenString(At(version, u"ДокументСсылка"_s));
    return versions;
  }

  Value form_;
  Value received_;
};

TEST_F(DocumentSelection, VersionsToLoadToUpdateAndWithANewStatus) {
  Receive(u"doc-1"_s, {{u"a"_s, 500, 1}, {u"b"_s, 800, 4}});
  // Same status and same update as Д-2 holds, so this document goes into neither list.
  Receive(u"doc-2"_s, {{u"doc-2"_s, 501, 1}, {u"u-1"_s, 801, 1}});
  Receive(u"doc-3"_s, {{u"doc-3"_s, 200, 2}});
  Receive(u"doc-4"_s, {{u"x0"_s, 401, 3}, {u"x1"_s, 200, 1}, {u"x2"_s, 401, 5}});
  Receive(u"doc-5"_s, {{u"y"_s, 502, 1}});
  Receive(u"doc-6"_s, {{u"z"_s, 801, 1}, {u"w"_s, 999, 1}});
  const Value result = отобратьполученныедокументы_эдоlite_вар(received_, form_, Map({}), Value());
  // Version a came with API type 500 and status 1 but is listed as type 1 with status 4, the
  // status of its update b. Likewise x1 takes status 3 from x0, not 5 from x2.
  EXPECT_THAT(Versions(At(result, u"ДокументыДляПолучения"_s)), ElementsAre(u"a 1 4 b ", u"x1 4 3 x0 "))
      << "an update before its version only, the first of a transfer's whole list";
  // Д-3 was stored with status 1 and arrives with 2; nothing else differs, so it needs no new
  // load.
  EXPECT_THAT(Versions(At(result, u"ДокументыСоСменойСтатуса"_s)), ElementsAre(u"doc-3 4 2  Д-3"));
  // The five are a, doc-2, doc-3, x1 and y: two to load, one with a new status and two counted as
  // existing.
  EXPECT_EQ(At(result, u"КоличествоПолученных"_s), 5) << "update states and other types open no version";
  EXPECT_EQ(At(result, u"КоличествоСуществующих"_s), 2) << "doc-2 unchanged, and an invoice alone";
  EXPECT_EQ(At(result, u"КоличествоПропущенных"_s), 0);
  EXPECT_EQ(At(result, u"БылоПолучениеПоНомеру"_s), false);
  const Value first = GenGetItem(At(result, u"ДокументыДляПолучения"_s), 0);
  EXPECT_EQ(At(first, u"ТребуетсяЗагрузить"_s), true);
  EXPECT_EQ(At(first, u"ЕстьПОД"_s), true);
  EXPECT_EQ(At(first, u"НаименованиеКонтрагента"_s), u"Поставщик"_s);
}

TEST_F(DocumentSelection, AnotherUpdateOfAStoredDocumentIsLoadedAgain) {
  // The stored update is u-1, so u-2 is the single difference from the unchanged doc-2 of the
  // previous test.
  Receive(u"doc-2"_s, {{u"doc-2"_s, 501, 1}, {u"u-2"_s, 801, 1}});
  const Value result = отобратьполученныедокументы_эдоlite_вар(received_, form_, Map({}), Value());
  // The link Д-2 is filled in here because the version belongs to a stored document, which is to
  // be updated.
  EXPECT_THAT(Versions(At(result, u"ДокументыДляПолучения"_s)), ElementsAre(u"doc-2 1 1 u-2 Д-2"));
  EXPECT_EQ(At(GenGetItem(At(result, u"ДокументыДляПолучения"_s), 0), u"ТребуетсяОбновить"_s), true);
}

TEST_F(DocumentSelection, NothingReceivedAndAnUnknownType) {
  // With nothing received the array is still there, with no items, and no error is flagged.
  const Value empty = отобратьполученныедокументы_эдоlite_вар(received_, form_, Map({}), Value());
  EXPECT_EQ(At(empty, u"КоличествоПолученных"_s), 0);
  EXPECT_EQ(GenToInteger(At(empty, u"ДокументыДляПолучения"_s).Call(u"Количество")), 0);
  EXPECT_EQ(At(empty, u"ЕстьОшибкиПриПолучении"_s), false);

  // Attaching with defaults drops the catalogues and stored documents, while form_ goes on
  // answering type 7.
  Attach();
  Receive(u"doc-1"_s, {{u"a"_s, 500, 1}});
  const Value unknown = отобратьполученныедокументы_эдоlite_вар(received_, form_, Map({}), Value());
  EXPECT_EQ(At(unknown, u"КоличествоПолученных"_s), 0) << "no catalogue item of the form's type";
  // The count is 0 in both cases, so this flag is what tells a failed selection from an empty one.
  EXPECT_EQ(At(unknown, u"ЕстьОшибкиПриПолучении"_s), true) << "the received documents were not taken";
}

}  // namespace
}  // namespace tillon::cashier
