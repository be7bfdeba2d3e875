// Outgoing documents and the stamp query through the sending procedure to the UTM stand, and
// EGAIS's answers read back.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

using testing::HasSubstr;

// The link a send returns in ПолеURLПодписиУТМ is the key by which its answer is fetched
// afterwards, so a test must keep the result of the send until the answer is read. Google Test
// makes a new fixture for each test, and with it a new UTM stand.
class EgaisExchange : public EgaisDocuments {
 protected:
  // The owner number equals the one UtmStand passes to its server with --fsrar, since a document
  // of another owner is refused on receipt.
  Value Request(const QString& type, const Value& parameters) {
    return Structure({{u"Хост"_s, utm_.Host()},
                      {u"Порт"_s, utm_.Port()},
                      {u"FSRAR_ID"_s, u"030000000001"_s},
                      {u"ТипЗапроса"_s, type},
                      {u"СтруктураПараметрыЗапроса"_s, parameters},
                      {u"КаталогХраненияФайлов"_s, u""_s}});
  }
  // Only for requests whose parameters are one document; the certificate, nomenclature and stamp
  // queries call Request with their own fields.
  Value Send(const QString& type, const Value& document) {
    return передатьданные_в_егаис_вар(Request(type, Structure({{u"ДокументСсылка"_s, document}})));
  }
  // The ticket that EGAIS sent for the request, read.
  Value TicketOf(const Value& sent) {
    const Value fetched = получитьфайлизутм_по_идентификатору_вар(
        sent.Get(u"ПолеURLПодписиУТМ").ToText(), utm_.Host(), utm_.Port(), true, u"opt/out"_s,
        List({u"out/Ticket/"_s}), u"Ticket"_s, {});
    // An assertion that returns early cannot stand in a function with a result, so a failed fetch
    // is thrown; otherwise the file name would be read from a failed result.
    if (!Done(fetched)) throw Error(u"No ticket: " + Text(fetched));
    const QString file = fetched.Get(u"ПолноеИмяПолученногоСУТМФайла").ToText();
    return разобратьфайлтикет_вар(чтениемногоуровневогофайлаxml_в_деревозначений_вар(file), file);
  }

  UtmStand utm_;
};

TEST_F(EgaisExchange, AWaybillAndAWriteOffActAreSentAndTheirTicketsRead) {
  const Value certificate = Structure({{u"регистрационныйномер"_s, u"FB-0004"_s}});
  const Value waybill = Send(u"ЗапросРасходТовара"_s, Waybill(u"WayBill_v4"_s, certificate));
  ASSERT_TRUE(Done(waybill)) << Text(waybill);
  // The stand's own state proves the receipt, apart from what the procedure reports; the answer
  // file is named after the document type, Ans_ and then WayBill_v4.
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("\"type\": \"WayBill_v4\""));
  EXPECT_TRUE(FileExists(Exchange() + u"Ans_WayBill_v4.xml"));
  const Value accepted = TicketOf(waybill);
  ASSERT_TRUE(Done(accepted)) << Text(accepted);
  EXPECT_EQ(accepted.Get(u"Результат").ToText(), u"Accepted");
  // Equal links tie the ticket to this very waybill and not to another document on the stand.
  EXPECT_EQ(accepted.Get(u"ТранспортныйИД_из_ФайловойБазы").ToText(),
            waybill.Get(u"ПолеURLПодписиУТМ").ToText());

  const Value to_itself = Waybill(u"WayBill_v4"_s, certificate);
  // The consignee becomes the sender itself. The UTM still takes the document, so the send is
  // done, and the refusal shows only in the ticket; a done send therefore does not mean an
  // accepted document.
  to_itself.Get(u"контрагентегаис").Set(u"кодегаис", u"030000000001"_s);
  const Value returned = Send(u"ЗапросРасходТовара"_s, to_itself);
  ASSERT_TRUE(Done(returned)) << Text(returned);
  EXPECT_EQ(TicketOf(returned).Get(u"Результат").ToText(), u"Rejected");

  const Value act = Send(u"ЗапросСписаниеТовара"_s, WriteOff(true, u"Порча"_s));
  ASSERT_TRUE(Done(act)) << Text(act);
  EXPECT_EQ(TicketOf(act).Get(u"Результат").ToText(), u"Accepted");
  // The stand does not know the ground Разбито, while it accepted Порча above. Here too the send
  // succeeds, and the ticket's comment names the ground that was refused.
  const Value unknown = Send(u"ЗапросСписаниеТовара"_s, WriteOff(false, u"Разбито"_s));
  ASSERT_TRUE(Done(unknown)) << Text(unknown);
  const Value rejected = TicketOf(unknown);
  EXPECT_EQ(rejected.Get(u"Результат").ToText(), u"Rejected");
  EXPECT_EQ(rejected.Get(u"КомментарийРезультата").ToText(), u"Неизвестное основание списания: Разбито");
}

TEST_F(EgaisExchange, ADocumentTheUtmRefusesIsAFailure) {
  const Value document = Waybill(u"WayBill_v4"_s, Structure({{u"регистрационныйномер"_s, u"FB-1"_s}}));
  // A foreign owner is refused at the post itself, so the send fails with 777, unlike the refusals
  // that arrive later in a ticket.
  document.Set(u"fsrar_id", u"030000000999"_s);
  const Value other = Send(u"ЗапросРасходТовара"_s, document);
  EXPECT_FALSE(Done(other));
  EXPECT_EQ(Code(other), 777);
  EXPECT_THAT(Text(other).toStdString(), HasSubstr("Документ другого владельца: 030000000999"));

  // A body of another type than the resource it is posted to.
  const QString boundary = получитьboundary_стр();
  // The builder and the sender get the same boundary, because a multipart header must name the
  // boundary that stands in the body.
  const Value file =
      егс_сформироватьфайлдокументаегаис_вар(WriteOff(true, u"Порча"_s), u"w.xml"_s, {}, boundary, {});
  ASSERT_TRUE(Done(file));
  // The file is posted by the lower step, with the resource given by hand, to bring a write-off
  // act to the waybill resource on purpose.
  const Value sent = егс_отправитьфайлвутм_вар(file.Get(u"ПолноеИмяФайла").ToText(), u"Ans"_s, {},
                                               u"/opt/in/WayBill_v4"_s, boundary, utm_.Host(), utm_.Port());
  EXPECT_EQ(Code(sent), 777);
  EXPECT_THAT(Text(sent).toStdString(),
              HasSubstr("Документ ActWriteOffShop_v2 не соответствует ресурсу WayBill_v4"));
  // A refused body must leave no document behind on the stand.
  EXPECT_THAT(utm_.State().toStdString(), testing::Not(HasSubstr("\"type\": \"WayBill_v4\"")));
}

// The version text chooses the waybill's layout without regard to case; the resource it is posted
// to must follow the same choice, or the UTM refuses a WayBill_v4 body on another resource.
TEST_F(EgaisExchange, AVersion4WaybillInAnyCaseGoesToItsOwnResource) {
  const Value certificate = Structure({{u"регистрационныйномер"_s, u"FB-0004"_s}});
  // The type is spelled waybill_V4 here, yet the stored type, the answer file and the resource
  // below all carry the spelling WayBill_v4.
  const Value sent = Send(u"ЗапросРасходТовара"_s, Waybill(u"waybill_V4"_s, certificate));
  ASSERT_TRUE(Done(sent)) << Text(sent);
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("\"type\": \"WayBill_v4\""));
  EXPECT_TRUE(FileExists(Exchange() + u"Ans_WayBill_v4.xml"));
  // The State call above is not in this list, because the test sends it over HTTP itself and not
  // through the logic module; the last entry is still the post of the waybill.
  EXPECT_EQ(Requests().last(), Format(u"POST 127.0.0.1:%d/opt/in/WayBill_v4", utm_.Port()));
}

// Texts of the supplier or the shop go into the query files as text: the UTM, which reads every
// body with xmllint, takes the query and keeps the text as it was given.
TEST_F(EgaisExchange, QueryTextsAreWrittenAsText) {
  // The text holds all five characters that XML reserves, and spaces at both ends. The stored
  // query has each character as its entity, escaped once, and the outer spaces cut off.
  const Value certificate = Structure({{u"регномерсправки"_s, u" FB-1 & <Co> \"'\" "_s}});
  const Value sent = передатьданные_в_егаис_вар(Request(u"ЗапросСправкиБ"_s, certificate));
  ASSERT_TRUE(Done(sent)) << Text(sent);
  EXPECT_THAT(utm_.State().toStdString(),
              HasSubstr("<qf:FormRegId>FB-1 &amp; &lt;Co&gt; &quot;&apos;&quot;</qf:FormRegId>"));

  const Value nomenclature = Structure({{u"ИНН"_s, u" T-15 & Co <A> "_s}});
  const Value query = передатьданные_в_егаис_вар(Request(u"ЗапросНоменклатурыЕГАИС_v2"_s, nomenclature));
  ASSERT_TRUE(Done(query)) << Text(query);
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("<qp:Value>T-15 &amp; Co &lt;A&gt;</qp:Value>"));
}

TEST_F(EgaisExchange, AStampQueryIsAnsweredAndTheReplyRead) {
  // The stand learns one stamp, number 000000001, while the query asks for two; the reply
  // therefore has one row. Type 5 in the table finds the stamp planted as 005.
  utm_.Stamp(u"005"_s, u"100"_s, u"000000001"_s, u"22N0000ABCDEF"_s);
  const Value marks = Table({u"номерстроки"_s, u"кодтипамарки"_s, u"серия"_s, u"номер"_s},
                            {{1, 5, u"100"_s, u"000000001"_s}, {2, 5, u"100"_s, u"000000002"_s}});
  const Value parameters = Structure({{u"датадокумента"_s, DateTime::Make(2018, 5, 25, 10, 0, 0)},
                                      {u"номердокумента"_s, u"З-1"_s},
                                      {u"акцизныемарки"_s, marks}});
  const Value sent = передатьданные_в_егаис_вар(Request(u"ЗапросАкцизныхМарок"_s, parameters));
  ASSERT_TRUE(Done(sent)) << Text(sent);
  // The name joins the document's date and time, 20180525100000, with its number, in which З-1
  // loses the dash and becomes З1.
  EXPECT_TRUE(FileExists(Exchange() + u"QueryBarcode20180525100000_З1.xml"));
  const Value fetched = получитьфайлизутм_по_идентификатору_вар(
      sent.Get(u"ПолеURLПодписиУТМ").ToText(), utm_.Host(), utm_.Port(), true, u"opt/out"_s,
      List({u"out/ReplyBarcode/"_s}), u"ReplyBarcode"_s, {});
  ASSERT_TRUE(Done(fetched)) << Text(fetched);
  const Value reply = разобратьфайлакцизныхмарок_вар(fetched.Get(u"ПолноеИмяПолученногоСУТМФайла").ToText());
  ASSERT_TRUE(Done(reply)) << Text(reply);
  EXPECT_EQ(reply.Get(u"СтрШапка").Get(u"FSRAR_ID").ToText(), u"030000000001");
  // The header holds the moment twice, here as a date and in ДатаДокумента as the unparsed digits.
  EXPECT_EQ(reply.Get(u"СтрШапка").Get(u"ДатаДокументаВФорматеЕГАИС").ToDate(),
            DateTime::Make(2018, 5, 25, 10, 0, 0));
  EXPECT_EQ(reply.Get(u"СтрШапка").Get(u"ДатаДокумента").ToText(), u"20180525100000");
  const Value stamps = reply.Get(u"ТаблАкцизныеМарки");
  // The count must stop the test when it is wrong, since the next line takes row 0.
  ASSERT_EQ(stamps.Call(u"количество").To<int32_t>(), 1);
  const Value stamp = stamps.Call(u"получить", 0);
  EXPECT_EQ(stamp.Get(u"КодТипаМарки").To<int32_t>(), 5);
  // The number comes back as an integer, so 000000001 reads as 1 and its leading zeros are lost.
  EXPECT_EQ(stamp.Get(u"Номер").To<int32_t>(), 1);
  EXPECT_EQ(stamp.Get(u"АкцизнаяМарка").ToText(), u"22N0000ABCDEF");
  EXPECT_THAT(reply.Get(u"ТекстФайла").ToText().toStdString(), HasSubstr("<rbc:Barcode>22N0000ABCDEF"));

  // EGAIS may answer a stamp query with a ticket instead of a reply. The same parser must
  // recognise it, set ЭтоТикет and hand over the comment, so that a caller can tell a refusal from
  // an empty list.
  const QString ticket = Write(u"t.xml"_s,
                               u"<a><Ticket><Result><Conclusion>Rejected</Conclusion><ConclusionDate/>"
                               u"<Comments>Запрос отклонен</Comments></Result></Ticket></a>"_s);
  const Value from_ticket = разобратьфайлакцизныхмарок_вар(ticket);
  EXPECT_TRUE(from_ticket.Get(u"ЭтоТикет").ToBool());
  EXPECT_EQ(from_ticket.Get(u"КомментарийРезультатаТикета").ToText(), u"Запрос отклонен");
}

}  // namespace
}  // namespace tillon::cashier
