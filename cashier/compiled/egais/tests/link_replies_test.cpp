// Replies fetched from the UTM stand by their link.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

// Plants reply texts on a UTM stand, passes the link it returns to the functions that fetch and
// parse a reply, and checks the structure they give back. Results are judged by three things
// together: the done flag, the code with its text, and the lines left in the journal. Journal
// counts cover the whole test up to that point, so the order of calls matters.
class EgaisLinkReplies : public EgaisDocuments {
 protected:
  Value Connection() { return Structure({{u"Хост"_s, utm_.Host()}, {u"Порт"_s, utm_.Port()}}); }
  UtmStand utm_;
};

TEST_F(EgaisLinkReplies, ACertificateBGivesItsWaybillAndFixation) {
  const QString link =
      utm_.Plant(u"FORMBREGINFO"_s,
                 u"<ns:Documents xmlns:ns=\"u\" xmlns:wbr=\"w\"><ns:Document><ns:TTNInformF2Reg><wbr:Header>"
                 u"<wbr:WBRegId> TTN-1 </wbr:WBRegId><wbr:EGAISFixNumber>F-1</wbr:EGAISFixNumber>"
                 u"<wbr:EGAISFixDate>2018-05-21</wbr:EGAISFixDate></wbr:Header></ns:TTNInformF2Reg>"
                 u"</ns:Document></ns:Documents>"_s);
  const Value certificate = получитьструктурусправкиб_вар(link, Connection());
  ASSERT_TRUE(Done(certificate)) << Text(certificate);
  EXPECT_EQ(certificate.Get(u"ИдентификаторНакладной_в_ЕГАИС").ToText(), u"TTN-1");
  EXPECT_EQ(certificate.Get(u"НомерФиксацииТТН_в_ЕГАИС").ToText(), u"F-1");
  EXPECT_EQ(certificate.Get(u"ДатаФиксацииТТН_в_ЕГАИС").ToDate(), DateTime::Make(2018, 5, 21));
  EXPECT_THAT(certificate.Get(u"ТекстФайла").ToText().toStdString(), testing::HasSubstr("TTN-1"));

  // A text with no Header node at all gives code 19, and the message quotes the link so that the
  // reply can be found again.
  const QString bare = utm_.Plant(u"FORMBREGINFO"_s, u"<a><b/></a>"_s);
  const Value no_header = получитьструктурусправкиб_вар(bare, Connection());
  EXPECT_EQ(Code(no_header), 19);
  EXPECT_TRUE(
      Text(no_header).startsWith(u"Справка Б получена с ошибками: в файле квитанции \"" + bare + u"\""));
  const Value no_waybill = получитьструктурусправкиб_вар(
      utm_.Plant(u"FORMBREGINFO"_s, u"<a><Header><EGAISFixNumber>F</EGAISFixNumber></Header></a>"_s),
      Connection());
  EXPECT_FALSE(Done(no_waybill));
  EXPECT_EQ(Code(no_waybill), 19);
  EXPECT_TRUE(Text(no_waybill).endsWith(u"не найден узел WBREGID"));
  // Both faulty replies above gave code 19, yet one journal line is expected after the two calls.
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ВФайлеСправкиБ_НеНайденУзел: [19] "));
  // Nothing was planted under the link with a 0 added, so the fetch itself fails; the result still
  // names the link asked for.
  const Value gone = получитьструктурусправкиб_вар(link + u"0", Connection());
  EXPECT_FALSE(Done(gone));
  EXPECT_EQ(gone.Get(u"СсылкаНаФайлНаУТМ").ToText(), link + u"0");
}

TEST_F(EgaisLinkReplies, ATicketByItsLinkAndAnUnknownReply) {
  const QString link = utm_.Plant(
      u"Ticket"_s,
      u"<ns:Documents xmlns:ns=\"u\" xmlns:tc=\"t\"><ns:Document><ns:Ticket><tc:TicketDate>"
      u"2018-05-25T12:30:45.123</tc:TicketDate><tc:RegID>TTN-1</tc:RegID><tc:Result><tc:Conclusion>"
      u"Accepted</tc:Conclusion></tc:Result></ns:Ticket></ns:Document></ns:Documents>"_s);
  const Value ticket = получитьструктуруответаегаис_вар(link, Connection());
  ASSERT_TRUE(Done(ticket)) << Text(ticket);
  // A ticket without its comments node is still done: code 47 comes with a usable result, unlike
  // code 46 below.
  EXPECT_EQ(Code(ticket), 47);
  EXPECT_TRUE(Text(ticket).endsWith(u"не найден узел комментария результата \"TC:COMMENTS\""));
  EXPECT_EQ(ticket.Get(u"КомментарийОшибок").ToText().count(u'\n'), 1);
  // The fraction .123 is dropped, and the compact form of the same moment is 20180525123045.
  EXPECT_EQ(ticket.Get(u"ДатаТикета").ToDate(), DateTime::Make(2018, 5, 25, 12, 30, 45));
  EXPECT_EQ(ticket.Get(u"ДатаТикетаВФорматеТикета").ToText(), u"20180525123045");
  // The Result node has no date, which gives 1 January of year 1, the empty date of 1C.
  EXPECT_EQ(ticket.Get(u"ДатаРезультата").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(ticket.Get(u"СсылкаНаTicket").ToText(), link);
  EXPECT_EQ(ticket.Get(u"ИД_Накладной_в_ЕГАИС").ToText(), u"TTN-1");

  const QString faulty = utm_.Plant(u"Ticket"_s, u"<a><Ticket><DocId>1</DocId></Ticket></a>"_s);
  const Value wrong = получитьструктуруответаегаис_вар(faulty, Connection());
  EXPECT_EQ(Code(wrong), 46);
  EXPECT_EQ(wrong.Get(u"СсылкаНаTicket").ToText(), faulty);
  EXPECT_EQ(Journal().size(), 1);

  const Value unknown =
      получитьструктурунеизвестногоответаегаис_вар(utm_.Plant(u"Other"_s, u"<x/>"_s), Connection());
  // An unfamiliar reply counts as done, but its text is left empty although the planted file holds
  // a node.
  EXPECT_TRUE(Done(unknown)) << Text(unknown);
  EXPECT_EQ(unknown.Get(u"ТекстФайла").ToText(), u"");
}

}  // namespace
}  // namespace tillon::cashier
