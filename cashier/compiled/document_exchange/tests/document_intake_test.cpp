// The intake of received EDO Lite documents: the list of a filter, the selection, the fetch and the
// writing into the configuration's documents, against the EDO stand.
#include "cashier/compiled/document_exchange/tests/edo_stand.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// The order matters: the constructor numbers these functions from 1, and the number is the
// requisite's code in the catalogs. There are 13 for the document, 16 for a line of goods and 5
// for a mark, 34 in all. An added name needs the constructor's loop bound raised as well.
const char16_t* const kRequisiteFunctions[] = {u"__реквизит_идентификатордокумента",
                                               u"__реквизит_статусдокумента",
                                               u"__реквизит_идентификаторобновления",
                                               u"__реквизит_наименованиеконтрагента",
                                               u"__реквизит_иннконтрагента",
                                               u"__реквизит_кппконтрагента",
                                               u"__реквизит_входящаядатадокумента",
                                               u"__реквизит_входящийномердокумента",
                                               u"__реквизит_идентификатороснования",
                                               u"__реквизит_номерккм",
                                               u"__реквизит_датавыполненияоперации",
                                               u"__реквизит_типдокумента",
                                               u"__реквизит_виддокументаучета",
                                               u"__реквизиттовара_количествореально",
                                               u"__реквизиттовара_приходнаяцена",
                                               u"__реквизиттовара_приходнаяценареально",
                                               u"__реквизиттовара_приходнаясумма",
                                               u"__реквизиттовара_приходнаясуммареально",
                                               u"__реквизиттовара_наименованиетоварапоставщика",
                                               u"__реквизиттовара_единицапоставщика",
                                               u"__реквизиттовара_наименованиеединицыпоставщика",
                                               u"__реквизиттовара_единица",
                                               u"__реквизиттовара_коэффициент",
                                               u"__реквизиттовара_суммандс",
                                               u"__реквизиттовара_суммандсреально",
                                               u"__реквизиттовара_ставкандс",
                                               u"__реквизиттовара_розничнаяцена",
                                               u"__реквизиттовара_всегореально",
                                               u"__реквизиттовара_всего",
                                               u"__реквизитмарки_идентификатормарки",
                                               u"__реквизитмарки_кодмаркировки",
                                               u"__реквизитмарки_кодмаркировкиродитель",
                                               u"__реквизитмарки_полученотпоставщика",
                                               u"__реквизитмарки_комментарий"};

// The INN and KPP are the same as those stored with Д-3, so the received document and the stored
// one name one counterparty.
Json Sender() {
  return {{"id", "s1"}, {"inn", "7701"}, {"kpp", "770101001"}, {"ogrn", "1"}, {"name", "Поставщик"}};
}

// Sets up a shop with one stored document and a stand with two received ones. doc-1 is new to the
// shop; doc-3 is stored as Д-3 with an older status. A run should therefore create one document
// and change the status of the other.
class DocumentIntake : public EdoStandTest {
 protected:
  DocumentIntake() {
    Json requisite_types = Json::array();
    Json codes = Json::array();
    // The bound equals the length of kRequisiteFunctions, so each function finds its code in the
    // catalog. Only the status, code 2, gets a different type.
    for (int code = 1; code <= 34; ++code) {
      requisite_types.push_back({{"code", code}, {"type", code == 2 ? 2 : 1}});
      codes.push_back(code);
    }
    // Document type 7 owns all the requisites. Д-3 is stored with status 1, while the stand
    // reports status 2 for it, and that is the change the run has to notice.
    AttachToStand({{"типведениялогаэдо", 2}},
                  {{"catalogs",
                    {{"document_types", {{{"code", 7}, {"prefix", "ЭД"}, {"requisites", codes}}}},
                     {"requisite_types", requisite_types}}},
                   {"documents",
                    {{{"ref", "Д-3"},
                      {"type", 7},
                      {"requisites",
                       {{{"code", 1}, {"value", "doc-3"}},
                        {{"code", 2}, {"value", "1"}},
                        {{"code", 5}, {"value", "7701"}},
                        {{"code", 6}, {"value", "770101001"}}}}}}}});
    const auto form = std::make_shared<onec::Overrides>(NewObject(u"Структура"));
    // Must name the type declared in the catalogs above, which is 7.
    form->Add(u"этаобработка"_s,
              [](Args) { return Variant(NewObject(u"Структура", u"__типдокумента"_s, 7)); });
    // Allows posting at status 1 only, so doc-1 is posted and doc-3, at status 2, is merely
    // written.
    form->Add(u"можнопровестидокументпостатусу"_s, [](Args args) { return Variant(args[0].ToInt() == 1); });
    // The counter is raised while each lambda is made and its value is copied into it, so the
    // first function answers 1 and the last 34. Capturing the counter by reference would leave
    // them all reading one variable that is gone after the constructor.
    int code = 0;
    for (const char16_t* name : kRequisiteFunctions)
      form->Add(QString::fromUtf16(name), [number = ++code](Args) { return Variant(number); });
    stand_->ShareObject(u"ЭДО.СверкаПоступления_ФормаДокумента"_s, Variant(ObjectPtr(form)));

    // The list entry only names version v1; the goods come with the separate fetch of that
    // version.
    Steer(u"document"_s, {{"folder", "incoming"},
                          {"document",
                           {{"id", "doc-1"},
                            {"status", 1},
                            {"created_at", 1},
                            {"sender", Sender()},
                            {"documents", {{{"id", "v1"}, {"type", 500}, {"status", 1}}}}}}});
    // Its single version has the document's own id, and no content is prepared for it. A plain run
    // needs none, since only the status differs.
    Steer(u"document"_s, {{"folder", "incoming"},
                          {"document",
                           {{"id", "doc-3"},
                            {"status", 2},
                            {"created_at", 2},
                            {"sender", Sender()},
                            {"documents", {{{"id", "doc-3"}, {"type", 200}, {"status", 2}}}}}}});
    Steer(u"version"_s, {{"id", "v1"}, {"document", Version("v1")}});
  }
  // A UPD version with one line of goods and one mark.
  static Json Version(const std::string& id) {
    // The amounts agree with each other: 2 pieces at 600 make 1200. There is one marking code
    // although the quantity is 2, so one mark is expected in the stored document.
    return {{"id", id},
            {"type", 500},
            {"status", 1},
            {"content",
             {{"number", "УПД-17"},
              {"date", 1709629200},
              {"products",
               {{{"code", "0"},
                 {"name", "Обувь"},
                 {"price_per_unit", 600},
                 {"quantity", 2},
                 {"price", 1200},
                 {"vat_amount", 200},
                 {"good_identification_numbers", {{"cis", {"0104600000000017ABC"}}}}}}}}}};
  }
  // The POS number 1 is expected again among the requisites of the written document.
  Value Certificate1() {
    return NewObject(u"Структура", u"Отпечаток, Пароль, НомерККМ"_s, Thumbprint(), QString(), 1);
  }
  // Looks the document up in the shop by its reference. A null answer means that it was never
  // written, and tests rely on that.
  Json Stored(const std::string& ref) {
    for (const Json& document : stand_->GetShop().exchange_documents)
      if (document["ref"] == ref) return document;
    return nullptr;
  }
};

TEST_F(DocumentIntake, ReceivedDocumentsAreWrittenAndStatusesChanged) {
  // An empty filter means that nothing is filtered out after the fetch; both documents on the
  // stand are received.
  const Value result = получитьдокументыпофильтру_вар(Value(), Certificate1());
  ASSERT_EQ(At(result, u"Результат"_s), true) << At(result, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_EQ(At(result, u"КоличествоПолученных"_s), 2);
  // Д-3 is already stored, but its status differs, so it does not count as existing.
  EXPECT_EQ(At(result, u"КоличествоСуществующих"_s), 0);
  EXPECT_EQ(At(result, u"КоличествоЗаписанных"_s), 2);
  EXPECT_EQ(At(result, u"ЕстьОшибкиПриЗаписи"_s), false);
  const Value loaded = GenGetItem(At(result, u"ЗагруженныеДокументы"_s), 0);
  EXPECT_EQ(At(loaded, u"ЗаписьВыполнена"_s), true);
  EXPECT_THAT(Requests(), testing::Contains(u"GET /api/v1/incoming-documents/v1"_s));

  EXPECT_THAT(stand_->Messages().filter(u"Документ:"_s),
              ElementsAre(u"Документ: Д-1 Запись", u"Документ: Д-1 Проведение", u"Документ: Д-3 Запись"))
      << "the new one posted for its status 1; the changed one written, status 2 not to be posted";
  const Json written = Stored("Д-1");
  ASSERT_FALSE(written.is_null());
  EXPECT_EQ(written["posted"], true);
  EXPECT_EQ(written["lines"], 1);
  // Of the 16 requisites of a line the retail price is not written, which leaves 15; the single
  // mark adds its 5.
  EXPECT_EQ(written["more"], 15 + 5) << "a line without a retail price row and one mark";
  // The index is a place among the requisites written, not a code: the POS number has code 10 but
  // stands at index 5 below.
  EXPECT_EQ(written["requisites"][2]["value"], "v1");
  EXPECT_EQ(written["requisites"][5]["value"], "1") << "the POS number of the certificate";
  EXPECT_EQ(written["requisites"][9]["value"], "0")
      << "a transfer document of type 1 is of accounting kind 0";
  EXPECT_EQ(Stored("Д-3")["requisites"][1]["value"], "2") << "the new status";

  // A second run over unchanged documents must write nothing; this guards against posting the same
  // goods twice.
  const Value again = получитьдокументыпофильтру_вар(Value(), Certificate1());
  EXPECT_EQ(At(again, u"КоличествоСуществующих"_s), 2) << "both stored now as received";
  EXPECT_EQ(At(again, u"КоличествоЗаписанных"_s), 0);
}

// An update of a stored document brings its whole content again: the stored lines give way to the
// received ones, so that the goods are posted once.
TEST_F(DocumentIntake, AnUpdateReplacesTheStoredComposition) {
  // The first run stores doc-1 with its single line, so that there is something to replace.
  ASSERT_EQ(At(получитьдокументыпофильтру_вар(Value(), Certificate1()), u"Результат"_s), true);
  ASSERT_EQ(Stored("Д-1")["lines"], 1);
  // The same document is offered again with a second version, u-1, beside v1. The id stays doc-1,
  // so the run must find Д-1 and not create another document.
  Steer(
      u"document"_s,
      {{"folder", "incoming"},
       {"document",
        {{"id", "doc-1"},
         {"status", 1},
         {"created_at", 1},
         {"sender", Sender()},
         {"documents",
          {{{"id", "v1"}, {"type", 500}, {"status", 1}}, {{"id", "u-1"}, {"type", 800}, {"status", 1}}}}}}});
  Steer(u"version"_s, {{"id", "u-1"}, {"document", Version("u-1")}});
  const Value again = получитьдокументыпофильтру_вар(Value(), Certificate1());
  ASSERT_EQ(At(again, u"Результат"_s), true) << At(again, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_THAT(Requests(), testing::Contains(u"GET /api/v1/incoming-documents/u-1"_s));
  const Json written = Stored("Д-1");
  // Appending would give 2 lines here, and 40 additional requisites instead of 20.
  EXPECT_EQ(written["lines"], 1) << written.dump();
  EXPECT_EQ(written["more"], 15 + 5);
}

// A document that could not be fetched or read is lost to the run, and the run says so, whether
// the selection or the fetch after it lost it.
TEST_F(DocumentIntake, DocumentsNotFetchedOrNotReadAreReported) {
  // The answer is prepared for this path only, so the list itself is still read normally. Status
  // 200 with a broken body tests the reading rather than the transport.
  Steer(u"next"_s, {{"path", "/api/v1/incoming-documents/v1"}, {"status", 200}, {"body", "not json"}});
  const Value unread = получитьдокументыпофильтру_вар(Value(), Certificate1());
  ASSERT_EQ(At(unread, u"Результат"_s), true) << At(unread, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_EQ(At(unread, u"ЕстьОшибкиПриПолучении"_s), true);
  EXPECT_EQ(At(unread, u"КоличествоЗаписанных"_s), 1) << "the status change only";

  // With this key set the selection itself fetches the versions, so the failures now happen there
  // and not in the later fetch.
  const Value filter = NewObject(u"Соответствие");
  filter.Call(u"Вставить", u"ФильтроватьПослеПолучения"_s, true);
  for (const char* path : {"/api/v1/incoming-documents/v1", "/api/v1/incoming-documents/doc-3"})
    Steer(u"next"_s, {{"path", path}, {"status", 500}, {"body", "down"}});
  const Value unfetched = получитьдокументыпофильтру_вар(filter, Certificate1());
  ASSERT_EQ(At(unfetched, u"Результат"_s), true) << At(unfetched, u"ПолноеОписаниеОшибки"_s).ToText();
  // Both fetches fail with 500, so both documents count as skipped and the run still ends with a
  // true result.
  EXPECT_EQ(At(unfetched, u"КоличествоПропущенных"_s), 2);
  EXPECT_EQ(At(unfetched, u"ЕстьОшибкиПриПолучении"_s), true) << "the selection's flag reaches the caller";

  // Fetched, but with no goods to read: not written, and the run says so.
  Json empty = Version("v1");
  // Only this copy loses its goods; number and date stay, so the version can be fetched but has no
  // lines to write.
  empty["content"].erase("products");
  Steer(u"version"_s, {{"id", "v1"}, {"document", empty}});
  const Value unwritten = получитьдокументыпофильтру_вар(Value(), Certificate1());
  ASSERT_EQ(At(unwritten, u"Результат"_s), true) << At(unwritten, u"ПолноеОписаниеОшибки"_s).ToText();
  EXPECT_EQ(At(unwritten, u"ЕстьОшибкиПриЗаписи"_s), true);
  // Also covers the two runs before: had either of them stored doc-1, it would be found here.
  EXPECT_TRUE(Stored("Д-1").is_null()) << "nothing written of it";
}

// Under the filter every version is fetched before anything is written, so an answer that cannot
// be read as a document (here the stored one's, which names no type) ends the run as an error
// with nothing written and no status changed: the next run finds the same documents again.
TEST_F(DocumentIntake, AnUnreadableAnswerUnderTheFilterWritesNothing) {
  const Value filter = NewObject(u"Соответствие");
  filter.Call(u"Вставить", u"ФильтроватьПослеПолучения"_s, true);
  // The error is thrown to the caller and not put into the result, unlike a refused fetch. The
  // text comes from converting the absent type to a number.
  EXPECT_THAT([&] { получитьдокументыпофильтру_вар(filter, Certificate1()); },
              testing::ThrowsMessage<Error>(testing::HasSubstr("LongInt")));
  // Shows that the version was really asked for, so the run failed on the answer and not before
  // the request.
  EXPECT_THAT(Requests(), testing::Contains(u"GET /api/v1/incoming-documents/doc-3"_s));
  EXPECT_TRUE(Stored("Д-1").is_null());
  EXPECT_EQ(Stored("Д-3")["requisites"][1]["value"], "1") << "the stored status as it was";
  // Neither a write nor a posting was announced, so doc-1, which could be read, was held back as
  // well.
  EXPECT_TRUE(stand_->Messages().filter(u"Документ:"_s).isEmpty());
}

TEST_F(DocumentIntake, TheListIsReadPageByPage) {
  // These come on top of the two documents of the constructor, which gives the 450 of the check
  // below.
  Steer(u"documents"_s, {{"count", 448}});
  const Value result = получитьдокументыпофильтру_вар(Value(), Certificate1());
  ASSERT_EQ(At(result, u"Результат"_s), true) << At(result, u"ПолноеОписаниеОшибки"_s).ToText();
  QStringList pages = Requests().filter(u"GET /api/v1/incoming-documents?"_s);
  // Keeps what follows "&limit=", so the comparison covers page size and offset and ignores the
  // parameters before them.
  for (QString& page : pages) page = page.section(u"&limit="_s, 1);
  // The first request carries no offset. The third starts at 400 and brings the last 50, after
  // which no further page is asked for.
  EXPECT_THAT(pages, ElementsAre(u"200", u"200&offset=200", u"200&offset=400"))
      << "450 documents, 200 a page";
  EXPECT_EQ(At(result, u"КоличествоЗаписанных"_s), 2);
}

TEST_F(DocumentIntake, FailuresOfTheList) {
  // A count without the list of documents is an error, not an empty list.
  Steer(u"next"_s, {{"path", "/api/v1/incoming-documents"}, {"status", 200}, {"body", {{"count", 1}}}});
  EXPECT_EQ(At(получитьдокументыпофильтру_вар(Value(), Certificate1()), u"ОписаниеОшибки"_s),
            u"Ответ от сервера не содержит данных с документами"_s);
  // The server's status is passed on in the result, next to a general text.
  Steer(u"next"_s, {{"path", "/api/v1/incoming-documents"}, {"status", 500}, {"body", "down"}});
  const Value refused = получитьдокументыпофильтру_вар(Value(), Certificate1());
  EXPECT_EQ(At(refused, u"КодСостояния"_s), 500);
  EXPECT_EQ(At(refused, u"ОписаниеОшибки"_s), u"Ошибка получения документов"_s);
  // Replaces the form by an empty value. The run cannot learn the document type or the requisite
  // codes without it and ends with an error.
  stand_->ShareObject(u"ЭДО.СверкаПоступления_ФормаДокумента"_s, Variant());
  EXPECT_EQ(At(получитьдокументыпофильтру_вар(Value(), Certificate1()), u"ОписаниеОшибки"_s),
            u"Не удалось получить форму документа ЭДО: Сверка поступления"_s);
}

// A refused write does not fail the run: the result stays true, and the caller has to look at the
// flag and at the count of written documents, here 0.
TEST_F(DocumentIntake, ARefusedWriteIsReported) {
  stand_->GetShop().exchange_refuse_write = true;
  const Value result = получитьдокументыпофильтру_вар(Value(), Certificate1());
  EXPECT_EQ(At(result, u"Результат"_s), true);
  EXPECT_EQ(At(result, u"ЕстьОшибкиПриЗаписи"_s), true);
  EXPECT_EQ(At(result, u"КоличествоЗаписанных"_s), 0);
}

}  // namespace
}  // namespace tillon::cashier
