// The alcohol product reference of version 2 and the registered UTM methods.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Checks how product replies are turned into rows, how links are picked by reply identifier and
// how a product query is sent. The sample holds a complete product, one without a code and one
// with an unreadable strength, and it is read both as a whole file and product by product. The
// file parser builds on a tree whose nodes are found by upper-case names without a prefix, and it
// also accepts a ticket in place of a reference. The query test runs against a UTM stand instead
// of a file.
constexpr char16_t kReference[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:rap="http://fsrar.ru/WEGAIS/ReplyAP_v2" xmlns:pref="http://fsrar.ru/WEGAIS/ProductRef_v2" xmlns:oref="http://fsrar.ru/WEGAIS/ClientRef_v2">
<ns:Owner><ns:FSRAR_ID> 030000000001 </ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:ReplyAP_v2><rap:Products>
<rap:Product><pref:Identity>1</pref:Identity><pref:FullName>Водка</pref:FullName><pref:AlcCode>0000000000012345678</pref:AlcCode>
<pref:Capacity>0.7500</pref:Capacity><pref:UnitType>Packed</pref:UnitType><pref:AlcVolume>40%</pref:AlcVolume><pref:Type>ап</pref:Type>
<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000100</oref:ClientRegId><oref:FullName>Завод</oref:FullName><oref:INN>5001</oref:INN></oref:UL></pref:Producer></rap:Product>
<rap:Product><pref:FullName>Без кода</pref:FullName></rap:Product>
<rap:Product><pref:FullName>Вино</pref:FullName><pref:AlcCode>0000000000087654321</pref:AlcCode><pref:AlcVolume>крепкое</pref:AlcVolume></rap:Product>
</rap:Products></ns:ReplyAP_v2></ns:Document></ns:Documents>)";

class EgaisReference : public EgaisDocuments {};

// Three products go in and two rows come out: the one without AlcCode is skipped, and the parse as
// a whole still succeeds.
TEST_F(EgaisReference, TheReferenceGivesOneRowAProductWithACode) {
  const Value result =
      разобратьфайлсправочникаалкогольнойпродукции_v2_вар(Write(u"ap.xml"_s, QString::fromUtf16(kReference)));
  ASSERT_TRUE(Done(result)) << Text(result);
  // ElementsAre compares order as well as names, so adding or moving a field of the result breaks
  // this check.
  EXPECT_THAT(Keys(result), ElementsAre(u"Выполнено", u"КодОшибки", u"ОписаниеОшибки", u"ЭтоТикет",
                                        u"КомментарийРезультатаТикета", u"СтрШапка", u"ТаблТовары"));
  // The sample has spaces around the identifier, so this also proves that the header value is
  // trimmed.
  EXPECT_EQ(result.Get(u"СтрШапка").Get(u"FSRAR_ID").ToText(), u"030000000001");
  const Value goods = result.Get(u"ТаблТовары");
  ASSERT_EQ(goods.Call(u"количество").To<int32_t>(), 2);
  EXPECT_EQ(goods.Get(u"колонки").Call(u"количество").To<int32_t>(), 20);
  const Value first = goods.Call(u"получить", 0);
  EXPECT_EQ(first.Get(u"КодПродукцииЕГАИС").ToText(), u"0000000000012345678");
  // Text is converted on the way into the row: 0.7500 becomes 0.75, 40% loses its sign and becomes
  // 40, and the lower-case product type becomes upper-case.
  EXPECT_EQ(first.Get(u"ЕмкостьУпаковкиЕГАИС").ToCurrency(), Currency::FromDouble(0.75));
  EXPECT_EQ(first.Get(u"СодержаниеЭтиловогоСпирта").ToCurrency(), Currency(40));
  EXPECT_EQ(first.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"АП");
  EXPECT_EQ(first.Get(u"ТипПродукцииПоУпаковке").ToText(), u"Packed");
  EXPECT_TRUE(first.Get(u"ЕстьПроизводитель").ToBool());
  EXPECT_EQ(first.Get(u"ПроизводительТовара_ClientRegId").ToText(), u"010000000100");
  EXPECT_EQ(first.Get(u"ПроизводительТовара_ВидПроизводителя").ToText(), u"UL");
  // Row 1 is the third product of the file, because the skipped one leaves no gap. Its missing
  // producer gives a false flag and empty producer fields, its strength that is not a number gives
  // zero, and its missing type gives the same АП as the first row.
  const Value second = goods.Call(u"получить", 1);
  EXPECT_FALSE(second.Get(u"ЕстьПроизводитель").ToBool());
  EXPECT_TRUE(second.Get(u"ПроизводительТовара_ClientRegId").IsEmpty());
  EXPECT_EQ(second.Get(u"СодержаниеЭтиловогоСпирта").ToCurrency(), Currency());
  EXPECT_EQ(second.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"АП");
}

TEST_F(EgaisReference, AProductsProblemsAreMessagesOfItsOwn) {
  const Value tree =
      чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(u"ap.xml"_s, QString::fromUtf16(kReference)));
  // The search name is PRODUCTS for the node rap:Products, since this column holds names in upper
  // case without the prefix. Rows 1 and 2 below it are the second and third products, counted from
  // zero.
  const Value products = найтивстроках_вар(tree.Get(u"строки"), u"PRODUCTS"_s, u"НаименованиеБезПеремВРег"_s);
  const Value no_code = егс_получитьструктуруинформацииономенклатурепоузлу_productinforeply_v2_вар(
      products.Get(u"строки").Call(u"получить", 1));
  EXPECT_FALSE(Done(no_code));
  EXPECT_EQ(Code(no_code), 39);
  EXPECT_EQ(Text(no_code), u"\"для товара \"Без кода\" не задан код продукции ЕГАИС.");
  // Even a failed structure has its product type filled in, here with the long word and not the АП
  // seen in the table rows.
  EXPECT_EQ(no_code.Get(u"ТипПродукцииПоСодержаниюСпирта").ToText(), u"АлкогольнаяПродукция");
  const Value wine = егс_получитьструктуруинформацииономенклатурепоузлу_productinforeply_v2_вар(
      products.Get(u"строки").Call(u"получить", 2));
  // An unreadable strength and a missing kind code do not fail the product: both messages are
  // joined by a line break while the result stays successful. A missing product code does fail it.
  ASSERT_TRUE(Done(wine));
  EXPECT_EQ(Text(wine),
            u"\"для товара \"Вино\" (код продукции в ЕГАИС: 0000000000087654321) не удалость выполнить "
            u"преобразование содержания этилого спирта (крепкое) в число\n\"для товара \"Вино\" (код "
            u"продукции в ЕГАИС: 0000000000087654321) не задан код вида продукции");
  EXPECT_EQ(Keys(wine).size(), 24);
}

TEST_F(EgaisReference, ABrokenFileATicketAndAFileWithoutProducts) {
  // The unclosed tag makes the XML unreadable and gives 51, while readable XML without products
  // gives 39 and still returns the header it found.
  const Value broken = разобратьфайлсправочникаалкогольнойпродукции_v2_вар(Write(u"b.xml"_s, u"<a>"_s));
  EXPECT_EQ(Code(broken), 51);
  EXPECT_EQ(Text(broken), u"Ошибка разбора файла \"" + Exchange() + u"b.xml\"");
  const Value none = разобратьфайлсправочникаалкогольнойпродукции_v2_вар(
      Write(u"n.xml"_s, u"<a><FSRAR_ID>1</FSRAR_ID></a>"_s));
  EXPECT_EQ(Code(none), 39);
  EXPECT_EQ(none.Get(u"СтрШапка").Get(u"FSRAR_ID").ToText(), u"1");
  const Value ticket = разобратьфайлсправочникаалкогольнойпродукции_v2_вар(Write(
      u"t.xml"_s,
      u"<a><tc:Ticket xmlns:tc=\"u\"><tc:Result><tc:Conclusion>Rejected</tc:Conclusion><tc:ConclusionDate>"
      u"2018-05-25T10:00:00</tc:ConclusionDate><tc:Comments>Нет такого кода</tc:Comments></tc:Result>"
      u"</tc:Ticket></a>"_s));
  // Success means that the file was read, not that the request was accepted: this ticket says
  // Rejected. Look at the ticket flag before using the goods table, which is present but has no
  // rows.
  EXPECT_TRUE(Done(ticket));
  EXPECT_TRUE(ticket.Get(u"ЭтоТикет").ToBool());
  EXPECT_EQ(ticket.Get(u"КомментарийРезультатаТикета").ToText(), u"Нет такого кода");
  EXPECT_EQ(ticket.Get(u"ТаблТовары").Call(u"количество").To<int32_t>(), 0);
}

TEST_F(EgaisReference, LinksOfOneReplyIdentifier) {
  const QString links = Write(u"links.xml"_s,
                              u"<A><url replyId=\"id-1\">http://utm/opt/out/ReplyAP_v2/1</url>"
                              u"<url replyId=\"id-2\">http://utm/opt/out/Ticket/2</url><ver>2</ver></A>"_s);
  const Value found = обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(links, u"id-1"_s);
  ASSERT_TRUE(Done(found)) << Text(found);
  EXPECT_EQ(Items(found.Get(u"Ссылки")), QStringList{u"http://utm/opt/out/ReplyAP_v2/1"_s});
  // An unknown identifier gives code 50 with a list of zero links, so the list can be counted even
  // after a failure.
  const Value other = обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(links, u"id-3"_s);
  EXPECT_EQ(Code(other), 50);
  EXPECT_EQ(Text(other), u"не найдены ссылки по идентификатору");
  EXPECT_EQ(other.Get(u"Ссылки").Call(u"количество").To<int32_t>(), 0);
  // Both arguments are blank here and the answer is 54, the identifier's code; 55 for the file
  // name appears once the identifier is filled. A single space counts as blank in both.
  EXPECT_EQ(Code(обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(u""_s, u" "_s)), 54);
  EXPECT_EQ(Code(обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(u" "_s, u"id-1"_s)), 55);
}

class EgaisProductQuery : public EgaisDocuments {
 protected:
  // Built anew with the fixture object of each test; the settings take their host and port from
  // it.
  UtmStand utm_;
};

TEST_F(EgaisProductQuery, TheQuerySendsTheTrimmedCodeAndNamesItsRequest) {
  const Value settings =
      Structure({{u"Хост"_s, utm_.Host()}, {u"Порт"_s, utm_.Port()}, {u"FSRAR_ID"_s, u"030000000001"_s}});
  const Value sent = отправитьзапросегаис_товарпокодуегаис_v2_вар(settings, u" 0000000000012345678 "_s);
  ASSERT_TRUE(Done(sent)) << Text(sent);
  // The request is identified by the URL field of the UTM's signature answer, so the two must
  // match.
  EXPECT_EQ(sent.Get(u"ИдЗапроса").ToText(), sent.Get(u"ПолеURLПодписиУТМ").ToText());
  EXPECT_THAT(utm_.State().toStdString(), HasSubstr("<qp:Value>0000000000012345678</qp:Value>"));
  // The same settings object is changed and used again. With this other FSRAR_ID the query fails
  // and the request identifier stays empty, so check success before storing it.
  settings.Set(u"FSRAR_ID", u"030000000999"_s);
  const Value refused = отправитьзапросегаис_товарпокодуегаис_v2_вар(settings, u"1"_s);
  EXPECT_FALSE(Done(refused));
  EXPECT_TRUE(refused.Get(u"ИдЗапроса").IsEmpty());
}

}  // namespace
}  // namespace tillon::cashier
