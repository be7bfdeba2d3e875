// Outgoing documents: the product and organisation nodes, waybills of the four versions, write-off
// acts, the document file around them and the query files.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

using testing::HasSubstr;
using testing::Not;

// Runs the outgoing writers on the fixtures' documents and compares the XML, the file on disk and
// the refusals with literal texts. Node order and spacing are part of what is checked, so a change
// in a writer shows up as a changed string. The first tests take single nodes through Body, the
// later ones whole documents through File or Xml. The node below is what Producer() should give
// when a writer nests it in a product; 643 stands there although the organisation's country is
// empty.
constexpr char16_t kProducerNode[] =
    u"<oref:UL><oref:ClientRegId>010000000100</oref:ClientRegId><oref:FullName>ООО \"Завод\"</oref:FullName>"
    u"<oref:ShortName>Завод</oref:ShortName><oref:INN>7701000001</oref:INN><oref:KPP>770101001</oref:KPP>"
    u"<oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>"
    u"<oref:description>Москва</oref:description></oref:address></oref:UL>";

TEST_F(EgaisDocuments, TheProductNodeWritesItsProducer) {
  const QString node = Body([&](const Value& writer) {
    return егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(Product(Producer()), writer);
  });
  // The padded code comes out trimmed, packed and ап come out as Packed and АП, and the numbers
  // get a fixed number of decimals: 0.5 becomes 0.5000 and 40 becomes 40.000. The product's short
  // name is empty and no ShortName node is expected.
  EXPECT_EQ(node,
            u"<pref:UnitType>Packed</pref:UnitType><pref:Type>АП</pref:Type><pref:FullName>Водка \"Тест\" "
            u"0,5</pref:FullName><pref:AlcCode>0000000000012345678</pref:AlcCode><pref:Capacity>0.5000"
            u"</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume><pref:Producer>" +
                QString::fromUtf16(kProducerNode) +
                u"</pref:Producer><pref:ProductVCode>200</pref:ProductVCode>");

  Value failed;
  // A code of one space counts as not given. The fault arises in the organisation, and the
  // product's writer puts its own name in front, so the text names both the product and the
  // client.
  Body(
      [&](const Value& writer) {
        return егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(
            Product(Organisation(u"UL"_s, u" "_s, u"Завод"_s)), writer);
      },
      &failed);
  EXPECT_EQ(Code(failed), 57);
  EXPECT_EQ(Text(failed),
            u"у номенклатуры ЕГАИС \"Водка \"Тест\" 0,5\" произошла ошибка записи производителя: "
            u"У клиента \"Завод\" не указан код ЕГАИС");
  // Here both the producer and the importer are empty items, and the message mentions the two
  // together.
  Body(
      [&](const Value& writer) {
        return егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(Product(Item({}, true)), writer);
      },
      &failed);
  EXPECT_EQ(Text(failed),
            u"у номенклатуры ЕГАИС \"Водка \"Тест\" 0,5\" не указан производитель ЕГАИС/импортер ЕГАИС");
}

TEST_F(EgaisDocuments, TheOrganisationNodeFollowsItsKind) {
  // In node, two dots separate two pieces: the first must open the output, the second may stand
  // anywhere in it. This keeps the code and names in between out of the table. A row with an empty
  // node is a refusal and is compared by its text.
  const struct {
    QString kind, country, region, inn;
    QString node;  // empty: the call fails with `text`
    QString text;
  } cases[] = {
      {u" ul "_s,
       u""_s,
       u"77"_s,
       u"1"_s,
       u"<oref:UL>..<oref:INN>1</oref:INN><oref:KPP>770101001</oref:KPP><oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>"_s,
       {}},
      {u"FO"_s,
       u"276"_s,
       u""_s,
       u"1"_s,
       u"<oref:FO>..<oref:address><oref:Country>276</oref:Country><oref:description>"_s,
       {}},
      {u"TS"_s,
       u"112"_s,
       u""_s,
       u""_s,
       u"<oref:TS>..<oref:address><oref:Country>112</oref:Country><oref:description>"_s,
       {}},
      {u"TS"_s, u"112"_s, u""_s, u"99"_s, u"<oref:TS>..<oref:TSNUM>99</oref:TSNUM><oref:address>"_s, {}},
      {u"IP"_s, u""_s, u""_s, u""_s, {}, u"У организации \"Завод\" некорректный вид организации"_s},
      {u"FO"_s, u""_s, u""_s, u""_s, {}, u"У организации \"Завод\" не указана страна"_s},
      {u"FL"_s, u""_s, u" "_s, u""_s, {}, u"У организации \"Завод\" не указан код региона"_s},
  };
  for (const auto& c : cases) {
    const Value organisation = Organisation(c.kind, u"0100"_s, u"Завод"_s);
    // Organisation fixes these three fields, so they are replaced here. An empty country is filled
    // with 643 for UL but refused for FO, and a blank region is refused for FL but accepted for FO
    // and TS.
    organisation.Set(u"страна", c.country);
    organisation.Set(u"кодрегиона", c.region);
    organisation.Set(u"инн", c.inn);
    Value result;
    const QString node = Body(
        [&](const Value& writer) {
          return егс_записатьорганизациюегаиспоузлу_orginfo_v2_вар(organisation, writer);
        },
        &result);
    if (c.node.isEmpty()) {
      EXPECT_EQ(Code(result), 57) << c.kind;
      EXPECT_EQ(Text(result), c.text);
      continue;
    }
    const QStringList pieces = c.node.split(u".."_s);
    EXPECT_TRUE(node.startsWith(pieces[0])) << node;
    EXPECT_THAT(node.toStdString(), HasSubstr(pieces[1].toStdString()));
    // The region is empty in the FO and TS rows, and the address must then leave the node out, not
    // write an empty one.
    if (c.kind == u"FO" || c.kind == u"TS") {
      EXPECT_THAT(node.toStdString(), Not(HasSubstr("RegionCode")));
    }
    // For TS the tax number goes into TSNUM, as with 99, and an empty one gives no node; INN must
    // not appear in either case.
    if (c.kind == u"TS") {
      EXPECT_THAT(node.toStdString(), Not(HasSubstr("INN")));
    }
  }
}

TEST_F(EgaisDocuments, AVersion4WaybillFileHoldsTransportMarksAndCertificates) {
  // Gives the certificate as a structure with a padded number, where the other waybill tests pass
  // plain text; the expected output is FB-0004 without the spaces.
  const Value certificate = Structure({{u"регистрационныйномер"_s, u" FB-0004 "_s}});
  const Value document = Waybill(u"waybill_V4"_s, certificate);
  // Version 4 is expected to write 419 with the transport type other for this value, while the
  // layouts of versions 1 and 3 keep 410 with its leading space.
  document.Set(u"транспортныйраздел_типперевозки", u" 410"_s);
  const Value file = File(document);
  ASSERT_TRUE(Done(file)) << Text(file);
  // File passes the name with a space on both sides; the path shows that it was trimmed.
  EXPECT_EQ(file.Get(u"ПолноеИмяФайла").ToText(), Exchange() + u"doc.xml");
  const QString xml = file.Get(u"ТекстФайла").ToText();
  // Pins the order of the namespaces and header nodes in one string. Document type 22 gives
  // WBReturnFromMe, the shipping date equals the document date because the fixture has no other,
  // and the empty transport fields, such as the trailer, leave no nodes between those that are
  // filled.
  EXPECT_TRUE(xml.startsWith(
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
      u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      u"xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:c=\"http://fsrar.ru/WEGAIS/Common\" "
      u"xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonEnum\" xmlns:cev=\"http://fsrar.ru/WEGAIS/CommonV3\" "
      u"xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\" "
      u"xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" "
      u"xmlns:wb=\"http://fsrar.ru/WEGAIS/TTNSingle_v4\"><ns:Owner><ns:FSRAR_ID>030000000001"
      u"</ns:FSRAR_ID></ns:Owner><ns:Document><ns:WayBill_v4><wb:Identity>WB-9</wb:Identity>"
      u"<wb:Header><wb:Type>WBReturnFromMe</wb:Type><wb:NUMBER>ВЗ-7</wb:NUMBER><wb:Date>2024-03-05"
      u"</wb:Date><wb:ShippingDate>2024-03-05</wb:ShippingDate><wb:Transport><wb:TRAN_TYPE>419"
      u"</wb:TRAN_TYPE><wb:TRANSPORT_TYPE>other</wb:TRANSPORT_TYPE><wb:TRAN_COMPANY>Перевозчик"
      u"</wb:TRAN_COMPANY><wb:TRAN_CAR>А123ВС</wb:TRAN_CAR><wb:TRAN_DRIVER>Иванов</wb:TRAN_DRIVER>"
      u"<wb:ChangeOwnership>IsChange</wb:ChangeOwnership></wb:Transport><wb:Shipper><oref:UL>"
      u"<oref:ClientRegId>030000000001</oref:ClientRegId>"))
      << xml;
  // FL is the kind of контрагентегаис; the грузополучатель of the fixture is UL, so the consignee
  // node must come from the former.
  EXPECT_THAT(xml.toStdString(),
              HasSubstr("<wb:Consignee><oref:FL><oref:ClientRegId>010000000435</oref:ClientRegId>"));
  // The expected box number is the document's fsrar_id, 030000000001, followed by 000001. The
  // closing tags are included, so nothing may follow the first position.
  EXPECT_THAT(
      xml.toStdString(),
      HasSubstr("<wb:Quantity>6.000</wb:Quantity><wb:Price>250.50</wb:Price><wb:Identity>1</wb:Identity>"
                "<wb:FARegId>FA-1</wb:FARegId><wb:InformF2><cev:F2RegId>FB-0004</cev:F2RegId><cev:MarkInfo>"
                "<cev:boxpos><cev:boxnumber>030000000001000001</cev:boxnumber><cev:amclist><cev:amc>MARK-1"
                "</cev:amc><cev:amc>MARK-2</cev:amc></cev:amclist></cev:boxpos></cev:MarkInfo></wb:InformF2>"
                "</wb:Position></wb:Content></ns:WayBill_v4></ns:Document></ns:Documents>"));
  // The fixture has two rows, and the one with quantity 0 must not become a position.
  EXPECT_EQ(xml.count(u"<wb:Position>"_s), 1);
  // The file on disk differs from the returned text: it is wrapped as a multipart form with the
  // boundary given to File, while ТекстФайла above starts at the XML declaration. The line ends
  // are CRLF, as multipart bodies require.
  const QByteArray bytes = тиллон_получитьтекстфайла(Exchange() + u"doc.xml").toUtf8();
  EXPECT_TRUE(bytes.startsWith(
      "--BOUNDARY\r\nContent-Disposition: form-data; name=\"xml_file\"; filename=\"doc.xml\"\r\n"
      "Content-Type: text/xml\r\n\r\n<?xml"));
  EXPECT_THAT(bytes.toStdString(), HasSubstr("</ns:Documents>\r\n--BOUNDARY--\r\n"));
}

TEST_F(EgaisDocuments, TheVersionTextChoosesTheWaybillLayout) {
  // Case matters in the version text: V1 selects the first layout, while v1 ends up in the third.
  // The roots end in > and the namespaces in a quote, because TTNSingle alone would also match
  // TTNSingle_v2. The last two columns hold fragments peculiar to a layout: for V2 these are the
  // basis date of 4 March and an Identity that keeps its spaces, which the third layout trims.
  const struct {
    QString version;
    QString root, namespace_path, before, after;
  } cases[] = {
      {u"V1"_s, u"ns:WayBill>"_s, u"/WEGAIS/TTNSingle\""_s,
       u"</wb:Consignee><wb:Transport><wb:TRAN_TYPE> 410"_s,
       u"<wb:InformA><pref:RegId>FA-1</pref:RegId></wb:InformA><wb:InformB><pref:InformBItem><pref:BRegId>FB-1"_s},
      {u"V2"_s, u"ns:WayBill_v2>"_s, u"/WEGAIS/TTNSingle_v2\""_s, u"<wb:Date>2024-03-04</wb:Date>"_s,
       u"<wb:Identity> 1 </wb:Identity><wb:InformF1><pref:RegId>FA-1</pref:RegId></wb:InformF1><wb:InformF2>"
       u"<pref:InformF2Item><pref:F2RegId>FB-1</pref:F2RegId></pref:InformF2Item></wb:InformF2></wb:Position>"_s},
      {u"v1"_s, u"ns:WayBill_v3>"_s, u"/WEGAIS/TTNSingle_v3\""_s,
       u"<wb:Transport><wb:TRAN_TYPE> 410</wb:TRAN_TYPE><wb:TRAN_COMPANY>"_s,
       u"<wb:Identity>1</wb:Identity><wb:FARegId>FA-1</wb:FARegId><wb:InformF2><cev:F2RegId>FB-1</cev:F2RegId>"
       u"<cev:MarkInfo>"_s},
  };
  for (const auto& c : cases) {
    const Value file = File(Waybill(c.version));
    ASSERT_TRUE(Done(file)) << Text(file);
    const std::string xml = file.Get(u"ТекстФайла").ToText().toStdString();
    EXPECT_THAT(xml, HasSubstr(c.root.toStdString())) << c.version;
    EXPECT_THAT(xml, HasSubstr(c.namespace_path.toStdString())) << c.version;
    EXPECT_THAT(xml, HasSubstr(c.before.toStdString())) << c.version;
    EXPECT_THAT(xml, HasSubstr(c.after.toStdString())) << c.version;
  }
  // The first layout differs in small ways that the table does not cover. It has the unit type in
  // the header, with UnPacked turned into Unpacked, and its address has no RegionCode although the
  // organisation's region is 77.
  const std::string v1 = File(Waybill(u"V1"_s)).Get(u"ТекстФайла").ToText().toStdString();
  EXPECT_THAT(v1,
              HasSubstr("<wb:Type>WBReturnFromMe</wb:Type><wb:UnitType>Unpacked</wb:UnitType><wb:NUMBER>"));
  EXPECT_THAT(v1, HasSubstr("<oref:KPP>770101001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
                            "<oref:description>Москва</oref:description></oref:address>"));
  // The product type stays in lower case here, while the second product layout writes it as АП.
  EXPECT_THAT(v1, HasSubstr("<pref:Type>ап</pref:Type><pref:FullName>"));
  EXPECT_THAT(v1, Not(HasSubstr("pref:Importer")));
}

TEST_F(EgaisDocuments, TheDocumentFileRefusesBeforeItWritesAnything) {
  // Two faults are put in at once to fix the order of the checks: the type is reported first, with
  // code 58, and the blank FSRAR_ID shows up with code 30 only after the type is put right. Both
  // calls use the same document, so the second still has the blank owner.
  const Value unknown = Waybill(u"V2"_s);
  unknown.Set(u"типдокумента", 18);
  unknown.Set(u"fsrar_id", u" "_s);
  const Value wrong = File(unknown);
  EXPECT_EQ(Code(wrong), 58);
  EXPECT_EQ(Text(wrong),
            u"Документ № ВЗ-7  от 05.03.2024 10:07:09: для передачи в УТМ передан ошибочный тип документа");
  unknown.Set(u"типдокумента", 22);
  const Value owner = File(unknown);
  EXPECT_EQ(Code(owner), 30);
  EXPECT_EQ(Text(owner), u"Документ № ВЗ-7  от 05.03.2024 10:07:09:  не указан FSRAR_ID");

  // The fault sits deep, in the product of the first row, and the text must lead back to it: the
  // row number comes first, then the product, then the field that is empty.
  const Value broken = Waybill(u"WayBill_v4"_s);
  broken.Get(u"товары").Call(u"получить", 0).Get(u"номенклатураегаис").Set(u"кодвидапродукции", u""_s);
  const Value product = File(broken, {});
  EXPECT_EQ(Code(product), 57);
  EXPECT_EQ(Text(product), u"Строка №1: у номенклатуры ЕГАИС \"Водка \"Тест\" 0,5\" не указан вид продукции");
  // A refused document leaves no file in Exchange() and no file name in the result. The two
  // refusals above were given the same name in that folder, so they are covered as well.
  EXPECT_FALSE(FileExists(Exchange() + u"doc.xml"));
  EXPECT_EQ(product.Get(u"ПолноеИмяФайла").ToText(), u"");

  // The first layout reports product faults in its own way: the code is -1 where the later layout
  // gives 57, the product goes by its short label, and no row number is given.
  const Value v1 = Waybill(u"V1"_s);
  v1.Get(u"товары").Call(u"получить", 0).Get(u"номенклатураегаис").Set(u"кодпродукцииегаис", u""_s);
  const Value first = File(v1);
  EXPECT_EQ(Code(first), -1);
  EXPECT_EQ(Text(first), u"У товара ЕГАИС <Водка> не указан код продукции по базе ЕГАИС");
}

TEST_F(EgaisDocuments, WriteOffActsOfTheShopAndByCertificate) {
  // The shop flag picks ActWriteOffShop_v2, and the reason decides whether sums are written.
  const Value shop = File(WriteOff(true, u"Реализация"_s));
  ASSERT_TRUE(Done(shop)) << Text(shop);
  const std::string act = shop.Get(u"ТекстФайла").ToText().toStdString();
  EXPECT_THAT(act, HasSubstr("xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOffShop_v2\""));
  EXPECT_THAT(act,
              HasSubstr("<ns:Document><ns:ActWriteOffShop_v2><awr:Header><awr:ActNumber>СП-1</awr:ActNumber>"
                        "<awr:ActDate>2024-03-05</awr:ActDate><awr:TypeWriteOff>Реализация</awr:TypeWriteOff>"
                        "</awr:Header><awr:Content><awr:Position><awr:Identity>1</awr:Identity><awr:Product>"
                        "<pref:UnitType>"));
  // The sum is quantity times price: 2 x 100.255 = 200.51. Both marks of position 1 are gathered
  // although another row stands between them in the table. Position 3 follows at once, so the row
  // with quantity 0 is gone.
  EXPECT_THAT(
      act, HasSubstr("</awr:Product><awr:Quantity>2.000</awr:Quantity><awr:SumSale>200.51</awr:SumSale>"
                     "<awr:MarkCodeInfo><MarkCode>M-1</MarkCode><MarkCode>M-2</MarkCode></awr:MarkCodeInfo>"
                     "</awr:Position><awr:Position><awr:Identity>3</awr:Identity>"));
  // Position 3 has a price of 0 and a blank mark, and the shop act then writes neither a sum nor a
  // mark node.
  EXPECT_THAT(act, HasSubstr("<awr:Quantity>1.000</awr:Quantity></awr:Position></awr:Content>"));
  // M-OTHER belongs to position 2, which is dropped for its quantity of 0, and its mark must go
  // with it.
  EXPECT_THAT(act, Not(HasSubstr("M-OTHER")));

  const Value other = File(WriteOff(false, u"Реализация"_s));
  ASSERT_TRUE(Done(other)) << Text(other);
  const std::string v3 = other.Get(u"ТекстФайла").ToText().toStdString();
  EXPECT_THAT(
      v3,
      HasSubstr(
          "xmlns:cev=\"http://fsrar.ru/WEGAIS/CommonV3\" xmlns:awr=\"http://fsrar.ru/WEGAIS/ActWriteOff_v3\""));
  // The act outside the shop refers to goods by certificate number, trimmed to FB-1, and the marks
  // are in cev:amc nodes where the shop act has MarkCode.
  EXPECT_THAT(
      v3, HasSubstr("<awr:Position><awr:Identity>1</awr:Identity><awr:Quantity>2.000</awr:Quantity>"
                    "<awr:SumSale>200.51</awr:SumSale><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1"
                    "</pref:F2RegId></awr:InformF2></awr:InformF1F2><awr:MarkCodeInfo><cev:amc>M-1</cev:amc>"
                    "<cev:amc>M-2</cev:amc></awr:MarkCodeInfo></awr:Position>"));
  // A price of 0 still gives a SumSale node in this layout, unlike in the shop act.
  EXPECT_THAT(v3, HasSubstr("<awr:Identity>3</awr:Identity><awr:Quantity>1.000</awr:Quantity><awr:SumSale>0"
                            "</awr:SumSale><awr:InformF1F2>"));
  EXPECT_THAT(v3, Not(HasSubstr("awr:Product")));
  // The reason is compared with its case: written with a small first letter it no longer counts as
  // a sale, and the sums disappear from the act.
  const std::string lower = File(WriteOff(true, u"реализация"_s)).Get(u"ТекстФайла").ToText().toStdString();
  EXPECT_THAT(lower, Not(HasSubstr("SumSale")));
}

TEST_F(EgaisDocuments, TheStampQueryAndTheCertificateQuery) {
  // The type code is padded to at least three digits: 5 becomes 005, while 1234 stays whole. The
  // space before 101 tests the series, which is written as it stands, though the query number is
  // trimmed.
  const Value marks = Table({u"номерстроки"_s, u"кодтипамарки"_s, u"серия"_s, u"номер"_s},
                            {{1, 5, u"100"_s, u"000000001"_s}, {2, 1234, u" 101"_s, u"2"_s}});
  const Value parameters = Structure({{u"датадокумента"_s, DateTime::Make(2024, 3, 5, 10, 7, 9)},
                                      {u"номердокумента"_s, u" З-1 "_s},
                                      {u"акцизныемарки"_s, marks}});
  const Value stamps =
      егс_сформироватьфайлзапросаакцизныхмарок_вар(u" 030000000001 "_s, parameters, u"q.xml"_s, {}, u"B"_s);
  ASSERT_TRUE(Done(stamps)) << Text(stamps);
  EXPECT_EQ(
      stamps.Get(u"ТекстФайла").ToText(),
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
      u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
      u"xmlns:bk=\"http://fsrar.ru/WEGAIS/QueryBarcode\" xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonEnum\">"
      u"<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner><ns:Document><ns:QueryBarcode>"
      u"<bk:QueryNumber>З-1</bk:QueryNumber><bk:Date>2024-03-05T10:07:09</bk:Date><bk:Marks><bk:Mark>"
      u"<bk:Identity>1</bk:Identity><bk:Type>005</bk:Type><bk:Rank>100</bk:Rank><bk:Number>000000001</bk:Number>"
      u"</bk:Mark><bk:Mark><bk:Identity>2</bk:Identity><bk:Type>1234</bk:Type><bk:Rank> 101</bk:Rank>"
      u"<bk:Number>2</bk:Number></bk:Mark></bk:Marks></ns:QueryBarcode></ns:Document></ns:Documents>");
  // The folder was passed empty, and the file is found in the exchange folder.
  EXPECT_TRUE(тиллон_получитьтекстфайла(Exchange() + u"q.xml").startsWith(u"--B\r\n"));
  EXPECT_EQ(егс_преобразоватькодтипамарки_стр(12), u"012");

  // The number is blank and the folder cannot be used, so the answer shows which is checked first:
  // the text speaks of the number.
  const Value none = Structure({{u"регномерсправки"_s, u"  "_s}});
  const Value refused = егс_сформироватьфайлзапросасправок_v2_вар(u"1"_s, none, u"QueryFormF2"_s, u"f.xml"_s,
                                                                  u"/proc/not-a-folder"_s, u"B"_s);
  EXPECT_EQ(Code(refused), 57);
  EXPECT_EQ(Text(refused), u"Не задан регистрационный номер раздела");
  const Value certificate = егс_сформироватьфайлзапросасправок_v2_вар(
      u" 030000000001 "_s, Structure({{u"регномерсправки"_s, u" FB-1 "_s}}), u"QueryFormF2"_s,
      u"QueryFormF2.xml"_s, {}, u"B"_s);
  ASSERT_TRUE(Done(certificate)) << Text(certificate);
  // This query succeeds with an empty ТекстФайла, so its content has to be read back from disk.
  EXPECT_EQ(certificate.Get(u"ТекстФайла").ToText(), u"");
  const QString text = тиллон_получитьтекстфайла(Exchange() + u"QueryFormF2.xml");
  // The owner's code keeps its spaces here, whereas the stamp query trims it; the certificate
  // number is trimmed to FB-1. Each tag in this layout ends its line with CRLF.
  EXPECT_THAT(
      text.toStdString(),
      HasSubstr(
          "xmlns:qf=\"http://fsrar.ru/WEGAIS/QueryFormF1F2\">\r\n<ns:Owner>\r\n<ns:FSRAR_ID> 030000000001 "
          "</ns:FSRAR_ID>\r\n</ns:Owner>\r\n<ns:Document>\r\n<ns:QueryFormF2>\r\n<qf:FormRegId>FB-1"
          "</qf:FormRegId>\r\n</ns:QueryFormF2>\r\n</ns:Document>\r\n</ns:Documents>\r\n--B--\r\n"));
}

}  // namespace
}  // namespace tillon::cashier

namespace tillon::cashier {
namespace {

using testing::HasSubstr;
using testing::Not;

// Adds acts, transfers and requests to the waybill fixtures. Document lays the fields that the
// types share and appends those of one type; Xml writes the result and cuts it down to the part a
// test compares.
class EgaisOutgoingActs : public EgaisDocuments {
 protected:
  // The quantities 2, 0 and -1 separate two rules: a zero row is left out, but a negative one is
  // written. The third row also has an empty position identifier.
  Value Goods() {
    return Table({u"номерстроки"_s, u"идентификаторпозициивнутринакладной"_s, u"номенклатураегаис"_s,
                  u"количество"_s, u"разделб"_s},
                 {{1, u" 1 "_s, Product(Producer()), 2, u" FB-1 "_s},
                  {2, u"2"_s, Product(Producer()), 0, u"FB-2"_s},
                  {3, u""_s, Product(Producer()), -1, u"FB-3"_s}});
  }
  // Hides the base class's method for the code in this class, but Rows of the base still calls its
  // own, so a change here does not reach the waybills.
  Value Producer() { return Organisation(u"UL"_s, u"010000000100"_s, u"Завод"_s); }
  Value Document(int type, const Fields& own) {
    Fields fields = {{u"номер"_s, u" Н-1 "_s},
                     {u"дата"_s, DateTime::Make(2024, 3, 5, 10, 7, 9)},
                     {u"типдокумента"_s, type},
                     {u"fsrar_id"_s, u"030000000001"_s},
                     {u"идентификаторнакладной"_s, u" ID-1 "_s},
                     {u"заметки"_s, u""_s}};
    fields.insert(fields.end(), own.begin(), own.end());
    return Structure(fields);
  }
  QString Xml(const Value& document) {
    const Value file = егс_сформироватьфайлдокументаегаис_вар(document, u"a.xml"_s, Exchange(), u"B"_s, {});
    // A refusal is returned as text with its code, so a test can compare success and failure
    // through the same string.
    if (!Done(file)) return u"failed " + QString::number(Code(file)) + u": " + Text(file);
    const QString xml = file.Get(u"ТекстФайла").ToText();
    // 13 is the length of <ns:Document>. The closing bracket in the search text keeps it from
    // matching the outer ns:Documents element. The closing tags of both elements stay at the end
    // of the result.
    return xml.mid(xml.indexOf(u"<ns:Document>") + 13);
  }
};

TEST_F(EgaisOutgoingActs, PlacingOnTheBalance) {
  // The reason is given by its 1C name and written as a phrase: ПродукцияПолученнаяДо_01_01_2016
  // becomes a text with a comma and a dotted date. The position identifier is trimmed here, which
  // the transfers below do not do. With this reason an empty write-off number is accepted and
  // leaves no node.
  const QString act =
      Xml(Document(16, {{u"причинапостановкинабаланс"_s, u"ПродукцияПолученнаяДо_01_01_2016"_s},
                        {u"идентификатордокументасписания"_s, u""_s},
                        {u"товары"_s, Goods()}}));
  EXPECT_TRUE(
      act.startsWith(u"<ns:ActChargeOnShop_v2><ain:Identity>ID-1</ain:Identity><ain:Header><ain:Number>Н-1"
                     u"</ain:Number><ain:ActDate>2024-03-05</ain:ActDate><ain:TypeChargeOn>Продукция, "
                     u"полученная до 01.01.2016</ain:TypeChargeOn></ain:Header><ain:Content><ain:Position>"
                     u"<ain:Identity>1</ain:Identity><ain:Product><pref:UnitType>"))
      << act;
  EXPECT_THAT(act.toStdString(),
              HasSubstr("</ain:Product><ain:Quantity>2.000</ain:Quantity></ain:Position>"));
  EXPECT_THAT(act.toStdString(), HasSubstr("<ain:Quantity>-1.000</ain:Quantity>"));
  // Three rows go in, and only the one with quantity 0 is left out.
  EXPECT_EQ(act.count(u"<ain:Position>"_s), 2);
  // Пересортица ties the act to a write-off: its number gets a node of its own in the header, and
  // a blank one is refused with code 57.
  const QString resorting = Xml(Document(16, {{u"причинапостановкинабаланс"_s, u"Пересортица"_s},
                                              {u"идентификатордокументасписания"_s, u"WO-1"_s},
                                              {u"товары"_s, Goods()}}));
  EXPECT_THAT(
      resorting.toStdString(),
      HasSubstr("<ain:TypeChargeOn>Пересортица</ain:TypeChargeOn><ain:ActWriteOff>WO-1</ain:ActWriteOff>"
                "</ain:Header>"));
  EXPECT_EQ(Xml(Document(16, {{u"причинапостановкинабаланс"_s, u"Пересортица"_s},
                              {u"идентификатордокументасписания"_s, u" "_s},
                              {u"товары"_s, Goods()}})),
            u"failed 57: не задан регистрационный номер акта списания");
}

TEST_F(EgaisOutgoingActs, FixingStampsTransfersAndTheRepealRequest) {
  const Value certificates =
      Table({u"номерстроки"_s, u"разделб"_s}, {{1, u" FB-1 "_s}, {2, u"FB-2"_s}, {3, u"FB-3"_s}});
  // Stamps are joined to certificates by row number. Row 1 has two, row 2 has none and gives no
  // position, and row 3 has a blank one, which keeps the position but leaves its MarkInfo empty.
  const Value stamps =
      Table({u"НомерСтроки"_s, u"акцизнаямарка"_s}, {{1, u" M-1 "_s}, {3, u" "_s}, {1, u"M-2"_s}});
  const Value fixing = Document(23, {{u"типакта"_s, u"АктФиксацииАкцизныхМарок"_s},
                                     {u"справкиб"_s, certificates},
                                     {u"акцизныемарки"_s, stamps}});
  const QString fixed = Xml(fixing);
  EXPECT_EQ(
      fixed,
      u"<ns:ActFixBarCode><awr:Identity>ID-1</awr:Identity><awr:Header><awr:Number>Н-1</awr:Number>"
      u"<awr:ActDate>2024-03-05</awr:ActDate></awr:Header><awr:Content><awr:Position><awr:Identity>1"
      u"</awr:Identity><awr:Inform2RegId>FB-1</awr:Inform2RegId><awr:MarkInfo><cev:amc>M-1</cev:amc>"
      u"<cev:amc>M-2</cev:amc></awr:MarkInfo></awr:Position><awr:Position><awr:Identity>3</awr:Identity>"
      u"<awr:Inform2RegId>FB-3</awr:Inform2RegId><awr:MarkInfo/></awr:Position></awr:Content>"
      u"</ns:ActFixBarCode></ns:Document></ns:Documents>");
  fixing.Set(u"типакта", u"АктОтменыФиксации"_s);
  // The act of cancelling must differ only in the name of its root. The replacement works on a
  // copy and changes both the opening and the closing tag.
  EXPECT_EQ(Xml(fixing), QString(fixed).replace(u"ActFixBarCode"_s, u"ActUnFixBarCode"_s));

  // Transfers keep the spaces in the position identifier, while the product code and certificate
  // number are trimmed. The row with quantity 0 is skipped, so the empty Identity that follows
  // belongs to the third row.
  const QString to_shop = Xml(Document(17, {{u"товары"_s, Goods()}}));
  EXPECT_TRUE(
      to_shop.startsWith(u"<ns:TransferToShop><tr:Identity>ID-1</tr:Identity><tr:Header><tr:TransferNumber>"
                         u"Н-1</tr:TransferNumber><tr:TransferDate>2024-03-05</tr:TransferDate></tr:Header>"
                         u"<tr:Content><tr:Position><tr:Identity> 1 </tr:Identity><tr:ProductCode>"
                         u"0000000000012345678</tr:ProductCode><tr:Quantity>2.000</tr:Quantity><tr:InformF2>"
                         u"<pref:F2RegId>FB-1</pref:F2RegId></tr:InformF2></tr:Position><tr:Position>"
                         u"<tr:Identity/>"))
      << to_shop;
  EXPECT_TRUE(Xml(Document(21, {{u"товары"_s, Goods()}})).startsWith(u"<ns:TransferFromShop>"));
  // Fresh goods are built and a blank code is set in the first row. The refusal has the same text
  // and code -1 as the first waybill layout gives.
  const Value goods = Goods();
  goods.Call(u"получить", 0).Get(u"номенклатураегаис").Set(u"кодпродукцииегаис", u" "_s);
  EXPECT_EQ(Xml(Document(17, {{u"товары"_s, goods}})),
            u"failed -1: У товара ЕГАИС <Водка> не указан код продукции по базе ЕГАИС");
  Value result;
  // The transfer writer is called directly, because a document of type 22 passed through Xml would
  // be written as a waybill and never reach the check of the direction.
  Body(
      [&](const Value& writer) {
        return егс_сформироватьперемещение_вар(writer, Document(22, {{u"товары"_s, Goods()}}));
      },
      &result);
  EXPECT_EQ(Code(result), -1);
  EXPECT_EQ(Text(result),
            u"Документ № Н-1  от 05.03.2024 10:07:09: не указано направление перемещения номенклатуры "
            u"(из торгового зала или в торговый зал");

  // The request number keeps its spaces, an empty waybill number gives an empty node and no
  // refusal, and the request date is not the document's own date of 5 March 2024.
  EXPECT_EQ(
      Xml(Document(14, {{u"идентификаторнакладной_в_егаис"_s, u""_s}})),
      u"<ns:RequestRepealWB><rr:ClientId>030000000001</rr:ClientId><rr:RequestNumber> Н-1 </rr:RequestNumber>"
      u"<rr:RequestDate>2018-05-25T00:00:00</rr:RequestDate><rr:WBRegId/></ns:RequestRepealWB></ns:Document>"
      u"</ns:Documents>");
}

}  // namespace
}  // namespace tillon::cashier
