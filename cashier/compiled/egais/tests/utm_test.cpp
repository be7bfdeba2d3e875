// Link files, documents by link, removal and uploads against the UTM stand, through the
// configuration's logic module.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/tests/fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The stand is a member, so it is built after the EgaisTest base and destroyed before it. The test
// framework makes a new fixture object for every TEST_F, which is why a test plants its own
// documents before asking for them.
class EgaisUtm : public EgaisTest {
 protected:
  UtmStand utm_;
};

// The four link elements differ on purpose: plain, upper-case tag without an attribute, upper-case
// attribute with the value "Id-1", and replyId in second place behind timestamp. The ver element
// is not a link and must not be counted.
constexpr char16_t kLinks[] =
    uR"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<A>
<url replyId="id-1">http://utm/opt/out/Ticket/11</url>
<URL>http://utm/opt/out/WayBill_v4/12</URL>
<Url REPLYID="Id-1">http://utm/opt/out/Ticket/13</Url>
<url timestamp="now" replyId="id-1">http://utm/opt/out/FORM2REGINFO/14</url>
<ver>2</ver>
</A>)";

TEST_F(EgaisTest, LinkFilesAreSelectedByReplyIdentifierAndFilter) {
  const QString file = Write(u"links.xml"_s, QString::fromUtf16(kLinks));
  // The lambda passes filter_list as a named variable because the call is expected to change it:
  // an unset Value must come back filled. Passing a temporary would hide that effect.
  const auto links = [&](const QString& reply_id, bool without, const QStringList& filters = {}) {
    Value filter_list = filters.isEmpty() ? Value() : List(filters);
    const Value result =
        обработатьфайлссылок_с_утм_и_получить_список_вар(file, filter_list, reply_id, without);
    EXPECT_TRUE(Done(result));
    EXPECT_FALSE(filter_list.IsEmpty()) << "an empty filter list becomes a new one";
    return Items(result.Get(u"СписокСсылок"));
  };
  // The identifier is compared with its case: "id-1" selects Ticket/11 and not Ticket/13, whose
  // value is "Id-1".
  EXPECT_THAT(links(u"id-1"_s, false), ElementsAre(u"http://utm/opt/out/Ticket/11"));
  // With the flag set, links counted as having no reply identifier come back. Link 12 has no
  // attribute, and link 14 counts too, although it carries replyId="id-1" after timestamp. Link 13
  // has another identifier, so it appears in neither this list nor the one above.
  EXPECT_THAT(links(u"id-1"_s, true),
              ElementsAre(u"http://utm/opt/out/WayBill_v4/12", u"http://utm/opt/out/FORM2REGINFO/14"));
  // An identifier made of one space sets no condition, so the four links come back whatever their
  // attributes and tag case.
  EXPECT_THAT(links(u" "_s, false), testing::SizeIs(4));
  // The filter is trimmed and compared without case: " out/ticket/ " still finds "/out/Ticket/" in
  // links 11 and 13.
  EXPECT_THAT(links(u""_s, false, {u" out/ticket/ "_s}),
              ElementsAre(u"http://utm/opt/out/Ticket/11", u"http://utm/opt/out/Ticket/13"));
  // Several filters are alternatives. "nothing" matches no link, yet link 12 is kept because
  // "WAYBILL" matches it.
  EXPECT_THAT(links(u""_s, false, {u"nothing"_s, u"WAYBILL"_s}),
              ElementsAre(u"http://utm/opt/out/WayBill_v4/12"));

  // The unclosed XML must end in a result with code 7, an unfilled list and a single journal
  // entry. The journal count also shows that the successful selections above wrote nothing.
  Value none;
  const Value broken =
      обработатьфайлссылок_с_утм_и_получить_список_вар(Write(u"bad.xml"_s, u"<A><url>"_s), none, {}, false);
  EXPECT_EQ(Code(broken), 7);
  EXPECT_THAT(Text(broken).toStdString(), HasSubstr("Ошибка чтения файла ссылок \""));
  EXPECT_TRUE(broken.Get(u"СписокСсылок").IsEmpty());
  EXPECT_EQ(Journal().size(), 1);
}

TEST_F(EgaisUtm, ADocumentIsFetchedByItsLinkAndStoredUnderItsNumber) {
  const QString link = utm_.Plant(u"WayBill_v4"_s, u"<a>накладная</a>"_s);
  const Value result = получитьфайлпоссылке_с_утм_вар(link, u" TTN "_s, {}, utm_.Host(), utm_.Port());
  ASSERT_TRUE(Done(result)) << Text(result);
  // The stand chooses the link, so the test takes the number from behind the last slash. The same
  // number then has to turn up both in the stored file's name and in the request.
  const QString number = link.mid(link.lastIndexOf(u'/') + 1);
  EXPECT_EQ(result.Get(u"ИмяПолученногоФайла").ToText(),
            Exchange() + u"TTN2505201800000_" + number + u".xml");
  // Plant was given just the element, so the XML declaration in front and the line break at the
  // end are part of what the stored file is expected to gain on the way.
  EXPECT_EQ(тиллон_получитьтекстфайла(result.Get(u"ИмяПолученногоФайла").ToText()),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a>накладная</a>\r\n");
  // The log must hold exactly one GET, addressed to the host and port passed in the call.
  EXPECT_THAT(Requests(),
              ElementsAre(Format(u"GET 127.0.0.1:%d/opt/out/WayBill_v4/%s", utm_.Port(), number)));

  // A path on disk in place of a link is handed back unchanged. The request count stays at 1, the
  // fetch above, so this check depends on running after it.
  const Value on_disk =
      получитьфайлпоссылке_с_утм_вар(u"D:\\!_TTN.xml"_s, u"TTN"_s, {}, utm_.Host(), utm_.Port());
  EXPECT_TRUE(Done(on_disk));
  EXPECT_EQ(on_disk.Get(u"ИмяПолученногоФайла").ToText(), u"D:\\!_TTN.xml");
  EXPECT_EQ(Requests().size(), 1) << "a file on disk is not asked for";
}

TEST_F(EgaisUtm, AListOfLinksKeepsWhatCameAndTellsWhatDidNot) {
  const QString first = utm_.Plant(u"WayBill_v4"_s, u"<a/>"_s);
  const QString third = utm_.Plant(u"FORM2REGINFO"_s, u"<b/>"_s);
  // The link has the path of a planted document but a number that was not planted, so the stand
  // answers 404 for it alone.
  const QString missing = first.left(first.lastIndexOf(u'/')) + u"/999";
  const Value result = получить_с_утм_файлыпоспискуссылок_вар(List({first, missing, third}), u"TTN"_s,
                                                              utm_.Host(), utm_.Port());
  // A partial success is still done, yet carries the failure's code and text. The bad link stands
  // in the middle, so finding the third document in the table proves that the loop goes on after
  // an error.
  EXPECT_TRUE(Done(result));
  EXPECT_EQ(Code(result), 778);
  EXPECT_THAT(Text(result).toStdString(), HasSubstr("404"));
  EXPECT_THAT(Items(result.Get(u"ТаблПолученныеФайлы"), u"СсылкаНаФайл"), ElementsAre(first, third));
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ОшибкаПолученияОтветаПоHTTP_Запросу: [778] "));

  // An empty list is a different outcome from a failed link: not done, but with code 0. The table
  // must exist even then, because its row count is asked for.
  const Value none = получить_с_утм_файлыпоспискуссылок_вар(List({}), u"TTN"_s, utm_.Host(), utm_.Port());
  EXPECT_FALSE(Done(none));
  EXPECT_EQ(Code(none), 0);
  EXPECT_EQ(none.Get(u"ТаблПолученныеФайлы").Call(u"количество").ToInt(), 0);
}

TEST_F(EgaisUtm, TheDocumentOfAReplyIdentifierComesThroughTheFreshList) {
  // Neither condition is enough alone. The identifier "id-1" belongs to a ticket and a waybill,
  // and the filter "out/Ticket/" fits two tickets; just one document meets both.
  utm_.Plant(u"Ticket"_s, u"<t>другой</t>"_s, u"id-0"_s);
  const QString ticket = utm_.Plant(u"Ticket"_s, u"<t>квитанция</t>"_s, u"id-1"_s);
  utm_.Plant(u"WayBill_v4"_s, u"<w/>"_s, u"id-1"_s);
  const Value result = получитьфайлизутм_по_идентификатору_вар(
      u"id-1"_s, utm_.Host(), utm_.Port(), true, u"opt/out"_s, List({u"out/Ticket/"_s}), u"Ticket"_s, {});
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_EQ(result.Get(u"СсылкаНаФайлНаУТМ").ToText(), ticket);
  EXPECT_THAT(тиллон_получитьтекстфайла(result.Get(u"ПолноеИмяПолученногоСУТМФайла").ToText()).toStdString(),
              HasSubstr("квитанция"));
  // The list has to be asked for before the document, since the document's link comes from it. The
  // fourth argument is true here, and the request carries refresh=true.
  EXPECT_EQ(Requests()[0], Format(u"GET 127.0.0.1:%d/opt/out?refresh=true", utm_.Port()));
  EXPECT_TRUE(FileExists(Exchange() + u"UTM_Links.xml"));

  // An identifier that the list does not hold gives code 50, while a blank one, here two spaces,
  // gives code 32. Both are answers to the caller and leave the journal empty, as the last check
  // shows.
  const Value unknown = получитьфайлизутм_по_идентификатору_вар(u"id-9"_s, utm_.Host(), utm_.Port(), false,
                                                                u"opt/out"_s, Value(), u"Ticket"_s, {});
  EXPECT_EQ(Code(unknown), 50);
  EXPECT_EQ(Text(unknown), u"На УТМ \"127.0.0.1\" не найдена ссылка по идентификатору");
  const Value blank = получитьфайлизутм_по_идентификатору_вар(u"  "_s, utm_.Host(), utm_.Port(), false,
                                                              u"opt/out"_s, Value(), u"Ticket"_s, {});
  EXPECT_EQ(Code(blank), 32);
  EXPECT_EQ(Text(blank), u"Передан пустой идентификатор ссылки");
  EXPECT_THAT(Journal(), IsEmpty());
}

TEST_F(EgaisUtm, AnUnreachableUtmIsCode778WithTheModulesText) {
  // The stand is running, but the call goes to port 1 of the same host instead of the stand's own
  // port, so the connection fails before there is any answer.
  const Value result = получитьфайлссылок_с_утм_вар(u"opt/out"_s, u"links.xml"_s, {}, utm_.Host(), 1);
  EXPECT_FALSE(Done(result));
  EXPECT_EQ(Code(result), 778);
  EXPECT_THAT(Text(result).toStdString(), HasSubstr("Нет связи с УТМ"));
  // ElementsAre compares order as well as content, so the result's keys must keep this sequence
  // even on failure.
  EXPECT_THAT(Keys(result), ElementsAre(u"Выполнено", u"ОписаниеОшибки", u"ПутьКФайлуСсылок", u"КодОшибки"));
  EXPECT_EQ(Journal().size(), 1);
}

TEST_F(EgaisUtm, ALinkIsDeletedOnceAndThenIsCodeSix) {
  const QString link = utm_.Plant(u"Ticket"_s, u"<t/>"_s, u"id-1"_s);
  // The first removal must succeed and take the ticket out of the stand's state. Looking for the
  // bare word "Ticket" is enough there because nothing else was planted.
  EXPECT_TRUE(Done(удалитьссылкунаутм_вар(link, utm_.Host(), utm_.Port())));
  EXPECT_THAT(utm_.State().toStdString(), testing::Not(HasSubstr("Ticket")));
  // Repeating the call with the same link gets a 404, reported as code 6. The single journal entry
  // belongs to this second call; the successful removal adds none.
  const Value again = удалитьссылкунаутм_вар(link, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(again), 6);
  EXPECT_THAT(Text(again).toStdString(), HasSubstr("404"));
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ОшибкаДоступа_к_УТМ_Серверу: [6] "));
}

TEST_F(EgaisUtm, AnUploadStoresTheUtmsAnswer) {
  // One boundary serves both steps: it is given to the call that builds the query file and again
  // to the call that sends it. The two must agree for the receiver to find the parts of the body.
  const QString boundary = получитьboundary_стр();
  const Value parameters = NewObject(u"структура");
  // The spaces around the value must be gone in the query, while the leading zeros stay. The code
  // therefore has to travel as text; as a number it would lose them.
  parameters.Call(u"вставить", u"КОД"_s, u" 0000000000001234567 "_s);
  const Value query = егс_сформироватьфайлзапросапараметровизегаис_вар(
      u"030000000001"_s, parameters, u"QueryAP"_s, u" query.xml "_s, {}, boundary);
  ASSERT_TRUE(Done(query)) << Text(query);
  const QString text = query.Get(u"ТекстФайла").ToText();
  EXPECT_TRUE(text.startsWith(u"<?xml"));
  EXPECT_TRUE(text.endsWith(u"</ns:Documents>"));
  EXPECT_THAT(text.toStdString(), HasSubstr("<qp:Parameters>\r\n<qp:Parameter>\r\n<qp:Name>КОД</qp:Name>\r\n"
                                            "<qp:Value>0000000000001234567</qp:Value>\r\n</qp:Parameter>\r\n"
                                            "</qp:Parameters>"));
  EXPECT_THAT(text.toStdString(), HasSubstr("xmlns:qp=\"http://fsrar.ru/WEGAIS/QueryParameters\">\r\n"));

  // The sender works from the file that the previous step wrote, so the full name is taken from
  // its result. The answer is named without an extension, "Ans_Query", and is expected on disk as
  // Ans_Query.xml.
  const Value sent = егс_отправитьфайлвутм_вар(query.Get(u"ПолноеИмяФайла").ToText(), u"Ans_Query"_s, {},
                                               u"/opt/in/QueryAP"_s, boundary, utm_.Host(), utm_.Port());
  ASSERT_TRUE(Done(sent)) << Text(sent);
  EXPECT_EQ(sent.Get(u"ИмяФайлаОтвета").ToText(), Exchange() + u"Ans_Query.xml");
  EXPECT_THAT(тиллон_получитьтекстфайла(Exchange() + u"Ans_Query.xml").toStdString(), HasSubstr("<sign>"));
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("QueryAP"));

  // With no parameters the QueryAP element stays but has nothing inside except a line break; the
  // Parameters element is left out.
  const Value empty = егс_сформироватьфайлзапросапараметровизегаис_вар(
      u"030000000001"_s, NewObject(u"структура"), u"QueryAP"_s, u"q.xml"_s, {}, boundary);
  EXPECT_THAT(empty.Get(u"ТекстФайла").ToText().toStdString(), HasSubstr("<ns:QueryAP>\r\n</ns:QueryAP>"));
}

TEST_F(EgaisUtm, ARefusedUploadIsCode777WithTheUtmsReason) {
  const QString boundary = получитьboundary_стр();
  // The multipart body is written by hand. An empty line parts the headers from the payload, and
  // the last boundary ends in two hyphens. The framing is complete, but ns:Documents is not
  // closed, so the refusal concerns the XML.
  const QString file =
      Write(u"act.xml"_s, u"--" + boundary +
                              u"\r\nContent-Disposition: form-data; name=\"xml_file\"; "
                              u"filename=\"doc.xml\"\r\nContent-Type: text/xml\r\n\r\n<ns:Documents>"
                              u"\r\n--" +
                              boundary + u"--\r\n");
  const Value sent = егс_отправитьфайлвутм_вар(file, u"Ans"_s, {}, u"/opt/in/WayBillAct_v4"_s, boundary,
                                               utm_.Host(), utm_.Port());
  EXPECT_FALSE(Done(sent));
  // An upload refused with status 400 is code 777, whereas the failed fetches above give 778. The
  // text joins the module's own heading with the reason the UTM sent.
  EXPECT_EQ(Code(sent), 777);
  EXPECT_THAT(Text(sent).toStdString(), HasSubstr("Ошибка при отправке запроса в УТМ:\nУТМ ответил 400"));
  EXPECT_THAT(Text(sent).toStdString(), HasSubstr("не является корректным XML"));
  // A refusal leaves the answer's file name as empty text, and the stand must not have stored the
  // document.
  EXPECT_EQ(sent.Get(u"ИмяФайлаОтвета").ToText(), u"");
  EXPECT_EQ(Journal().size(), 1);
  EXPECT_THAT(utm_.State().toStdString(), testing::Not(HasSubstr("WayBillAct")));
}

// This fixture hands the base its own configuration, with empty settings, and has no stand. The
// host "utm" and port 8080 in its test are mere arguments: the calls must return before they are
// used.
class EgaisWithoutModule : public EgaisTest {
 protected:
  EgaisWithoutModule()
      : EgaisTest(R"({"metadata": {"name": "Тиллон5", "version": "5.1.7.19"}, "settings": {},
                      "session": {"режимавтоматическоготестирования": true}})") {}
};

TEST_F(EgaisWithoutModule, EveryRequestSaysTheModuleIsNotLoaded) {
  const Value results[] = {
      получитьфайлссылок_с_утм_вар(u"opt/out"_s, u"l.xml"_s, {}, u"utm"_s, 8080),
      получитьфайлпоссылке_с_утм_вар(u"http://utm/opt/out/Ticket/1"_s, u"T"_s, {}, u"utm"_s, 8080),
      удалитьссылкунаутм_вар(u"http://utm/opt/out/Ticket/1"_s, u"utm"_s, 8080),
      егс_отправитьфайлвутм_вар(Write(u"f.xml"_s, u"x"_s), u"Ans"_s, {}, u"/opt/in/X"_s, u"b"_s, u"utm"_s,
                                8080),
  };
  // Fetching the list, fetching a document, removal and upload have to fail alike, with code -1
  // and the same text, and without a journal entry.
  for (const Value& result : results) {
    EXPECT_FALSE(Done(result));
    EXPECT_EQ(Code(result), -1);
    EXPECT_EQ(Text(result), u"Не загружен модуль ЕГАИС");
  }
  EXPECT_THAT(Journal(), IsEmpty());
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

class EgaisDataTransfer : public EgaisTest {
 protected:
  // Builds a complete request, so a test can spoil one value by passing it blank. The query
  // parameters are a structure inside the structure, and the storage directory is empty text; the
  // tests then look for the files in Exchange().
  Value Parameters(const QString& type, const QString& host, const QString& fsrar_id) {
    const Value query = NewObject(u"структура");
    query.Call(u"вставить", u"КОД"_s, u"0000000000012345678"_s);
    const Value parameters = NewObject(u"структура");
    const std::pair<QString, Value> keys[] = {
        {u"Хост"_s, host},
        {u"Порт"_s, utm_.Port()},
        {u"FSRAR_ID"_s, fsrar_id},
        {u"ТипЗапроса"_s, type},
        {u"СтруктураПараметрыЗапроса"_s, query},
        {u"КаталогХраненияФайлов"_s, u""_s},
    };
    for (const auto& [key, value] : keys) parameters.Call(u"вставить", key, value);
    return parameters;
  }

  UtmStand utm_;
};

TEST_F(EgaisDataTransfer, ANomenclatureQueryIsWrittenSentAndSigned) {
  // One call covers writing the query, sending it and reading the signed answer. Both files must
  // remain on disk afterwards, while ТекстФайла is empty on success.
  const Value result =
      передатьданные_в_егаис_вар(Parameters(u"ЗапросНоменклатурыЕГАИС_v2"_s, utm_.Host(), u"030000000001"_s));
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_THAT(Keys(result), testing::ElementsAre(u"Выполнено", u"КодОшибки", u"ОписаниеОшибки",
                                                 u"ПолеSignПодписиУТМ", u"ПолеURLПодписиУТМ", u"ТекстФайла"));
  EXPECT_EQ(result.Get(u"ПолеURLПодписиУТМ").ToText().size(), 36);
  EXPECT_FALSE(result.Get(u"ПолеSignПодписиУТМ").ToText().isEmpty());
  EXPECT_EQ(result.Get(u"ТекстФайла").ToText(), u"");
  EXPECT_TRUE(FileExists(Exchange() + u"QueryAPSingle_v2.xml"));
  EXPECT_TRUE(FileExists(Exchange() + u"Ans_AP_v2.xml"));
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("<qp:Value>0000000000012345678</qp:Value>"));
}

TEST_F(EgaisDataTransfer, TheTypeIsCheckedBeforeTheHostAndTheHostBeforeTheOwner) {
  // Each call leaves the later faults in place, so the code tells which check came first. An
  // unknown type with blank host and owner gives 53; a known type with both blank gives 3; with
  // the host filled, the blank owner gives 30.
  EXPECT_EQ(Code(передатьданные_в_егаис_вар(Parameters(u"ЗапросЧегоТо"_s, u""_s, u""_s))), 53);
  EXPECT_EQ(Code(передатьданные_в_егаис_вар(Parameters(u"ЗапросНоменклатурыЕГАИС_v2"_s, u" "_s, u""_s))), 3);
  const Value owner =
      передатьданные_в_егаис_вар(Parameters(u"ЗапросНоменклатурыЕГАИС_v2"_s, utm_.Host(), u""_s));
  EXPECT_EQ(Code(owner), 30);
  EXPECT_EQ(Text(owner), u"Не заполнен FSRAR_ID");
  // This has to stand before the next call: the three local checks must send nothing, whereas the
  // call below does reach the stand. Its owner is filled in, so the refusal comes from the UTM as
  // code 777.
  EXPECT_THAT(Requests(), IsEmpty());
  const Value refused =
      передатьданные_в_егаис_вар(Parameters(u"ЗапросНоменклатурыЕГАИС_v2"_s, utm_.Host(), u"030000000999"_s));
  EXPECT_EQ(Code(refused), 777);
  EXPECT_THAT(Text(refused).toStdString(), HasSubstr("Документ другого владельца"));
}

TEST_F(EgaisDataTransfer, ADocumentIsWrittenBySecondPartAndSent) {
  const Value parameters = Parameters(u"ЗапросНаОтменуПриходнойТТН"_s, utm_.Host(), u"030000000001"_s);
  const Value document = NewObject(u"структура");
  document.Call(u"вставить", u"Номер"_s, u"АБ-12/3"_s);
  // The date and number make up the file name checked below. 2024-03-05 10:07:09 becomes
  // 20240305100709, and "АБ-12/3" becomes АБ123, without the hyphen and the slash.
  document.Call(u"вставить", u"Дата"_s, DateTime::Make(2024, 3, 5, 10, 7, 9));
  document.Call(u"вставить", u"ТипДокумента"_s, 14);
  document.Call(u"вставить", u"FSRAR_ID"_s, u"030000000001"_s);
  document.Call(u"вставить", u"ИдентификаторНакладной_в_ЕГАИС"_s, u"TTN-1"_s);
  egaisfunctions_initglobalvar();
  // The document is added to the nested structure obtained through Get. This works because Get
  // gives access to the same structure that the request holds, so the transfer sees the new key.
  parameters.Get(u"СтруктураПараметрыЗапроса").Call(u"вставить", u"ДокументСсылка"_s, document);
  const Value result = передатьданные_в_егаис_вар(parameters);
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_TRUE(FileExists(Exchange() + u"RequestRepealWB20240305100709_АБ123.xml"));
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("<rr:WBRegId>TTN-1</rr:WBRegId>"));
}

}  // namespace
}  // namespace tillon::cashier
