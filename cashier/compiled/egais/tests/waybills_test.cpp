// Waybills and certificates B: the elements read into flat structures, the pairs, and the parse of
// each format version into its header and goods table.
#include <QRegularExpression>
#include "cashier/compiled/egais/tests/incoming_documents.h"

#include "cashier/compiled/egais/tests/fixture.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The helpers follow the parser's own path: text is written to a file, the file is read into a
// tree, and the tree or one row of it goes to the function under test. Nothing is passed as raw
// XML.
class EgaisWaybills : public EgaisTest {
 protected:
  Value Tree(const QString& name, const QString& xml) {
    return чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(name, xml));
  }
  // The row of the first element of that local name.
  Value Element(const QString& xml, const QString& name) {
    // The search goes by the column with names in upper case and without a prefix. Callers
    // therefore pass "PRODUCT" to find p:Product; a name in its original case would not match.
    return найтивстроках_вар(Tree(u"element.xml"_s, xml).Get(u"строки"), name, u"НаименованиеБезПеремВРег"_s);
  }
  // The trees and the file names go in separately. The name "ttn.xml" reappears in the error
  // texts, so it must stay the same here and in Prefix().
  Value Parse(const QString& waybill, const QString& certificate) {
    return разобратьфайлттн_вар(Tree(u"ttn.xml"_s, waybill), Tree(u"b.xml"_s, certificate), u"ttn.xml"_s,
                                u"b.xml"_s);
  }
  static QString Prefix() {
    return u"Файл ТТН \"ttn.xml\", полученный из ЕГАИС, имеет ошибочную структуру: "_s;
  }
  // Each call builds a new QString from the constant, so a test may edit its copy with replace
  // without touching the text that other tests start from.
  static QString V4() { return QString::fromUtf16(kWaybillV4); }
  static QString V1() { return QString::fromUtf16(kWaybillV1); }
  static QString CertificateV4() { return QString::fromUtf16(kCertificateV4); }
  static QString CertificateV1() { return QString::fromUtf16(kCertificateV1); }
};

TEST_F(EgaisWaybills, AProductElementWithItsProducer) {
  const Value product = егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(Element(V4(), u"PRODUCT"_s),
                                                                                  u"PRODUCTINFO_V2"_s);
  EXPECT_TRUE(Done(product)) << Text(product);
  EXPECT_EQ(Text(product), u"");
  EXPECT_EQ(product.Get(u"НаименованиеПолное").ToText(), u"Водка \"Тест\" 0,5");
  EXPECT_EQ(product.Get(u"ЕмкостьУпаковкиЕГАИС").ToCurrency(), Currency::FromDouble(0.5));
  EXPECT_EQ(product.Get(u"СодержаниеЭтиловогоСпирта").ToCurrency(), Currency(40));
  EXPECT_EQ(product.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"АП");
  EXPECT_EQ(product.Get(u"ТипПродукцииПоУпаковке").ToText(), u"Packed");
  EXPECT_TRUE(product.Get(u"ЕстьПроизводитель").ToBool());
  EXPECT_EQ(product.Get(u"ПроизводительТовара_ВидПроизводителя").ToText(), u"UL");
  EXPECT_EQ(product.Get(u"ПроизводительТовара_ClientRegId").ToText(), u"010000000100");
  EXPECT_EQ(product.Get(u"ПроизводительТовара_КодРегиона").ToText(), u"50");
  // The count and the last key pin the shape of the result: a field added or moved makes these two
  // checks fail even when the values are right.
  EXPECT_EQ(Keys(product).size(), 24);
  EXPECT_EQ(Keys(product).back(), u"ЕстьИмпортер");
}

TEST_F(EgaisWaybills, AProductsWarningsAndAMissingProducer) {
  // Wraps a fragment in a Product element whose prefix is declared, so that it parses. The second
  // argument names the kind of element, which decides how strict the reading is.
  const auto product = [&](const QString& inner, const QString& element) {
    return егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(
        Element(u"<a><p:Product xmlns:p=\"urn:p\">" + inner + u"</p:Product></a>", u"PRODUCT"_s), element);
  };
  const QString producer = u"<p:Producer><p:FL><p:ClientRegId>1</p:ClientRegId></p:FL></p:Producer>"_s;
  // Faults that do not stop the reading. The volume "сорок" is not a number and no ProductVCode is
  // given, which makes two warnings joined by a line break. The blank ProductType becomes "АП" and
  // the blank UnitType becomes empty text, both without a warning.
  const Value warned = product(
      u"<p:FullName>Ром</p:FullName><p:AlcCode>7</p:AlcCode>"
      u"<p:AlcVolume>сорок</p:AlcVolume><p:ProductType> </p:ProductType><p:UnitType> </p:UnitType>" +
          producer,
      u"PRODUCTINFO_V2"_s);
  EXPECT_TRUE(Done(warned));
  EXPECT_EQ(Text(warned),
            u"\"для товара \"Ром\" (код продукции в ЕГАИС: 7) не удалость выполнить преобразование "
            u"содержания этилого спирта (сорок) в число\n\"для товара \"Ром\" (код продукции в ЕГАИС: 7) "
            u"не задан код вида продукции");
  EXPECT_EQ(warned.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"АП");
  EXPECT_EQ(warned.Get(u"ТипПродукцииПоУпаковке").ToText(), u"");
  EXPECT_EQ(warned.Get(u"ПроизводительТовара_ВидПроизводителя").ToText(), u"FL");

  // The fragment has no name, no packing type and no producer, but it has a code. The comma in
  // "40,5" is deliberate: it must be read as a decimal sign and give 40.5.
  const QString bare =
      u"<p:AlcCode>7</p:AlcCode><p:AlcVolume>40,5</p:AlcVolume><p:ProductVCode>1</p:ProductVCode>"_s;
  // As PRODUCTINFO_V2 the element needs a producer and fails with code 39. With no FullName to
  // quote, the message calls the product "НЕОПРЕДЕЛЕНО".
  const Value needs_producer = product(bare, u"PRODUCTINFO_V2"_s);
  EXPECT_FALSE(Done(needs_producer));
  EXPECT_EQ(Code(needs_producer), 39);
  EXPECT_EQ(Text(needs_producer), u"\"для товара \"НЕОПРЕДЕЛЕНО\" не задан производитель.");
  // The same fragment passes as PRODUCTINFOREPLY_V2, where a producer is optional. The absent
  // UnitType becomes "PACKED" here, unlike the blank one above, which became empty text.
  const Value reply = product(bare, u"PRODUCTINFOREPLY_V2"_s);
  EXPECT_TRUE(Done(reply));
  EXPECT_FALSE(reply.Get(u"ЕстьПроизводитель").ToBool());
  EXPECT_EQ(reply.Get(u"СодержаниеЭтиловогоСпирта").ToCurrency(), Currency::FromDouble(40.5));
  EXPECT_EQ(reply.Get(u"ТипПродукцииПоУпаковке").ToText(), u"PACKED");
  // Both the code and the producer are absent, and the message speaks of the code, so that check
  // comes first.
  const Value no_code = product(u"<p:FullName>Ром</p:FullName>"_s, u"PRODUCTINFO_V2"_s);
  EXPECT_EQ(Text(no_code), u"\"для товара \"Ром\" не задан код продукции ЕГАИС.");
}

TEST_F(EgaisWaybills, AFirstVersionOrganisation) {
  const Value consignee =
      егс_получитьструктуруинформацииоконтрагентепоузлу_вар(Element(V1(), u"CONSIGNEE"_s));
  EXPECT_TRUE(Done(consignee));
  // The retail flag is read per organisation: true for the consignee and false for the shipper. A
  // city that is not given comes back as empty text.
  EXPECT_TRUE(consignee.Get(u"ПризнакРозничногоПредприятия_бул").ToBool());
  EXPECT_EQ(consignee.Get(u"Город_стр").ToText(), u"");
  const Value shipper = егс_получитьструктуруинформацииоконтрагентепоузлу_вар(Element(V1(), u"SHIPPER"_s));
  EXPECT_EQ(shipper.Get(u"Город_стр").ToText(), u"Москва");
  EXPECT_FALSE(shipper.Get(u"ПризнакРозничногоПредприятия_бул").ToBool());
  // An organisation without its identifier fails with code 38. Its retail flag is then left
  // unfilled, which differs from the false of the shipper, so a caller must look at the outcome
  // before using the flag.
  const Value supplier = егс_получитьструктуруинформацииоконтрагентепоузлу_вар(Element(V1(), u"SUPPLIER"_s));
  EXPECT_EQ(Code(supplier), 38);
  EXPECT_EQ(Text(supplier),
            u"Для организации \"Без кода\" не найден узел \"CLIENTREGID\" (идентификатор организации)");
  EXPECT_TRUE(supplier.Get(u"ПризнакРозничногоПредприятия_бул").IsEmpty());
}

TEST_F(EgaisWaybills, AVersion4WaybillWithItsMarks) {
  const Value result = Parse(V4(), CertificateV4());
  // A fault in one product does not fail the waybill: the result is done and still carries code
  // 37. The text is the product's own message behind the file's prefix, and the journal repeats it
  // under its event name.
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_EQ(result.Get(u"ВерсияТТН").ToText(), u"V4");
  EXPECT_EQ(Code(result), 37);
  EXPECT_EQ(Text(result), Prefix() + u"\"для товара \"Коньяк\" не задан производитель.");
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_EQ(Journal()[0], u"ЕГАИС:НекритичнаяОшибкаФайлаТТН: [37] " + Prefix() +
                              u"\"для товара \"Коньяк\" не задан производитель.");

  const Value header = result.Get(u"ШапкаДокумента");
  EXPECT_EQ(header.Get(u"НомерТТН").ToText(), u"T-15");
  EXPECT_EQ(header.Get(u"FSRAR_ID").ToText(), u"010000000435");
  EXPECT_EQ(header.Get(u"ИдентификаторНакладной").ToText(), u"WB-7");
  EXPECT_EQ(header.Get(u"ДатаСоставленияТТН").ToDate(), DateTime::Make(2018, 5, 20));
  EXPECT_EQ(header.Get(u"ДатаОтгрузкиПродукции").ToDate(), DateTime::Make(2018, 5, 21));
  EXPECT_EQ(header.Get(u"Грузоотправитель_НаименованиеПолное").ToText(), u"ООО \"Поставщик\"");
  EXPECT_EQ(header.Get(u"Грузоотправитель_ВидОрганизации").ToText(), u"UL");
  EXPECT_EQ(header.Get(u"Грузополучатель_АдресПроизвольнойФормы").ToText(), u"Москва, Тверская 1");
  EXPECT_TRUE(header.Get(u"ЕстьТранспортныйРаздел").ToBool());
  EXPECT_EQ(header.Get(u"ТранспортныйРаздел_Автомобиль").ToText(), u"А123ВС");
  EXPECT_TRUE(header.Get(u"ПравоСобственностиИзменяется").ToBool());
  EXPECT_FALSE(header.Get(u"ЕстьПоставщик").ToBool());
  EXPECT_EQ(header.Get(u"ИдентификаторНакладной_в_ЕГАИС").ToText(), u"TTN-0000001");
  EXPECT_EQ(header.Get(u"ДатаФиксацииТТН_В_ЕГАИС").ToDate(), DateTime::Make(2018, 5, 21));
  // The order of the header's keys is part of the contract, so the first nine are compared as a
  // sequence.
  const QStringList keys = Keys(header);
  EXPECT_EQ(keys.mid(0, 9),
            (QStringList{u"НомерТТН"_s, u"FSRAR_ID"_s, u"ИдентификаторНакладной"_s, u"ДатаСоставленияТТН"_s,
                         u"ДатаОтгрузкиПродукции"_s, u"ТипНакладной"_s, u"Основание"_s, u"Заметки"_s,
                         u"ТипПродукцииПоУпаковке"_s}));
  // The sum is 69: the nine keys above, 22 for each of the two organisations, and the rest. A
  // first-version header, checked further down, comes to 76 with three organisation blocks of 21.
  EXPECT_EQ(keys.size(), 9 + 22 * 2 + 1 + 1 + 10 + 1 + 3);

  const Value goods = result.Get(u"ТаблТовары");
  EXPECT_EQ(goods.Get(u"колонки").Call(u"количество").ToInt(), 63);
  // One row is expected because the cognac without a producer is dropped from the table. The
  // assertion stops the test before row 0 is read from a table that might be empty.
  ASSERT_EQ(goods.Call(u"количество").ToInt(), 1);
  const Value row = goods.Call(u"получить", 0);
  EXPECT_EQ(row.Get(u"КодПродукцииЕГАИС").ToText(), u"0000000000012345678");
  EXPECT_EQ(row.Get(u"Количество").ToCurrency(), Currency(6));
  EXPECT_EQ(row.Get(u"ЦенаЗаЕдиницуТовара").ToCurrency(), Currency::FromDouble(250.5));
  EXPECT_EQ(row.Get(u"РегистрационныйНомерРазделаА").ToText(), u"FA-1");
  // The two certificate B numbers must not be mixed up: FB-0001 is the one written in the
  // waybill's F2RegId for the previous shipment, and FB-1001 belongs to the current one.
  EXPECT_EQ(row.Get(u"РегистрационныйНомерРазделаБПредыдущейОтгрузки").ToText(), u"FB-0001");
  EXPECT_EQ(row.Get(u"РегистрационныйНомерРазделаБТекущейОтгрузки").ToText(), u"FB-1001");
  EXPECT_EQ(row.Get(u"ПроизводительТовара_ИНН").ToText(), u"5001000003");
  EXPECT_EQ(row.Get(u"ПроизводительТовара_ВидОрганизации").ToText(), u"UL");
  // The producer's block of a goods row leaves the retail flag and the house unfilled; the other
  // columns that the element lacks are empty texts.
  EXPECT_TRUE(row.Get(u"ПроизводительТовара_Дом").IsEmpty());
  EXPECT_TRUE(row.Get(u"ПроизводительТовара_ПризнакРозничногоПредприятия").IsEmpty());
  EXPECT_FALSE(row.Get(u"ПроизводительТовара_Улица").IsEmpty());
  EXPECT_EQ(row.Get(u"ПроизводительТовара_Улица").ToText(), u"");
  EXPECT_THAT(Items(row.Get(u"ТаблАкцизныеМарки"), u"АкцизнаяМарка"),
              ElementsAre(u"MARK-1", u"MARK-2", u"MARK-3"));
}

TEST_F(EgaisWaybills, TheHighestVersionFoundChoosesTheParser) {
  // Replacing the name throughout turns the sample into a version 3 document with otherwise equal
  // content, so differences in the result come from the parser chosen.
  QString v3 = V4();
  v3.replace(u"WayBill_v4"_s, u"WayBill_v3"_s);
  const Value result = Parse(v3, CertificateV4());
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_EQ(result.Get(u"ВерсияТТН").ToText(), u"V3");
  EXPECT_FALSE(Keys(result.Get(u"ШапкаДокумента")).contains(u"ПравоСобственностиИзменяется"));
  // The same goods give other marks than in version 4: MARK-3 is not in the list and OUTSIDE is.
  EXPECT_THAT(
      Items(result.Get(u"ТаблТовары").Call(u"получить", 0).Get(u"ТаблАкцизныеМарки"), u"АкцизнаяМарка"),
      ElementsAre(u"MARK-1", u"MARK-2", u"OUTSIDE"))
      << "version 3 takes every AMC below MARKINFO";

  // An empty WayBill_v3 element is planted inside a version 4 waybill. Both names now occur in the
  // tree, and V4 must win.
  QString both = V4();
  both.replace(u"<wb:Identity>WB-7</wb:Identity>"_s,
               u"<wb:Identity>WB-7</wb:Identity><x:WayBill_v3 xmlns:x=\"urn:x\"/>"_s);
  EXPECT_EQ(Parse(both, CertificateV4()).Get(u"ВерсияТТН").ToText(), u"V4");

  // With no versioned element in the file the parser falls back to V1 and then fails on the absent
  // WAYBILL. The version is reported even so.
  const Value v1 = Parse(
      u"<ns:Documents xmlns:ns=\"urn:ns\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner>"
      u"<ns:Document/></ns:Documents>"_s,
      CertificateV4());
  EXPECT_EQ(v1.Get(u"ВерсияТТН").ToText(), u"V1");
  EXPECT_EQ(Text(v1), Prefix() + u"не найден узел WAYBILL");
}

TEST_F(EgaisWaybills, WithoutTransportVersion3IsCleanAndVersion2LogsIt) {
  // This text is edited step by step, and version 2 below starts from the result, so both versions
  // are tested without a transport section and with one position.
  QString v3 = V4();
  v3.replace(u"WayBill_v4"_s, u"WayBill_v3"_s);
  // The dot does not match a line break in this pattern, so it relies on the transport section
  // standing on one line. The next pattern spans several lines and therefore needs
  // DotMatchesEverythingOption.
  v3.replace(QRegularExpression(u"<wb:Transport>.*</wb:Transport>"_s), QString());
  // The second position is the source of the producer warning seen in the version 4 test. With it
  // removed, the parse can be expected to end with code 0, no text and an empty journal.
  v3.replace(QRegularExpression(u"<wb:Position>\\s*<wb:Identity>2</wb:Identity>.*</wb:Position>"_s,
                                QRegularExpression::DotMatchesEverythingOption),
             QString());
  const Value clean = Parse(v3, CertificateV4());
  ASSERT_TRUE(Done(clean)) << Text(clean);
  EXPECT_EQ(Code(clean), 0);
  EXPECT_EQ(Text(clean), u"");
  // Version 3 reports the absent section through the flag, yet keeps the transport keys in the
  // header as empty texts.
  EXPECT_FALSE(clean.Get(u"ШапкаДокумента").Get(u"ЕстьТранспортныйРаздел").ToBool());
  EXPECT_EQ(clean.Get(u"ШапкаДокумента").Get(u"ТранспортныйРаздел_Водитель").ToText(), u"");
  EXPECT_THAT(Journal(), IsEmpty());

  QString v2 = v3;
  v2.replace(u"WayBill_v3"_s, u"WayBill_v2"_s);
  // Version 2 holds both certificate numbers one level deeper, so they are wrapped in InformF1 and
  // InformF2Item. The check on FA-1 below shows that the rewritten place is the one read.
  v2.replace(u"<wb:FARegId>FA-1</wb:FARegId>"_s, u"<wb:InformF1><ce:RegId>FA-1</ce:RegId></wb:InformF1>"_s);
  v2.replace(u"<ce:F2RegId>FB-0001</ce:F2RegId>"_s,
             u"<ce:InformF2Item><ce:F2RegId>FB-0001</ce:F2RegId></ce:InformF2Item>"_s);
  const Value logged = Parse(v2, CertificateV4());
  ASSERT_TRUE(Done(logged)) << Text(logged);
  // Version 2 treats the same absence differently: the code is 13 although the result is done and
  // its text is empty, and the transport keys are not in the header at all. The explanation goes
  // to the journal alone.
  EXPECT_EQ(Code(logged), 13);
  EXPECT_EQ(Text(logged), u"");
  EXPECT_FALSE(Keys(logged.Get(u"ШапкаДокумента")).contains(u"ТранспортныйРаздел_Водитель"));
  EXPECT_EQ(logged.Get(u"ТаблТовары").Get(u"колонки").Call(u"количество").ToInt(), 61);
  EXPECT_EQ(logged.Get(u"ТаблТовары").Call(u"получить", 0).Get(u"РегистрационныйНомерРазделаА").ToText(),
            u"FA-1");
  EXPECT_THAT(Journal(),
              ElementsAre(u"ЕГАИС:ВФайлеТТН_НеНайденУзел: [13] " + Prefix() + u"не найден узел TRANSPORT"));
}

TEST_F(EgaisWaybills, AFirstVersionWaybillCollectsItsWarnings) {
  const Value result = Parse(V1(), CertificateV1());
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_EQ(result.Get(u"ВерсияТТН").ToText(), u"V1");
  // Warnings pile up instead of stopping the parse. They are joined by line breaks behind a single
  // prefix, the supplier's first and then those about positions, under the one code 37.
  EXPECT_EQ(Code(result), 37);
  EXPECT_EQ(
      Text(result),
      Prefix() +
          u"ошибка получения информации о поставщике:Для организации \"Без кода\" не найден узел \"CLIENTREGID\" "
          u"(идентификатор организации)\n"
          u"в справке Б не найден идентификатор позиии\n"
          u"\"для товара \"Коньяк\" задано ошибочное количество\n"
          u"\"для товара \"Коньяк\" не задан код вида продукции\n"
          u"\"для товара \"Ликёр\" не задан рег. номер справки А");
  EXPECT_EQ(Journal().size(), 6) << "two missing elements and four warnings; the supplier only in the text";

  const Value header = result.Get(u"ШапкаДокумента");
  // The shipping date is expected as 1 January of year 1, the empty date by 1C convention, so the
  // key holds a date rather than an unfilled value.
  EXPECT_EQ(header.Get(u"ДатаОтгрузкиПродукции").ToDate(), DateTime::Make(1, 1, 1));
  EXPECT_EQ(header.Get(u"ТипПродукцииПоУпаковке").ToText(), u"Packed");
  EXPECT_TRUE(header.Get(u"Грузополучатель_ПризнакРозничногоПредприятия").ToBool());
  EXPECT_EQ(header.Get(u"Грузоотправитель_Город").ToText(), u"Москва");
  // The supplier could not be read, as the text above says, yet the flag states that the waybill
  // has one. Its fields are present with defaults, empty text and false, so the flag alone does
  // not promise usable data.
  EXPECT_TRUE(header.Get(u"ЕстьПоставщик").ToBool());
  EXPECT_EQ(header.Get(u"Поставщик_НаименованиеПолное").ToText(), u"");
  EXPECT_FALSE(header.Get(u"Поставщик_ПризнакРозничногоПредприятия").ToBool());
  EXPECT_FALSE(Keys(header).contains(u"ТранспортныйРаздел_ТипПеревозки"));
  EXPECT_EQ(header.Get(u"НомерФиксацииТТН_в_ЕГАИС").ToText(), u"F-1");
  // The sum is 76: nine leading keys, three organisation blocks of 21, and four more. There is no
  // transport block in this version.
  EXPECT_EQ(Keys(header).size(), 9 + 21 * 3 + 1 + 3);

  const Value goods = result.Get(u"ТаблТовары");
  EXPECT_EQ(goods.Get(u"колонки").Call(u"количество").ToInt(), 61);
  // The wine and the cognac stay in the table, and the liqueur, which has no certificate A number,
  // gives a warning but no row.
  ASSERT_EQ(goods.Call(u"количество").ToInt(), 2);
  const Value wine = goods.Call(u"получить", 0);
  EXPECT_EQ(wine.Get(u"Количество").ToCurrency(), Currency::FromDouble(1.5));
  EXPECT_EQ(wine.Get(u"ЦенаЗаЕдиницуТовара").ToCurrency(), Currency::FromDouble(0.1235));
  EXPECT_EQ(wine.Get(u"СодержаниеЭтиловогоСпирта").ToCurrency(), Currency(12));
  EXPECT_EQ(wine.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"ВИНО");
  EXPECT_EQ(wine.Get(u"РегистрационныйНомерРазделаБТекущейОтгрузки").ToText(), u"B-NEW-1");
  EXPECT_TRUE(wine.Get(u"ЕстьПроизводитель").ToBool());
  EXPECT_EQ(wine.Get(u"ПроизводительТовара_НаименованиеПолное").ToText(), u"Винзавод");
  EXPECT_FALSE(wine.Get(u"ЕстьИмпортер").ToBool());
  // A wrong quantity does not drop the row: it stays with zero as the quantity. Callers that add
  // up quantities will not notice such a row unless they read the warnings.
  const Value cognac = goods.Call(u"получить", 1);
  EXPECT_EQ(cognac.Get(u"Количество").ToCurrency(), Currency());
  EXPECT_EQ(cognac.Get(u"РегистрационныйНомерРазделаБТекущейОтгрузки").ToText(), u"");
}

TEST_F(EgaisWaybills, AMissingRequiredElementStopsTheParse) {
  // A case swaps one fragment of the first-version waybill and names the expected message and
  // code. If "from" no longer occurs in the sample, replace changes nothing and the case fails
  // because the parse succeeds.
  struct Case {
    QString from, to, text;
    int code;
  } cases[] = {
      {u"<ns:FSRAR_ID>010000000435</ns:FSRAR_ID>"_s, u"<ns:FSRAR_ID> </ns:FSRAR_ID>"_s,
       u"не указан FSRAR_ID отправителя ТТН"_s, 14},
      {u"<wb:NUMBER>N-1</wb:NUMBER>"_s, u"<wb:NUMBER></wb:NUMBER>"_s, u"В файле пустой номер ТТН"_s, 15},
      {u"<wb:UnitType>Packed</wb:UnitType>"_s, u""_s, u"не найден узел UNITTYPE"_s, 13},
      {u"<oref:ClientRegId>030000000001</oref:ClientRegId>"_s, u""_s,
       u"Для организации \"Магазин\" не найден узел \"CLIENTREGID\" (идентификатор организации)"_s, 38},
      {u"<wb:Content>"_s, u"<wb:Other>"_s, u"файл не содержит информацию о товарах"_s, 18},
  };
  for (const Case& c : cases) {
    QString waybill = V1();
    waybill.replace(c.from, c.to);
    // In the last case the opening tag is renamed, so the closing tag must follow to keep the XML
    // well formed; otherwise the reading would fail earlier. In the other cases the tag is
    // replaced by itself.
    waybill.replace(u"</wb:Content>"_s, c.to == u"<wb:Other>" ? u"</wb:Other>"_s : u"</wb:Content>"_s);
    const Value result = Parse(waybill, CertificateV1());
    EXPECT_FALSE(Done(result)) << c.text;
    EXPECT_EQ(Code(result), c.code) << c.text;
    EXPECT_EQ(Text(result), Prefix() + c.text);
    // After a fatal fault neither the header nor the goods table is handed out, even where the
    // fault lies in the goods and the header could have been read before it.
    EXPECT_TRUE(result.Get(u"ШапкаДокумента").IsEmpty());
    EXPECT_TRUE(result.Get(u"ТаблТовары").IsEmpty());
  }
  // Here the waybill is good enough to parse and the certificate is at fault. The message then
  // names "b.xml" under a prefix of its own, and the code is 19.
  QString certificate = CertificateV1();
  certificate.replace(u"WBRegId"_s, u"Other"_s);
  const Value result = Parse(V1(), certificate);
  EXPECT_EQ(Code(result), 19);
  EXPECT_EQ(Text(result),
            u"Файл справки \"Б\" \"b.xml\", полученный из ЕГАИС, имеет ошибочную структуру: не найден "
            u"узел WBREGID");
}

TEST_F(EgaisWaybills, LinksAreSortedIntoWaybillsAndCertificates) {
  // The sorting ignores case, as "waybill_v3" shows, and a link of another kind, the ticket, lands
  // in neither list.
  const Value result = получитьспискиссылокнаттн_и_спрб_вар(
      List({u"http://utm/opt/out/waybill_v3/1"_s, u"http://utm/opt/out/FORM2REGINFO/2"_s,
            u"http://utm/opt/out/Ticket/3"_s}));
  EXPECT_TRUE(Done(result));
  EXPECT_THAT(Items(result.Get(u"СписокСсылокНаТТН")), ElementsAre(u"http://utm/opt/out/waybill_v3/1"));
  EXPECT_THAT(Items(result.Get(u"СписокСсылокНаСпрБ")), ElementsAre(u"http://utm/opt/out/FORM2REGINFO/2"));
}

TEST_F(EgaisWaybills, EachWaybillIsPairedWithTheNearestCertificate) {
  // Builds the table that the fetching step would hand over: a link and the full name of its file.
  // The file is named after the number in the link, so ".../10" becomes 10.xml, and numbers must
  // differ within the test to keep the files apart.
  const auto files = [&](std::initializer_list<std::pair<QString, QString>> documents) {
    const Value table = NewObject(u"таблицазначений");
    table.Get(u"колонки").Call(u"добавить", u"СсылкаНаФайл"_s);
    table.Get(u"колонки").Call(u"добавить", u"ПолноеИмяПолученногоФайла"_s);
    for (const auto& [link, text] : documents) {
      const Value row = table.Call(u"добавить");
      row.Set(u"СсылкаНаФайл", link);
      row.Set(u"ПолноеИмяПолученногоФайла", Write(link.mid(link.lastIndexOf(u'/') + 1) + u".xml", text));
    }
    return table;
  };
  // The broken third certificate is reported by code 40 and skipped, and the two readable ones
  // stay in the table that goes into the pairing.
  const Value certificates =
      получитьтаблпараметровсправокб_вар(files({{u"http://utm/opt/out/FORM2REGINFO/10"_s, CertificateV4()},
                                                {u"http://utm/opt/out/FORM2REGINFO/20"_s, CertificateV4()},
                                                {u"http://utm/opt/out/FORM2REGINFO/21"_s, u"<broken"_s}}));
  EXPECT_TRUE(Done(certificates));
  EXPECT_EQ(Code(certificates), 40);
  const Value table = certificates.Get(u"ТаблПараметровСправокБ");
  EXPECT_EQ(table.Call(u"количество").ToInt(), 2);

  // Both certificates fit waybill 19, and the nearer number wins: 20 is 1 away and 10 is 9 away.
  // Certificate 20 is then used up. File 30 cannot be read, waybill 31 takes the remaining 10, and
  // 32 finds nothing left.
  const Value pairs =
      получитьсвязкиттн_и_спрб_вар(files({{u"http://utm/opt/out/WayBill_v4/19"_s, V4()},
                                          {u"http://utm/opt/out/WayBill_v4/30"_s, u"<broken"_s},
                                          {u"http://utm/opt/out/WayBill_v4/31"_s, V4()},
                                          {u"http://utm/opt/out/WayBill_v4/32"_s, V4()}}),
                                   table);
  EXPECT_TRUE(Done(pairs));
  EXPECT_EQ(Code(pairs), 42) << "the last waybill with a message found none";
  const Value found = pairs.Get(u"ТаблСвязкиТТН_и_СпрБ");
  EXPECT_THAT(Items(found, u"СсылкаНаТТН"),
              ElementsAre(u"http://utm/opt/out/WayBill_v4/19", u"http://utm/opt/out/WayBill_v4/31"));
  EXPECT_THAT(Items(found, u"СсылкаНаСправкуБ"),
              ElementsAre(u"http://utm/opt/out/FORM2REGINFO/20", u"http://utm/opt/out/FORM2REGINFO/10"));
  EXPECT_EQ(table.Call(u"количество").ToInt(), 0) << "paired certificates leave the caller's table";
  const QString texts = Text(pairs);
  EXPECT_THAT(texts.toStdString(),
              HasSubstr("(ссылка: http://utm/opt/out/WayBill_v4/19) найдено несколько справок"));
  EXPECT_THAT(texts.toStdString(), HasSubstr("Ошибка разбора файла ТТН"));
  EXPECT_THAT(texts.toStdString(),
              HasSubstr("Справка \"Б\" для ТТН с номером \"T-15\" и датой \"2018-05-20\" (ссылка: "
                        "http://utm/opt/out/WayBill_v4/32) не найдена"));
  // The journal also holds entries about the unreadable files, so the entries are counted by their
  // beginning. Adding the bool from startsWith adds 1 for a match, and one is expected, for
  // waybill 32.
  int not_found = 0;
  for (const QString& entry : Journal()) not_found += entry.startsWith(u"ЕГАИС:НеНайденаСправкаБ: [42] ");
  EXPECT_EQ(not_found, 1);

  // A waybill with several certificates after one that failed keeps the failure's code.
  const Value again =
      получитьтаблпараметровсправокб_вар(files({{u"http://utm/opt/out/FORM2REGINFO/40"_s, CertificateV4()},
                                                {u"http://utm/opt/out/FORM2REGINFO/41"_s, CertificateV4()}}));
  // File 50 cannot be read and sets code 41. Waybill 51 then finds two certificates, which adds a
  // message but leaves the code alone. Certificate 41 is 10 away and 40 is 11 away, so 41 is
  // taken.
  const Value after_failure =
      получитьсвязкиттн_и_спрб_вар(files({{u"http://utm/opt/out/WayBill_v4/50"_s, u"<broken"_s},
                                          {u"http://utm/opt/out/WayBill_v4/51"_s, V4()}}),
                                   again.Get(u"ТаблПараметровСправокБ"));
  EXPECT_TRUE(Done(after_failure));
  EXPECT_EQ(Code(after_failure), 41);
  EXPECT_THAT(Items(after_failure.Get(u"ТаблСвязкиТТН_и_СпрБ"), u"СсылкаНаСправкуБ"),
              ElementsAre(u"http://utm/opt/out/FORM2REGINFO/41"));
}

TEST_F(EgaisWaybills, PairsPassTheFilterOnTheirWaybill) {
  // The table has the four columns of the pairing result, but the rows below fill just the two
  // about the waybill. The certificate columns stay unfilled because the filter looks at the
  // waybill's file.
  const Value pairs = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"СсылкаНаТТН", u"ПолноеИмяФайлаТТН", u"СсылкаНаСправкуБ", u"ПолноеИмяФайлаСправкиБ"})
    pairs.Get(u"колонки").Call(u"добавить", column.toString());
  const auto add = [&](const QString& link, const QString& file) {
    const Value row = pairs.Call(u"добавить");
    row.Set(u"СсылкаНаТТН", link);
    row.Set(u"ПолноеИмяФайлаТТН", file);
  };
  add(u"v4"_s, Write(u"v4.xml"_s, V4()));
  add(u"v1"_s, Write(u"v1.xml"_s, V1()));
  // No file is written under this name, so reading it must fail once a filter makes the function
  // open the files.
  add(u"gone"_s, Exchange() + u"gone.xml");
  // The same number twice over, with another element between: two matches for one condition.
  QString twice = V4();
  twice.replace(u"<wb:NUMBER>T-15</wb:NUMBER>"_s,
                u"<wb:NUMBER>T-15</wb:NUMBER><wb:Note/><wb:NUMBER>T-15</wb:NUMBER>"_s);
  // Guards the edit above. QString::replace is silent when it finds nothing, and an unchanged copy
  // would be an ordinary match, so the test would no longer cover the doubled number.
  ASSERT_NE(twice, V4());
  add(u"twice"_s, Write(u"twice.xml"_s, twice));
  // An unset filter returns the table itself, not a copy, so a later change through the result
  // would also change the caller's pairs. The unreadable file causes no message on this path.
  const Value same = отфильтроватьполученныеттн_вар(Value(), pairs);
  EXPECT_TRUE(Done(same));
  EXPECT_TRUE(onec::SameValue(same.Get(u"ТаблОтфильтрованныеСвязкиТТН_и_СпрБ"), pairs))
      << "the very table passed";

  const Value filter = NewObject(u"структура");
  // The key is the element's name in upper case, and the value is compared without case: "t-15"
  // must match T-15.
  filter.Call(u"вставить", u"WBNUMBER"_s, u"t-15"_s);
  const Value filtered = отфильтроватьполученныеттн_вар(filter, pairs);
  EXPECT_TRUE(Done(filtered));
  // Of the four rows just v4 passes. The first-version waybill has the number N-1, the file of
  // "gone" cannot be read, and "twice" matches the single condition two times, which does not
  // count as a match. The result is done, with code 44 for the trouble on the way.
  EXPECT_EQ(Code(filtered), 44);
  EXPECT_THAT(Items(filtered.Get(u"ТаблОтфильтрованныеСвязкиТТН_и_СпрБ"), u"СсылкаНаТТН"),
              ElementsAre(u"v4"));
  // Both entries come from the filtered call, since the unfiltered one had nothing to report. The
  // summary is written last, after the detailed entry, which is why it is looked for at index 1.
  EXPECT_EQ(Journal().size(), 2);
  EXPECT_TRUE(Journal()[1].startsWith(
      u"ЕГАИС:ОшибкиОбработкиФайловТТН: [44] Не все полученные ТТН обработаны корректно: \n"));
}

}  // namespace
}  // namespace tillon::cashier
