// Acts on a received waybill: the act files of each format version, the act sent to the UTM stand
// and signed by it, EGAIS's ticket on it read back, and the two links removed.
#include <QRegularExpression>

#include "cashier/compiled/egais/tests/fixture.h"
#include "cashier/compiled/egais/tests/incoming_documents.h"

namespace tillon::cashier {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Checks acts on a received waybill from the text of the file to the removal of the links on the
// UTM. This fixture supplies one waybill's parameters, which the tests alter to reach a certain
// branch, and reads back the act file that was written. Tests on it alone need no server and check
// file contents and refusals, while the derived fixture adds a UTM stand to which acts are posted
// and on which tickets are planted. Results are judged by their done flag, code and text, and
// often also by the requests sent and the journal.
class EgaisActs : public EgaisTest {
 protected:
  // The act parameters of the configuration for the waybill TTN-0000001.
  Value Parameters(const QString& version, const QString& host, int32_t port) {
    const Value positions = NewObject(u"таблицазначений");
    for (const QStringView column : {u"идентификаторпозициивнутринакладной", u"регномерсправкиб",
                                     u"колвофактическое", u"массивнепринимаемыхмарок"})
      positions.Get(u"колонки").Call(u"добавить", column.toString());
    const Value row = positions.Call(u"добавить");
    row.Set(u"идентификаторпозициивнутринакладной", u"1"_s);
    row.Set(u"регномерсправкиб", u"FB-1001"_s);
    // A quantity of 2.5 shows how each version formats it: 2.5 in the first, a whole number in V3
    // and 2.500 in V4.
    row.Set(u"колвофактическое", Currency::FromDouble(2.5));
    const Value marks = NewObject(u"массив");
    // The spaces are there to be trimmed; the V3 act is expected to hold MARK-2 without them.
    marks.Call(u"добавить", u" MARK-2 "_s);
    row.Set(u"массивнепринимаемыхмарок", marks);
    const Value extra = NewObject(u"структура");
    extra.Call(u"вставить", u"ПравоСобственностиИзменяется"_s, true);
    const Value parameters = NewObject(u"структура");
    // The waybill number has spaces around it as well, since the first version keeps them in the
    // act and V3 drops them.
    const std::pair<QString, Value> keys[] = {
        {u"ИдентификаторТТН"_s, u"TTN-0000001"_s},
        {u"Хост"_s, host},
        {u"Порт"_s, port},
        {u"FSRAR_ID"_s, u"030000000001"_s},
        {u"НомерТТН"_s, u" T-15 "_s},
        {u"ТаблТовары"_s, positions},
        {u"ВерсияФорматаОбмена"_s, version},
        {u"ДопДанные"_s, extra},
    };
    for (const auto& [key, value] : keys) parameters.Call(u"вставить", key, value);
    return parameters;
  }
  // Host and port are left blank because only the table is taken. Each call builds a new one, so a
  // change made by one test step doesn't reach the next.
  Value Positions() { return Parameters(u"V4"_s, {}, 0).Get(u"ТаблТовары"); }
  Value Extra() { return Parameters(u"V4"_s, {}, 0).Get(u"ДопДанные"); }
  static QString Body(const Value& file) {
    // The first three bytes are cut off before decoding, so the comparisons start at the boundary
    // line. A file without such a prefix would lose the start of its boundary and fail them.
    return QString::fromUtf8(ReadFile(file.Get(u"ПолноеИмяФайла").ToText()).mid(3));
  }
};

// Passes the same waybill to the four builders and pins down where their output differs:
// declaration, line breaks, trimming, number format and the block of rejected marks.
TEST_F(EgaisActs, TheActFileOfEachVersion) {
  // A fixed boundary lets the multipart head and tail be written out in full and compared
  // literally.
  const QString boundary = u"0123456789abcdef0123456789abcdef"_s;
  const QString head = u"--" + boundary +
                       u"\r\nContent-Disposition: form-data; name=\"xml_file\"; filename=\"doc.xml\"\r\n"
                       u"Content-Type: text/xml\r\n\r\n";
  const QString tail = u"\r\n--" + boundary + u"--\r\n\r\n";

  // The folder argument is empty, so the file is expected in the exchange directory under its
  // default name.
  const Value v1 = егс_сформироватьфайлакт_вар(u"АктРасхождения"_s, u"TTN-1"_s, {}, boundary,
                                               u" 030000000001 "_s, u" T-15 "_s, Positions());
  ASSERT_TRUE(Done(v1)) << Text(v1);
  EXPECT_EQ(v1.Get(u"ПолноеИмяФайла").ToText(), Exchange() + u"TTN_Act.xml");
  const QString first = Body(v1);
  EXPECT_TRUE(first.startsWith(
      head + u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<ns:Documents Version=\"1.0\"\r\n"));
  EXPECT_TRUE(first.endsWith(u"</ns:Documents>" + tail));
  // The first version reports a discrepancy act as Accepted and tells it apart by the note alone.
  // The owner's identifier was passed with spaces and comes out trimmed, whereas the act number
  // keeps its own.
  for (
      const QStringView line :
      {u"xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle\"\r\n>\r\n",
       u"<ns:FSRAR_ID>030000000001</ns:FSRAR_ID>", u"<wa:IsAccept>Accepted</wa:IsAccept>",
       u"<wa:ACTNUMBER> T-15 </wa:ACTNUMBER>", u"<wa:ActDate>2018-05-25</wa:ActDate>",
       u"<wa:Note>Составлен акт расхождения</wa:Note>",
       u"<wa:InformBRegId>FB-1001</wa:InformBRegId>\r\n<wa:RealQuantity>2.5</wa:RealQuantity>\r\n</wa:Position>"})
    EXPECT_THAT(first.toStdString(), HasSubstr(line.toString().toStdString()));

  const Value v3 = егс_сформироватьфайлакт_v3_вар(u"АктРасхождения"_s, u"TTN-1"_s, {}, boundary,
                                                  u"030000000001"_s, u" T-15 "_s, Positions());
  const QString third = Body(v3);
  // V3 has no XML declaration, so ns:Documents follows the multipart head at once.
  EXPECT_TRUE(third.startsWith(head + u"<ns:Documents Version=\"1.0\"\r\n")) << "no declaration";
  EXPECT_THAT(third.toStdString(), HasSubstr("<wa:IsAccept>Differences</wa:IsAccept>"));
  EXPECT_THAT(third.toStdString(), HasSubstr("<wa:ACTNUMBER>T-15</wa:ACTNUMBER>"));
  EXPECT_THAT(third.toStdString(), HasSubstr("<wa:ActDate>2018-05-25</wa:ActDate>"))
      << "every version takes the exchange's date stamp, which automatic-test mode fixes";
  // 2.5 is rounded to a whole number here, and the pattern takes either 2 or 3, so the test
  // doesn't depend on which way the half goes.
  EXPECT_THAT(third.toStdString(), testing::ContainsRegex("<wa:RealQuantity>[23]</wa:RealQuantity>"));
  // The block of marks must directly follow the quantity and close before the position does.
  EXPECT_THAT(third.toStdString(),
              HasSubstr("</wa:RealQuantity>\r\n<wa:MarkInfo>\r\n<ce:amc>MARK-2</ce:amc>\r\n"
                        "</wa:MarkInfo>\r\n</wa:Position>"));

  const Value v4 = егс_сформироватьфайлакт_v4_вар(u"АктРасхождения"_s, u"TTN-1"_s, {}, boundary,
                                                  u"030000000001"_s, u"T-15"_s, Positions(), Extra());
  const QString fourth = Body(v4);
  // V4 breaks its lines with a line feed followed by a carriage return, the reverse of the usual
  // order, so its expected strings can't be written with \r\n.
  const QString lf_cr = u"\n\r"_s;
  EXPECT_TRUE(fourth.startsWith(head + u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lf_cr +
                                u"<ns:Documents Version=\"1.0\"" + lf_cr));
  // Some V4 lines also have a space before the break, and it is part of the expected text.
  EXPECT_THAT(fourth.toStdString(), HasSubstr("xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\" \n\r"));
  EXPECT_THAT(fourth.toStdString(), HasSubstr("</wa:ACTNUMBER> \n\r"));
  EXPECT_THAT(fourth.toStdString(), HasSubstr("<wa:RealQuantity>2.500</wa:RealQuantity>"));
  EXPECT_THAT(fourth.toStdString(), HasSubstr("<wa:ActDate>2018-05-25</wa:ActDate>"));
  // The ownership flag in the extra data becomes IsChange in a Transport block, which stands after
  // Content and not inside it.
  EXPECT_THAT(fourth.toStdString(),
              HasSubstr("</wa:Content>\n\r<wa:Transport>\n\r<wa:ChangeOwnership>IsChange"
                        "</wa:ChangeOwnership>\n\r</wa:Transport>\n\r</ns:WayBillAct_v4>"));
  EXPECT_TRUE(fourth.endsWith(u"</ns:Documents>" + tail));

  // Positions are passed in but a confirmation must leave them out, as it accepts the waybill
  // whole.
  const Value confirmation = егс_сформироватьфайлакт_v2_вар(u"Подтверждение"_s, u"TTN-1"_s, {}, boundary,
                                                            u"030000000001"_s, u"T-15"_s, Positions());
  EXPECT_THAT(Body(confirmation).toStdString(), Not(HasSubstr("<wa:Position>")));
  EXPECT_THAT(Body(confirmation).toStdString(),
              HasSubstr("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v2\""));
}

// Covers acts turned down before anything is sent: kinds that a version doesn't know and missing
// connection parameters.
TEST_F(EgaisActs, KindsAndParametersThatAreRefused) {
  // A cancelled shipment is unknown to the first version, giving code 20, while the same arguments
  // succeed in V2.
  const Value cancel_v1 =
      егс_сформироватьфайлакт_вар(u"ОтменаОтгрузки"_s, u"TTN-1"_s, {}, u"b"_s, u"1"_s, u"1"_s, Positions());
  EXPECT_EQ(Code(cancel_v1), 20);
  EXPECT_EQ(Text(cancel_v1), u"Ошибочный тип акта: \"ОтменаОтгрузки\"");
  EXPECT_TRUE(Done(егс_сформироватьфайлакт_v2_вар(u"ОтменаОтгрузки"_s, u"TTN-1"_s, {}, u"b"_s, u"1"_s, u"1"_s,
                                                  Positions())));
  // Kinds are matched with regard to case, so the lower-case spelling of a valid kind is refused
  // with the same code.
  EXPECT_EQ(Code(егс_сформироватьфайлакт_v4_вар(u"подтверждение"_s, u"TTN-1"_s, {}, u"b"_s, u"1"_s, u"1"_s,
                                                Positions(), Extra())),
            20);

  // An unlisted version falls to the first builder, which is visible from the refusal of a kind
  // that V2 accepts.
  const Value v5 =
      оформитьактподтвержденияотказарасхождения_вар(u"ОтменаОтгрузки"_s, Parameters(u"V5"_s, u"utm"_s, 1));
  EXPECT_EQ(Text(v5), u"Ошибочный тип акта: \"ОтменаОтгрузки\"") << "V5 is the first version";
  // Host and owner identifier are both blank, and code 3 shows that the host is checked first.
  // Once it is filled in, the same parameters give 30 for the identifier.
  const Value parameters = Parameters(u"v4"_s, u"  "_s, 1);
  parameters.Set(u"FSRAR_ID", u""_s);
  const Value blank = оформитьактподтвержденияотказарасхождения_вар(u"Подтверждение"_s, parameters);
  EXPECT_EQ(Code(blank), 3);
  EXPECT_EQ(Text(blank),
            u"Не задано имя сервера, на котором расположен УТМ (Универсальный Транспортный Модуль)");
  EXPECT_FALSE(blank.Get(u"АктПодписанНаУТМ").ToBool());
  parameters.Set(u"Хост", u"utm"_s);
  EXPECT_EQ(Code(оформитьактподтвержденияотказарасхождения_вар(u"Подтверждение"_s, parameters)), 30);
  // None of the refusals above may have led to a request.
  EXPECT_THAT(Requests(), IsEmpty());
}

class EgaisActsOnUtm : public EgaisActs {
 protected:
  // GoogleTest makes a new fixture object for each test, so each starts with its own stand and
  // documents planted earlier don't carry over.
  UtmStand utm_;
};

// Follows an act through its whole life: sent, signed, confirmed by a ticket, then both links
// removed.
TEST_F(EgaisActsOnUtm, AConfirmationIsSignedTicketedAndItsLinksRemoved) {
  // The waybill and its certificate are planted first because the stand's verdict depends on them;
  // without them the ticket says Rejected, as the next test shows.
  utm_.Plant(u"WayBill_v4"_s, QString::fromUtf16(kWaybillV4));
  utm_.Plant(u"FORM2REGINFO"_s, QString::fromUtf16(kCertificateV4));
  const Value act = оформитьактподтвержденияотказарасхождения_вар(
      u"Подтверждение"_s, Parameters(u"v4"_s, utm_.Host(), utm_.Port()));
  ASSERT_TRUE(Done(act)) << Text(act);
  // The act went through, yet this flag stays false. The identifier and the signature in the two
  // fields below are what the act's success is read from.
  EXPECT_FALSE(act.Get(u"АктПодписанНаУТМ").ToBool());
  const QString id = act.Get(u"ПолеURLПодписиАктаНаУТМ").ToText();
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(act.Get(u"ПолеSignПодписиАктаНаУТМ").ToText().size(), 128);
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("WayBillAct_v4"));
  // The version was given as v4 in lower case and still selects the V4 act and its address.
  EXPECT_EQ(Requests().last(), Format(u"POST 127.0.0.1:%d/opt/in/WayBillAct_v4", utm_.Port()));

  const Value ticket = егс_проверитьподтверждениеактасостороныегаис_вар(id, utm_.Host(), utm_.Port());
  ASSERT_TRUE(Done(ticket)) << Text(ticket);
  EXPECT_EQ(Code(ticket), 0);
  EXPECT_EQ(ticket.Get(u"Результат").ToText(), u"Accepted");
  EXPECT_EQ(ticket.Get(u"КомментарийРезультата").ToText(), u"Документ успешно принят: TTN-0000001");
  EXPECT_EQ(ticket.Get(u"ТранспортныйИД_из_ФайловойБазы").ToText(), id);
  EXPECT_TRUE(ticket.Get(u"ДатаТикета").IsDate());
  // 1 January of year 1 is the platform's empty date, so this checks that the ticket's result date
  // was really read.
  EXPECT_NE(ticket.Get(u"ДатаРезультата").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_TRUE(ticket.Get(u"СсылкаНаTicket").ToText().contains(u"/opt/out/Ticket/"));

  // The spaces around the host must be trimmed for the request to reach the stand.
  const Value removed = удалитьссылкиотправкиакта_и_получениятикета_вар(id, u" 127.0.0.1 "_s, utm_.Port());
  ASSERT_TRUE(Done(removed)) << Text(removed);
  const std::string state = utm_.State().toStdString();
  EXPECT_THAT(state, Not(HasSubstr("WayBillAct_v4")));
  EXPECT_THAT(state, Not(HasSubstr("Ticket")));
  // Removal is limited to the act and its ticket, so the waybill planted at the start must remain.
  EXPECT_THAT(state, HasSubstr("WayBill_v4"));
  // The journal is checked before the second removal, because that one adds an entry of its own.
  EXPECT_THAT(Journal(), IsEmpty());

  // With the links gone, the same call finds no act, returns 28 and logs it once.
  const Value again = удалитьссылкиотправкиакта_и_получениятикета_вар(id, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(again), 28);
  EXPECT_EQ(Journal().size(), 1);
}

// A rejection by EGAIS is an answer and not an error: the check is done with code 0, and the
// refusal shows only in the result field and its comment.
TEST_F(EgaisActsOnUtm, AnActOnAnUnknownWaybillIsRejectedInItsTicket) {
  const Value act = оформитьактподтвержденияотказарасхождения_вар(
      u"Отказ"_s, Parameters(u"V3"_s, utm_.Host(), utm_.Port()));
  ASSERT_TRUE(Done(act)) << Text(act);
  const Value ticket = егс_проверитьподтверждениеактасостороныегаис_вар(
      act.Get(u"ПолеURLПодписиАктаНаУТМ").ToText(), utm_.Host(), utm_.Port());
  EXPECT_TRUE(Done(ticket));
  EXPECT_EQ(Code(ticket), 0);
  EXPECT_EQ(ticket.Get(u"Результат").ToText(), u"Rejected");
  EXPECT_EQ(ticket.Get(u"КомментарийРезультата").ToText(),
            u"Накладная TTN-0000001 не зарегистрирована в ЕГАИС");
}

// The supplier's waybill number, the positions' identifiers and the rejected marks are text in the
// act: the UTM reads the act with xmllint, takes it, and keeps each text as it was given.
TEST_F(EgaisActsOnUtm, SupplierTextsReachTheUtmAsText) {
  for (const QString& version : {u"V1"_s, u"V2"_s, u"V3"_s, u"V4"_s}) {
    const Value parameters = Parameters(version, utm_.Host(), utm_.Port());
    parameters.Set(u"НомерТТН", u"T-15 & Co <A>"_s);
    // The row belongs to the table inside the parameters, so setting its fields changes what the
    // act is built from.
    const Value row = parameters.Get(u"ТаблТовары").Call(u"получить", 0);
    row.Set(u"идентификаторпозициивнутринакладной", u"1\"'"_s);
    // Unescaped, this value would close its own element and open another one. The act has to carry
    // it as plain text, with the brackets written as entities.
    row.Set(u"регномерсправкиб", u"FB-1</wa:InformF2RegId><wa:Extra>"_s);
    row.Get(u"массивнепринимаемыхмарок").Call(u"добавить", u"M&M"_s);
    const Value act = оформитьактподтвержденияотказарасхождения_вар(u"АктРасхождения"_s, parameters);
    ASSERT_TRUE(Done(act)) << version.toStdString() << ": " << Text(act).toStdString();
    const std::string state = utm_.State().toStdString();
    EXPECT_THAT(state, HasSubstr(">T-15 &amp; Co &lt;A&gt;</wa:ACTNUMBER>")) << version.toStdString();
    EXPECT_THAT(state, HasSubstr("<wa:Identity>1&quot;&apos;</wa:Identity>")) << version.toStdString();
    // The closing tag is matched only up to wa:Inform, since the rest of the element's name
    // differs between versions.
    EXPECT_THAT(state, HasSubstr(">FB-1&lt;/wa:InformF2RegId&gt;&lt;wa:Extra&gt;</wa:Inform"))
        << version.toStdString();
    // The strings compare in version order, so V3 and V4 are checked for the second mark and V1
    // and V2, which aren't expected to list marks, are not.
    if (version >= u"V3") {
      EXPECT_THAT(state, HasSubstr("<ce:amc>M&amp;M</ce:amc>")) << version.toStdString();
    }
  }
}

// A refused act names its kind, and the reason stands on its own line under a cancelled shipment's
// sentence.
TEST_F(EgaisActsOnUtm, ARefusedCancellationSaysWhatFailedAndWhy) {
  const Value parameters = Parameters(u"V4"_s, utm_.Host(), utm_.Port());
  // The identifier differs from the owner the stand serves, so the stand answers 400 and the act
  // fails with code 777.
  parameters.Set(u"FSRAR_ID", u"030000000999"_s);
  const Value act = оформитьактподтвержденияотказарасхождения_вар(u"ОтменаОтгрузки"_s, parameters);
  EXPECT_FALSE(Done(act));
  EXPECT_EQ(Code(act), 777);
  // For a cancellation the reason starts on a new line after the sentence; for the confirmation in
  // the next test it follows on the same line after a space.
  EXPECT_TRUE(
      Text(act).startsWith(u"Ошибка отправки акта отмены отгрузки по ТТН в ЕГАИС.\n"
                           u"Ошибка при отправке запроса в УТМ:\nУТМ ответил 400"))
      << Text(act).toStdString();
}

TEST_F(EgaisActsOnUtm, AnActFromAnotherOwnerIsRefusedByTheUtm) {
  const Value parameters = Parameters(u"V4"_s, utm_.Host(), utm_.Port());
  parameters.Set(u"FSRAR_ID", u"030000000999"_s);
  const Value act = оформитьактподтвержденияотказарасхождения_вар(u"Подтверждение"_s, parameters);
  EXPECT_FALSE(Done(act));
  EXPECT_EQ(Code(act), 777);
  EXPECT_THAT(Text(act).toStdString(),
              HasSubstr("Ошибка отправки акта подтверждения поступления товаров по ТТН в "
                        "ЕГАИС. Ошибка при отправке запроса в УТМ:\nУТМ ответил 400"));
  EXPECT_THAT(Text(act).toStdString(), HasSubstr("Документ другого владельца: 030000000999"));
  // A refused act has no link on the UTM, so the field must stay empty and not hold a leftover
  // address.
  EXPECT_EQ(act.Get(u"ПолеURLПодписиАктаНаУТМ").ToText(), u"");
}

// Plants tickets that differ only in their verdict and checks which gaps are tolerated, which are
// reported and which make the check fail.
TEST_F(EgaisActsOnUtm, TicketsThatLackPartsOfTheirVerdict) {
  // The shared start ends after DocId with the ticket still open; each case adds its verdict, and
  // the common end closes the document.
  const QString head =
      u"<ns:Documents xmlns:ns=\"urn:ns\" xmlns:tc=\"urn:tc\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID>"
      u"</ns:Owner><ns:Document><ns:Ticket><tc:TicketDate>2018-05-25T10:00:00</tc:TicketDate>"
      u"<tc:TransportId>t-1</tc:TransportId><tc:DocId>d-1</tc:DocId>"_s;
  const QString end = u"</ns:Ticket></ns:Document></ns:Documents>"_s;
  utm_.Plant(u"Ticket"_s,
             head +
                 u"<tc:Result><tc:Conclusion>Accepted</tc:Conclusion>"
                 u"<tc:ConclusionDate>2018-05-25T10:01:00</tc:ConclusionDate></tc:Result>" +
                 end,
             u"no-comments"_s);
  // The second form nests an OperationResult inside another of the same name, so the outer one is
  // the section and the inner one the verdict. It has no result date.
  utm_.Plant(u"Ticket"_s,
             head +
                 u"<tc:OperationResult><tc:OperationResult>Rejected</tc:OperationResult>"
                 u"<tc:OperationComment>Нет такой накладной</tc:OperationComment></tc:OperationResult>" +
                 end,
             u"second-form"_s);
  utm_.Plant(
      u"Ticket"_s,
      head + u"<tc:OperationResult><tc:OperationResult>Accepted</tc:OperationResult></tc:OperationResult>" +
          end,
      u"second-form-no-comment"_s);
  utm_.Plant(u"Ticket"_s, head + end, u"no-verdict"_s);

  const Value no_comments =
      егс_проверитьподтверждениеактасостороныегаис_вар(u"no-comments"_s, utm_.Host(), utm_.Port());
  // A missing comment doesn't undo the verdict: the check is done, but code 47 and the text name
  // the node that wasn't there.
  EXPECT_TRUE(Done(no_comments));
  EXPECT_EQ(Code(no_comments), 47);
  EXPECT_THAT(Text(no_comments).toStdString(),
              HasSubstr("не найден узел комментария результата \"TC:COMMENTS\""));
  EXPECT_EQ(no_comments.Get(u"КомментарийОшибок").ToText(), Text(no_comments));
  // The time is 10:01 from the conclusion and not 10:00 from the ticket's own date.
  EXPECT_EQ(no_comments.Get(u"ДатаРезультата").ToDate(), DateTime::Make(2018, 5, 25, 10, 1));
  EXPECT_EQ(no_comments.Get(u"ИД_Задачи_из_ФайловойБазы").ToText(), u"d-1");

  const Value second =
      егс_проверитьподтверждениеактасостороныегаис_вар(u"second-form"_s, utm_.Host(), utm_.Port());
  EXPECT_TRUE(Done(second));
  EXPECT_EQ(Code(second), 0);
  EXPECT_EQ(second.Get(u"Результат").ToText(), u"Rejected");
  EXPECT_EQ(second.Get(u"КомментарийРезультата").ToText(), u"Нет такой накладной");
  // With no date in the ticket, the parsed field holds the empty date and the text field an empty
  // string.
  EXPECT_EQ(second.Get(u"ДатаРезультата").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(second.Get(u"ДатаРезультатаВФорматеТикета").ToText(), u"");

  // The act check names the missing operation comment by its prefixed name.
  const Value uncommented =
      егс_проверитьподтверждениеактасостороныегаис_вар(u"second-form-no-comment"_s, utm_.Host(), utm_.Port());
  EXPECT_TRUE(Done(uncommented));
  EXPECT_EQ(Code(uncommented), 47);
  EXPECT_EQ(uncommented.Get(u"Результат").ToText(), u"Accepted");
  EXPECT_THAT(Text(uncommented).toStdString(),
              HasSubstr("не найден узел комментария результата \"TC:OPERATIONCOMMENT\""));

  const Value wrong =
      егс_проверитьподтверждениеактасостороныегаис_вар(u"no-verdict"_s, utm_.Host(), utm_.Port());
  // Without a verdict the check fails with 46, yet the link is still returned, so the caller can
  // tell which ticket was at fault.
  EXPECT_FALSE(Done(wrong));
  EXPECT_EQ(Code(wrong), 46);
  EXPECT_TRUE(wrong.Get(u"СсылкаНаTicket").ToText().contains(u"/opt/out/Ticket/"));
  // A single entry proves that the two tickets with missing comments weren't logged, only the one
  // without a verdict.
  EXPECT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:НеНайденУзел: [46] С ЕГАИС получена ошибочная квитанция"));

  // An identifier with no ticket yet gives code 50 and a text that says so, while a blank
  // identifier is refused as 32.
  const Value not_yet =
      егс_проверитьподтверждениеактасостороныегаис_вар(u"unknown"_s, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(not_yet), 50);
  EXPECT_EQ(Text(not_yet), u"Квитанция на отправленный акт в ЕГАИС еще не сформирована");
  EXPECT_EQ(Code(егс_проверитьподтверждениеактасостороныегаис_вар(u" "_s, utm_.Host(), utm_.Port())), 32);
}

// Two ways to have nothing to remove: a blank identifier, refused with code 8, and a ticket whose
// act isn't on the UTM, refused with 28.
TEST_F(EgaisActsOnUtm, RemovingLinksWithABlankIdentifierAsksNothing) {
  const Value removed = удалитьссылкиотправкиакта_и_получениятикета_вар(u"  "_s, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(removed), 8);
  EXPECT_EQ(Text(removed), u"Ошибка удаления ссылок: передан пустой идентификатор ссылки");
  // This must come before the second removal, which does talk to the stand.
  EXPECT_THAT(Requests(), IsEmpty());
  utm_.Plant(u"Ticket"_s, u"<t/>"_s, u"lonely"_s);
  const Value no_act = удалитьссылкиотправкиакта_и_получениятикета_вар(u"lonely"_s, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(no_act), 28);
  EXPECT_EQ(
      Text(no_act),
      u"Ошибка удаления запроса на отправку файла акта: на УТМ не найдена ссылка на запрос отправки акта");
  // The journal holds exactly one entry, so the blank identifier wasn't logged. The entry also
  // names the identifier, which the caller's text leaves out.
  EXPECT_THAT(Journal(),
              testing::ElementsAre(
                  u"ЕГАИС:НеНайденыСсылкиДляУдаленияЗапросаНаОтправкуАкта: [28] Ошибка удаления запроса на "
                  u"отправку файла акта (идентификатор ссылки: lonely): на УТМ не найдена ссылка на запрос "
                  u"отправки акта"));
}

}  // namespace
}  // namespace tillon::cashier
