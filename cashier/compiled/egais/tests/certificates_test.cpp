// Certificates A and B of format version 2.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

using testing::HasSubstr;

// Product node shared by certificates A and B, spliced between the nodes peculiar to each. It
// declares no namespaces itself, so a document embedding it must bind the prefixes rfb, pref and
// oref or the XML is not well formed.
constexpr char16_t kProduct[] =
    u"<rfb:Product><pref:FullName>Водка</pref:FullName><pref:AlcCode>0000000000012345678</pref:AlcCode>"
    u"<pref:Capacity>0.5</pref:Capacity><pref:AlcVolume>40</pref:AlcVolume><pref:UnitType>Packed</pref:UnitType>"
    u"<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000100"
    u"</oref:ClientRegId><oref:FullName>Завод</oref:FullName><oref:address><oref:Country>643</oref:Country>"
    u"</oref:address></oref:UL></pref:Producer></rfb:Product>";

// Builds a complete certificate B that the tests then damage by literal text replacement. A
// fragment reworded here must be reworded in the replacements too: QString::replace leaves the
// text unchanged when nothing matches, so the parse would succeed where a failure is expected. The
// shipping date and the identifier of the mark range are left out on purpose of the checks below.
QString CertificateB() {
  return u"<ns:Documents xmlns:ns=\"n\" xmlns:rfb=\"r\" xmlns:pref=\"p\" xmlns:oref=\"o\" xmlns:ce=\"c\">"
         u"<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ReplyFormB>"
         u"<rfb:InformF2RegId>FB-1</rfb:InformF2RegId><rfb:TTNNumber>T-15</rfb:TTNNumber><rfb:TTNDate>2018-05-20"
         u"</rfb:TTNDate><rfb:Shipper><oref:UL><oref:ClientRegId>010000000435</oref:ClientRegId><oref:INN>77</oref:INN>"
         u"</oref:UL></rfb:Shipper><rfb:Consignee><oref:FL><oref:ClientRegId>030000000001</oref:ClientRegId>"
         u"</oref:FL></rfb:Consignee>" +
         QString::fromUtf16(kProduct) +
         u"<rfb:Quantity>12.5</rfb:Quantity><rfb:MarkInfo><ce:Type>PDF-417</ce:Type><ce:Ranges><ce:Range>"
         u"<ce:Rank>100</ce:Rank><ce:Start>1</ce:Start><ce:Last>9</ce:Last></ce:Range></ce:Ranges></rfb:MarkInfo>"
         u"</ns:ReplyFormB></ns:Document></ns:Documents>"_s;
}

class EgaisCertificates : public EgaisDocuments {};

TEST_F(EgaisCertificates, ACertificateBWithItsPartiesProductAndRanges) {
  const Value result = разобратьфайлсправкиб_v2_вар(Write(u"b.xml"_s, CertificateB()));
  ASSERT_TRUE(Done(result)) << Text(result);
  const Value b = result.Get(u"СтрСправкаБ");
  EXPECT_EQ(b.Get(u"RegID_Формы2").ToText(), u"FB-1");
  EXPECT_EQ(b.Get(u"ДатаТТН").ToDate(), DateTime::Make(2018, 5, 20));
  // The document has no shipping date node, and the field comes back as the empty date 0001-01-01
  // without stopping the parse.
  EXPECT_EQ(b.Get(u"ДатаОтгрузкиПродукции").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(b.Get(u"Грузоотправитель_ИНН").ToText(), u"77");
  // The kind is the name of the element wrapping the party: the consignee sits in oref:FL, while
  // the shipper and the producer sit in oref:UL.
  EXPECT_EQ(b.Get(u"Грузополучатель_ВидПроизводителя").ToText(), u"FL");
  EXPECT_EQ(b.Get(u"ПроизводительТовара_ClientRegId").ToText(), u"010000000100");
  EXPECT_EQ(b.Get(u"ПроизводительТовара_КодСтраны").ToText(), u"643");
  EXPECT_EQ(b.Get(u"Количество").ToCurrency(), Currency::FromDouble(12.5));
  EXPECT_EQ(b.Get(u"ЕмкостьУпаковкиЕГАИС").ToCurrency(), Currency::FromDouble(0.5));
  EXPECT_TRUE(b.Get(u"ЕстьИнформацияОМарках").ToBool());
  EXPECT_EQ(b.Get(u"ТипМарки").ToText(), u"PDF-417");
  const Value range = b.Get(u"ТаблДиапазоныМарок").Call(u"получить", 0);
  // A range without an identifier is accepted and gives empty text, unlike a range without its
  // start number, which ends the parse in the next test.
  EXPECT_EQ(range.Get(u"ИдентификаторДиапазонаВСписке").ToText(), u"");
  EXPECT_EQ(range.Get(u"КонечныйНомер").ToText(), u"9");

  // A decimal comma must be read like a point: 12,5 and 12.5 both give 12.5.
  const Value comma = разобратьфайлсправкиб_v2_вар(
      Write(u"b.xml"_s, CertificateB().replace(u"<rfb:Quantity>12.5"_s, u"<rfb:Quantity>12,5"_s)));
  EXPECT_EQ(comma.Get(u"СтрСправкаБ").Get(u"Количество").ToCurrency(), Currency::FromDouble(12.5));
}

TEST_F(EgaisCertificates, TheFirstMissingNodeOrAReaderFailureStopsTheParse) {
  // Each case takes one node out of an otherwise valid document. The messages give the node name
  // in capitals and without its prefix; a party with neither a UL nor an FL wrapper gets a message
  // of its own under the same code 39.
  const struct {
    QString from, to, text;
    int code;
  } cases[] = {
      {u"<rfb:TTNNumber>T-15</rfb:TTNNumber>"_s, u""_s, u"не найден узел \"TTNNUMBER\""_s, 39},
      {u"<rfb:Quantity>12.5</rfb:Quantity>"_s, u""_s, u"не найден узел \"QUANTITY\""_s, 39},
      {u"<ce:Start>1</ce:Start>"_s, u""_s, u"не найден узел \"START\""_s, 39},
      {u"<oref:FL><oref:ClientRegId>030000000001</oref:ClientRegId></oref:FL>"_s, u"<oref:XX/>"_s,
       u"не найден узел вида продукции"_s, 39},
  };
  for (const auto& c : cases) {
    // The path is kept because the expected message quotes it in full.
    const QString file = Write(u"b.xml"_s, CertificateB().replace(c.from, c.to));
    const Value result = разобратьфайлсправкиб_v2_вар(file);
    EXPECT_FALSE(Done(result)) << c.from;
    EXPECT_EQ(Code(result), c.code) << c.from;
    EXPECT_EQ(Text(result), u"Ошибка разбора файла \"" + file + u"\": " + c.text);
    // A failed parse hands over no half-filled structure, even when the nodes before the missing
    // one were read.
    EXPECT_TRUE(result.Get(u"СтрСправкаБ").IsEmpty());
  }
}

TEST_F(EgaisCertificates, ACertificateAAndATicket) {
  // The original client has the id 0100 and the producer inside the product 010000000100, so a
  // mix-up of the two sources shows in the checks. There is no customs declaration and no mark
  // information, which must give an empty date, empty text and false.
  const QString a =
      u"<ns:Documents xmlns:ns=\"n\" xmlns:rfb=\"r\" xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Document><ns:ReplyForm1>"
      u"<rfb:InformF1RegId>FA-1</rfb:InformF1RegId><rfb:OriginalDocNumber>D-1</rfb:OriginalDocNumber>"
      u"<rfb:OriginalDocDate>2018-01-02</rfb:OriginalDocDate><rfb:OriginalClient><oref:UL><oref:ClientRegId>0100"
      u"</oref:ClientRegId></oref:UL></rfb:OriginalClient>" +
      QString::fromUtf16(kProduct) +
      u"<rfb:Quantity>6</rfb:Quantity></ns:ReplyForm1></ns:Document></ns:Documents>";
  const Value result = разобратьфайлсправкиа_v2_вар(Write(u"a.xml"_s, a));
  ASSERT_TRUE(Done(result)) << Text(result);
  const Value form = result.Get(u"СтрСправкаА");
  EXPECT_EQ(form.Get(u"RegID_Формы1").ToText(), u"FA-1");
  EXPECT_EQ(form.Get(u"ПроизводительИмпортерТовараПоСправке_ClientRegId").ToText(), u"0100");
  EXPECT_EQ(form.Get(u"ПроизводительТовараИзТовара_ClientRegId").ToText(), u"010000000100");
  EXPECT_EQ(form.Get(u"ДатаГТД").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(form.Get(u"НомерГТД").ToText(), u"");
  EXPECT_FALSE(form.Get(u"ЕстьИнформацияОМарках").ToBool());
  EXPECT_FALSE(form.Get(u"ЕстьИмпортер").ToBool());
  // The removal works on a copy because QString::remove edits in place. The expected message keeps
  // a prefix on the node name, and that name is not the tag taken out of the text.
  const Value missing = разобратьфайлсправкиа_v2_вар(
      Write(u"a.xml"_s, QString(a).remove(u"<rfb:InformF1RegId>FA-1</rfb:InformF1RegId>"_s)));
  EXPECT_THAT(Text(missing).toStdString(), HasSubstr(": не найден узел \"RFA:INFORMAREGID\""));

  // The same parser also accepts a ticket in place of a certificate: it raises the ticket flag,
  // passes the comment on and leaves the certificate structure empty. The empty ConclusionDate
  // must not get in the way.
  const Value ticket = разобратьфайлсправкиа_v2_вар(
      Write(u"t.xml"_s,
            u"<a><Ticket><Result><Conclusion>Rejected</Conclusion><ConclusionDate/><Comments>Нет справки"
            u"</Comments></Result></Ticket></a>"_s));
  EXPECT_TRUE(ticket.Get(u"ЭтоТикет").ToBool());
  EXPECT_EQ(ticket.Get(u"КомментарийРезультатаТикета").ToText(), u"Нет справки");
  EXPECT_TRUE(ticket.Get(u"СтрСправкаА").IsEmpty());
}

}  // namespace
}  // namespace tillon::cashier
