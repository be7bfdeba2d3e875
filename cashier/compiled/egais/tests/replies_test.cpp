// The module's small conversions, the UTM's signature answer, tickets and the version-2 contractor.
#include <QRegularExpression>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/tests/fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Runs the conversion and reply-reading functions on small XML texts and checks both the values
// read and the codes, messages and journal entries of failures. The helpers write a text to the
// exchange folder, read it into a tree and, where needed, pick one node, which the ticket and
// contractor readers then take; the signature reader takes a file name instead. Many cases differ
// in one missing or blank node, so they also fix the order in which the readers check their input.
// Journal counts depend on the calls made earlier in the same test.
class EgaisReplies : public EgaisTest {
 protected:
  // Each call overwrites the same reply.xml. A tree returned earlier must therefore stand apart
  // from the file, as the ticket test uses its first tree after building a second one.
  Value Tree(const QString& xml) {
    return чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(u"reply.xml"_s, xml));
  }
  // The name must be given in upper case and without a prefix, such as P for the node p.
  Value Node(const QString& xml, const QString& name) {
    return найтивстроках_вар(Tree(xml).Get(u"строки"), name, u"НаименованиеБезПеремВРег"_s);
  }
};

TEST_F(EgaisReplies, TheLinkNumberIsItsLastSegment) {
  // One trailing separator is ignored, so Ticket/123/ gives 123, but after Ticket/123// the last
  // segment is still empty and the result is -1. Backslashes separate too, a bare 7 is its own
  // last segment, and 0012 reads as 12.
  const struct {
    QString link;
    int32_t number;
  } cases[] = {
      {u"http://utm:8080/opt/out/Ticket/123"_s, 123},
      {u"http://utm:8080/opt/out/Ticket/123/"_s, 123},
      {u"opt\\out\\Ticket\\123\\"_s, 123},
      {u"http://utm/opt/out/Ticket/123//"_s, -1},
      {u"7"_s, 7},
      {u"abc"_s, -1},
      {u""_s, -1},
      {u"/opt/out/Ticket/0012"_s, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(егс_получитьпорядковыйномерссылки_инт(c.link), c.number) << c.link;
  EXPECT_EQ(егс_получитьмодульчисла_инт(-5), 5);
  EXPECT_EQ(егс_получитьмодульчисла_инт(0), 0);
  EXPECT_EQ(егс_получитьмодульчисла_инт(2147483647), 2147483647);
  // The smallest 32-bit integer has no positive counterpart in that type, so the function raises
  // an error instead of returning a wrong value. It is written as a subtraction because 2147483648
  // does not fit in an int literal.
  EXPECT_FALSE(RaisedText([] { егс_получитьмодульчисла_инт(-2147483647 - 1); }).isEmpty());
}

TEST_F(EgaisReplies, FileTextsAndNumberTexts) {
  EXPECT_EQ(прочитатьxmlвстроку_стр(Write(u"t.xml"_s, u"<a>Водка</a>"_s)), u"<a>Водка</a>");
  // A missing file gives a text that is not empty, so an empty check does not detect the failure.
  EXPECT_FALSE(прочитатьxmlвстроку_стр(Exchange() + u"missing.xml").isEmpty());
  EXPECT_EQ(получитьчислосзапятой_стр(u"1.5"_s), u"1,5");
  EXPECT_EQ(получитьчислосзапятой_стр(u"1,5"_s), u"1,5");
  // Every point is replaced, not just the first, and the text is not checked for being a number.
  EXPECT_EQ(получитьчислосзапятой_стр(u"1.000.5"_s), u"1,000,5");
}

TEST_F(EgaisReplies, TheModuleBodySetsTheDocumentKinds) {
  // The kinds are empty until the module body has run, so code that compares document kinds needs
  // that call first.
  EXPECT_TRUE(Modules().ТипДокументаТТН.IsEmpty());
  egaisfunctions_initglobalvar();
  const ModuleVariants& modules = Modules();
  const Value kinds[] = {modules.ТипДокументаЗапросНаОтменуПроведения,
                         modules.ТипДокументаАктСписания,
                         modules.ТипДокументаАктПостановкиНаБаланс,
                         modules.ТипДокументаПеремещениеВТорговыйЗал,
                         modules.ТипДокументаПеремещениеИзТорговогоЗала,
                         modules.ТипДокументаТТН,
                         modules.ТипДокументаАктФиксацииМарок};
  // The numbers are not continuous, with a gap between 17 and 21, and the expected list follows
  // the order of the array above.
  QList<int> values;
  for (const Value& kind : kinds) values << GenToInteger(kind);
  EXPECT_EQ(values, (QList<int>{14, 15, 16, 17, 21, 22, 23}));
  // Clearing returns the module variables to their empty state, so the kinds set here do not stay
  // behind.
  ClearModuleVariants();
  EXPECT_TRUE(Modules().ТипДокументаАктСписания.IsEmpty());
}

// Spaces around both values are trimmed. The failing cases follow the order of the checks:
// readable XML, the node A, the URL node, a URL that is not blank, the SIGN node and a SIGN that
// is not blank.
TEST_F(EgaisReplies, TheSignatureAnswerGivesItsFieldsOrTheFirstFaultFound) {
  const QString name = Write(u"sign.xml"_s, u"<A><url> id-1 </url><sign> 0A0B </sign><ver>2</ver></A>"_s);
  const Value good = егс_разобратьфайлподписи_вар(name);
  ASSERT_TRUE(Done(good)) << Text(good);
  EXPECT_THAT(Keys(good), ElementsAre(u"Выполнено", u"URL", u"SIGN", u"КодОшибки", u"ОписаниеОшибки"));
  EXPECT_EQ(good.Get(u"URL").ToText(), u"id-1");
  EXPECT_EQ(good.Get(u"SIGN").ToText(), u"0A0B");

  const struct {
    QString xml;
    int code;
    QString text;
    // The URL is returned in the last case alone, where both nodes exist and SIGN is blank. With
    // the SIGN node missing, the URL stays empty although the file contains one.
    QString url;
  } cases[] = {
      {u"<A><url>x</url>"_s, 24, u"Ошибка разбора файла подписи акта \"F\""_s, {}},
      {u"<B><url>x</url><sign>s</sign></B>"_s,
       25,
       u"Ошибочный формат файла подписи акта \"F\". Не найден узел А"_s,
       {}},
      {u"<A><sign>s</sign></A>"_s, 25, u"Ошибка разбора файла подписи акта \"F\". Не найден узел URL"_s, {}},
      {u"<A><url> </url><sign>s</sign></A>"_s,
       26,
       u"Ошибка в файле подписи акта \"F\". Поле \"URL\" пустое"_s,
       {}},
      {u"<A><url>u</url></A>"_s, 25, u"Ошибка разбора файла подписи акта \"F\". Не найден узел SIGN"_s, {}},
      {u"<A><url>u</url><sign></sign></A>"_s, 27,
       u"Ошибка в файле подписи акта \"F\". Поле \"Sign\" пустое"_s, u"u"_s},
  };
  for (const auto& c : cases) {
    const QString file = Write(u"sign.xml"_s, c.xml);
    const Value result = егс_разобратьфайлподписи_вар(file);
    EXPECT_FALSE(Done(result)) << c.xml;
    EXPECT_EQ(Code(result), c.code) << c.xml;
    // The expected texts carry "F" in quotes as a marker, replaced here by the path that Write
    // returned.
    EXPECT_EQ(Text(result), QString(c.text).replace(u"\"F\""_s, u"\"" + file + u"\"")) << c.xml;
    EXPECT_EQ(result.Get(u"URL").ToText(), c.url);
    EXPECT_EQ(result.Get(u"SIGN").ToText(), u"");
  }
  const QStringList journal = Journal();
  // Six entries for six failures: the successful read before the loop adds none, and entry 0
  // belongs to the first case and entry 5 to the last.
  ASSERT_EQ(journal.size(), 6);
  EXPECT_TRUE(journal[0].startsWith(u"ЕГАИС:ОшибкаФормированияДереваЗначенийФайлаПодписи: [24] "));
  EXPECT_TRUE(journal[0].endsWith(u"\": ошибка формирования дерева значений файла"));
  EXPECT_TRUE(journal[5].startsWith(u"ЕГАИС:ВФайлеПодписиПолеSIGN_Пустое: [27] "));
}

// The spaces around D-1 and Accepted and the fraction of a second are there to test trimming and
// date reading.
constexpr char16_t kTicket[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:tc="http://fsrar.ru/WEGAIS/Ticket">
<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:Ticket>
<tc:TicketDate>2018-05-25T10:11:12.345</tc:TicketDate>
<tc:DocId> D-1 </tc:DocId>
<tc:TransportId>T-1</tc:TransportId>
<tc:RegID>TTN-1</tc:RegID>
<tc:DocType>WayBill_v4</tc:DocType>
<tc:Result><tc:Conclusion> Accepted </tc:Conclusion><tc:ConclusionDate>2018-05-25T10:12:00</tc:ConclusionDate>
<tc:Comments>Документ успешно принят</tc:Comments></tc:Result>
</ns:Ticket></ns:Document></ns:Documents>)";

TEST_F(EgaisReplies, AConclusionTicketIsReadWithItsDatesAndIdentifiers) {
  const Value tree = Tree(QString::fromUtf16(kTicket));
  EXPECT_TRUE(этотикет_бул(tree));
  EXPECT_FALSE(этотикет_бул(Tree(u"<a><b><c>1</c></b></a>"_s)));
  // The second argument is the file name used in error messages; the data comes from the tree.
  const Value ticket = разобратьфайлтикет_вар(tree, u"t.xml"_s);
  ASSERT_TRUE(Done(ticket)) << Text(ticket);
  EXPECT_EQ(Code(ticket), 0);
  EXPECT_EQ(Keys(ticket).size(), 14);
  EXPECT_EQ(ticket.Get(u"Результат").ToText(), u"Accepted");
  EXPECT_EQ(ticket.Get(u"ТипОтвета").ToText(), u"CONCLUSION");
  // The date drops the .345 fraction, while the next field keeps the ticket's own text unchanged.
  EXPECT_EQ(ticket.Get(u"ДатаТикета").ToDate(), DateTime::Make(2018, 5, 25, 10, 11, 12));
  EXPECT_EQ(ticket.Get(u"ДатаТикетаВФорматеТикета").ToText(), u"2018-05-25T10:11:12.345");
  EXPECT_EQ(ticket.Get(u"ДатаРезультата").ToDate(), DateTime::Make(2018, 5, 25, 10, 12, 0));
  EXPECT_EQ(ticket.Get(u"КомментарийРезультата").ToText(), u"Документ успешно принят");
  EXPECT_EQ(ticket.Get(u"ИД_Задачи_из_ФайловойБазы").ToText(), u"D-1");
  EXPECT_EQ(ticket.Get(u"ТранспортныйИД_из_ФайловойБазы").ToText(), u"T-1");
  EXPECT_EQ(ticket.Get(u"ИД_Накладной_в_ЕГАИС").ToText(), u"TTN-1");
}

TEST_F(EgaisReplies, ATicketWithMissingNodesIsStillAResultButNotWithoutASection) {
  // Three nodes are removed but two messages follow: a missing ticket date is not reported and
  // shows up as 1 January of year 1 with an empty text.
  QString partial = QString::fromUtf16(kTicket);
  partial.remove(u"<tc:TicketDate>2018-05-25T10:11:12.345</tc:TicketDate>"_s)
      .remove(u"<tc:ConclusionDate>2018-05-25T10:12:00</tc:ConclusionDate>"_s)
      .remove(u"<tc:Comments>Документ успешно принят</tc:Comments>"_s);
  const Value ticket = разобратьфайлтикет_вар(Tree(partial), u"t.xml"_s);
  // Success comes together with code 47 here, so a nonzero code does not mean that the ticket is
  // unusable. The messages are joined by a line break and repeated in the comment on errors.
  EXPECT_TRUE(Done(ticket));
  EXPECT_EQ(Code(ticket), 47);
  EXPECT_EQ(
      Text(ticket),
      u"Квитанция получена с ошибками: в файле квитанции \"t.xml\" не найден узел даты результата "
      u"\"TC:CONCLUSIONDATE\"\nКвитанция получена с ошибками: в файле квитанции \"t.xml\" не найден узел "
      u"комментария результата \"TC:COMMENTS\"");
  EXPECT_EQ(ticket.Get(u"КомментарийОшибок").ToText(), Text(ticket));
  EXPECT_EQ(ticket.Get(u"ДатаТикета").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(ticket.Get(u"ДатаТикетаВФорматеТикета").ToText(), u"");

  QString operation = QString::fromUtf16(kTicket);
  // The Result section spans two lines, so the dot has to match line breaks too, or nothing would
  // be replaced. The new Result has no Conclusion, which leads the reader to the operation
  // section; there the outer OperationResult is the section and the inner one of the same name
  // holds the verdict.
  operation.replace(
      QRegularExpression(u"<tc:Result>.*</tc:Result>"_s, QRegularExpression::DotMatchesEverythingOption),
      u"<tc:Result><tc:Other/></tc:Result><tc:OperationResult><tc:OperationName>Confirm</tc:OperationName>"
      u"<tc:OperationResult>Rejected</tc:OperationResult><tc:OperationDate>2018-05-26T01:02:03"
      u"</tc:OperationDate><tc:OperationComment>Нет</tc:OperationComment></tc:OperationResult>"_s);
  const Value read = разобратьфайлтикет_вар(Tree(operation), u"t.xml"_s);
  ASSERT_TRUE(Done(read)) << Text(read);
  EXPECT_EQ(Code(read), 0);
  EXPECT_EQ(read.Get(u"ТипОтвета").ToText(), u"OPERATION");
  EXPECT_EQ(read.Get(u"Результат").ToText(), u"Rejected");
  EXPECT_EQ(read.Get(u"ДатаРезультата").ToDate(), DateTime::Make(2018, 5, 26, 1, 2, 3));
  EXPECT_EQ(read.Get(u"КомментарийРезультата").ToText(), u"Нет");

  const Value none = разобратьфайлтикет_вар(Tree(u"<a><b/></a>"_s), u"n.xml"_s);
  // The code is again 47, but now without success, because there is no ticket node at all. Only
  // the success flag separates this from the partial ticket above.
  EXPECT_FALSE(Done(none));
  EXPECT_EQ(Code(none), 47);
  EXPECT_EQ(Text(none),
            u"Квитанция получена с ошибками: в файле квитанции \"n.xml\" не найден узел \"NS:TICKET\"");
  // Neither the partial tickets nor the missing ticket node reach the journal; the missing section
  // below does, with code 46.
  EXPECT_THAT(Journal(), IsEmpty());
  // The prefix x is accepted as a ticket, since the failure is about the section and not about the
  // ticket node.
  const Value wrong = разобратьфайлтикет_вар(
      Tree(u"<a><x:Ticket xmlns:x=\"u\"><x:DocId>1</x:DocId></x:Ticket></a>"_s), u"w.xml"_s);
  EXPECT_FALSE(Done(wrong));
  EXPECT_EQ(Code(wrong), 46);
  EXPECT_THAT(Text(wrong).toStdString(), HasSubstr("В квитанции отсутствует секция"));
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:НеНайденУзел: [46] "));
}

TEST_F(EgaisReplies, AContractorIsReadByTheKindOfItsNode) {
  const QString address =
      u"<oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>"
      u"<oref:description>Москва</oref:description></oref:address>"_s;
  // The reader is given the parent p and looks for the kind of contractor among its children, so
  // the wrapper is part of what is tested.
  const auto node = [&](const QString& inner) {
    return Node(u"<r xmlns:oref=\"u\"><p>" + inner + u"</p></r>", u"P"_s);
  };
  // Both UL and FL are present and the UL is the one read, so the kind and identifier come from
  // it. A missing short name is an empty text, not a failure.
  const Value ul = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(node(
      u"<oref:UL><oref:ClientRegId> 0100 </oref:ClientRegId><oref:FullName>ООО</oref:FullName><oref:INN>77"
      u"</oref:INN><oref:KPP>01</oref:KPP>" +
      address + u"</oref:UL><oref:FL><oref:ClientRegId>FL</oref:ClientRegId></oref:FL>"));
  ASSERT_TRUE(Done(ul)) << Text(ul);
  EXPECT_EQ(Keys(ul).size(), 13);
  EXPECT_EQ(ul.Get(u"ВидПроизводителя_стр").ToText(), u"UL");
  EXPECT_EQ(ul.Get(u"ClientRegId_стр").ToText(), u"0100");
  EXPECT_EQ(ul.Get(u"ИНН_стр").ToText(), u"77");
  EXPECT_EQ(ul.Get(u"КПП_стр").ToText(), u"01");
  EXPECT_EQ(ul.Get(u"КодРегиона_стр").ToText(), u"77");
  EXPECT_EQ(ul.Get(u"НаименованиеКраткое_стр").ToText(), u"");

  const Value fo = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(
      node(u"<oref:FO><oref:ClientRegId>F</oref:ClientRegId><oref:INN>77</oref:INN><oref:KPP>1</oref:KPP>" +
           address + u"</oref:FO>"));
  // For an FO the INN, KPP and region code stay empty even though the XML contains them, while the
  // country is still read.
  EXPECT_EQ(fo.Get(u"ИНН_стр").ToText(), u"");
  EXPECT_EQ(fo.Get(u"КПП_стр").ToText(), u"");
  EXPECT_EQ(fo.Get(u"КодРегиона_стр").ToText(), u"");
  EXPECT_EQ(fo.Get(u"КодСтраны_стр").ToText(), u"643");
  const Value ts = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(
      node(u"<oref:TS><oref:ClientRegId>T</oref:ClientRegId><oref:TSNUM>99</oref:TSNUM></oref:TS>"_s));
  // A TS has no INN node; its TSNUM is returned in the INN field, so 99 appears there.
  EXPECT_EQ(ts.Get(u"ИНН_стр").ToText(), u"99");

  // With no usable kind the code is 39; a known kind without ClientRegId gives 38 below, and there
  // the kind is left empty too, although the UL node was present.
  const Value none = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(node(u"<oref:IP/>"_s));
  EXPECT_EQ(Code(none), 39);
  EXPECT_EQ(Text(none), u"не найден узел вида продукции");
  const Value no_id = егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(
      node(u"<oref:UL><oref:INN>1</oref:INN></oref:UL>"_s));
  EXPECT_FALSE(Done(no_id));
  EXPECT_EQ(Code(no_id), 38);
  EXPECT_EQ(Text(no_id), u"не найден узел \"CLIENTREGID\" (идентификатор организации)");
  EXPECT_EQ(no_id.Get(u"ВидПроизводителя_стр").ToText(), u"");
}

}  // namespace
}  // namespace tillon::cashier
