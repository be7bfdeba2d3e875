// A check printed by the receipt methods, by name through the real tillhost on the receipt shop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// Drives the add-in's receipt methods by name through tillhost and checks what they answer, what
// they write back into their arguments and what lands on the register stand's paper. Objects stay
// in the host under the name an "as" gave them, and Object(name) passes one into a later call, so
// a name must be bound before it is used. The fixture binds the 1C objects and register 1 and
// opens the shift; the tests then build lines and print blocks, feed them to that register and
// close the check. An argument without a value has separate notations here: kNullArgument, a plain
// JSON null and "omitted".
const Json kNullArgument = {{"null", true}};
Json Object(const std::string& name) { return {{"object", name}}; }
// The sum travels as text, so "0.70" does not pass through a floating-point number on its way.
Json Money(const std::string& sum) { return {{"currency", sum}}; }

// Ten keys, paired by position with the ten values that Line passes after them. A key added,
// dropped or moved here needs the same change there, or values land under the wrong names.
constexpr char kLineKeys[] =
    "тип,номерстроки,номерстрокиофд,суммапокупки,суммаскидки,доступендляскидок,количествосостава,секция,"
    "налоговаягруппа,суммапорежимучека";

class ReceiptShow : public testing::Test {
 protected:
  ReceiptShow() : host_({u"--shop"_s, SourcePath(u"examples/receipt_shop.json"_s)}) {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
    host_.Send({{"on", "1c"}, {"call", "МенеджерОбъектов"}, {"as", "objects"}});
    host_.Send({{"on", "objects"},
                {"call", "получитьобщийобъект"},
                {"args", {"Регистрация.Форма"}},
                {"as", "form"}});
    host_.Send({{"on", "data"}, {"get", "списокккм"}, {"as", "list"}});
    host_.Send({{"on", "list"}, {"get", "Колонки"}, {"as", "columns"}});
    host_.Send(
        {{"on", "till"}, {"call", "fnkkm_init"}, {"args", {1, kNullArgument, kNullArgument}}, {"as", "kkm"}});
    // Starts at 0, so the 58 read after the first printed line shows that the line started the
    // check.
    host_.Set("kkm", "номерчека", 0);
    host_.Set("kkm", "текстдлябанковскойкарты", "");
    // EXPECT and not ASSERT, which gtest does not allow in a constructor because it returns from
    // the function. A shift that fails to open is reported, but the test body still runs.
    EXPECT_EQ(Till("fnkkm_opensession", {Object("kkm"), nullptr})["value"], true);
  }

  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    return host_.Expect("till", method, args, as);
  }
  // A goods line of the check, made in 1C.
  void Line(const std::string& as, int kind, int number, const std::string& sum, const Json& taxes) {
    host_.Send({{"on", "1c"},
                {"call", "NewObject"},
                {"args",
                 {"Структура", kLineKeys, kind, number, -1, Money(sum), Money("0"), true, Money("1"), 1,
                  taxes, Money("0")}},
                {"as", as}});
  }
  // The texts of a print array's elements.
  std::vector<std::string> Texts(const std::string& array) {
    std::vector<std::string> texts;
    const int count = host_.Call(array, "Количество");
    for (int i = 0; i < count; ++i) {
      host_.Send({{"on", array}, {"call", "Получить"}, {"args", {i}}, {"as", "element"}});
      texts.push_back(host_.Call("element", "Получить", {5}).get<std::string>());
    }
    return texts;
  }
  // Свойство hands the value back through its second argument, so the result is taken from args[1]
  // of the answer. The structure is fetched again on each call, not kept from before an operation.
  Json Figure(const std::string& part, const std::string& name) {
    host_.Send({{"on", "data"},
                {"call", "получитьструктурунакопительныхпараметровккм"},
                {"args", {1}},
                {"as", "figures"}});
    host_.Send({{"on", "figures"}, {"get", part}, {"as", "part"}});
    return host_.Send({{"on", "part"}, {"call", "Свойство"}, {"args", {name, nullptr}}})["args"][1];
  }

  std::string Messages() { return host_.Get("stand", "Messages").dump(); }

  TillHost host_;
};

TEST_F(ReceiptShow, ACheckIsStartedPrintedRegisteredAndClosed) {
  const Json kkm = Object("kkm");
  // ¶ parts the lines and the condition Ложь drops "Карта", so only two elements remain. The
  // <CENTER> and <b> tags do not stay in their text.
  Till("конвертироватьвмассивдляпечати", {"<CENTER><b>ООО «Ромашка»</b>¶<cond [Ложь]>Карта¶</cond>Спасибо"},
       "header");
  EXPECT_THAT(Texts("header"), testing::ElementsAre("ООО «Ромашка»", "Спасибо"));
  EXPECT_EQ(Till("fnkkm_printstringblock", {kkm, Object("header")})["value"], true);

  // A service payment starts the check: its number and barcode, then the payment's own text.
  Line("payment", 3, 1, "300", nullptr);
  EXPECT_EQ(Till("печататьпокупкунаккм",
                 {Object("payment"), kkm, false, "", kNullArgument, kNullArgument})["value"],
            true);
  EXPECT_EQ(host_.Get("kkm", "номерчека"), 58);
  const std::string barcode = host_.Get("kkm", "штрихкодчека");
  EXPECT_EQ(barcode.size(), 13u);
  EXPECT_EQ(barcode.substr(0, 4), "7003");

  host_.Send({{"on", "form"}, {"get", "налоги20"}, {"as", "vat20"}});
  Line("bread", 0, 2, "240", Object("vat20"));
  Till("конвертироватьвмассивдляпечати", {"Хлеб «Бородинский»¶<RIGHT>240.00"}, "bread_block");
  EXPECT_EQ(Till("печататьпокупкунаккм",
                 {Object("bread"), kkm, false, "", kNullArgument, Object("bread_block")})["value"],
            true);
  Till("получитьтаблицуналоговпозиции", {Object("bread")}, "taxes");
  host_.Send({{"on", "taxes"}, {"call", "Получить"}, {"args", {0}}, {"as", "tax"}});
  // The price includes the tax, so 20% VAT in 240 is 240 * 20 / 120 = 40.00.
  EXPECT_EQ(host_.Get("tax", "СуммаНалога"), Money("40.00"));

  Till("конвертироватьвмассивдляпечати", {"Пакет"}, "bag");
  // The bag is registered by its block and sum, with no line object, and borrows the bread's tax
  // table. The error code goes in as 5 and must come back as 0, which proves that the method wrote
  // it.
  const Json sale = Till("регистрцияпродажи", {Object("bag"), kkm, Money("100"), Money("1"), 1,
                                               Object("taxes"), 5, kNullArgument, kNullArgument});
  EXPECT_EQ(sale["value"], true);
  EXPECT_EQ(sale["args"][6], 0) << "the error code";

  // Empty payments: the register's pay rows as the close hands them over.
  host_.Send({{"on", "form"}, {"get", "оплатычека"}, {"as", "pays"}});
  host_.Set("kkm", "видыоплаты", Object("pays"));
  // 640 is the payment's 300, the bread's 240 and the bag's 100. The 7 is there to be overwritten
  // with 0, like the 5 in the sale above.
  const Json close =
      Till("закрытиечекавккм",
           {kkm, Money("640"), nullptr, false, {{"date", "2026-01-05T10:00:00"}}, 7, kNullArgument});
  EXPECT_EQ(close["value"], true);
  EXPECT_EQ(close["args"][5], 0);
  EXPECT_EQ(host_.Get("kkm", "чекзакрыт"), true);
  // Three registrations went into one check, and the figure counts checks.
  EXPECT_EQ(Figure("продажа", "Количество"), 1);
  EXPECT_EQ(Till("fnkkm_getcashindrawer", {kkm, false})["value"], Money("440.00"));

  Till("получитьблоквнесениявыплаты",
       {"<CENTER>ВНЕСЕНИЕ\n<СуммаВнесенияВыплаты> <РежимОбучения>", Money("150"), false}, "income");
  EXPECT_THAT(Texts("income"), testing::ElementsAre("ВНЕСЕНИЕ", "150.00 Ложь"));

  host_.Send({{"on", "data"},
              {"call", "получитьструктурунакопительныхпараметровккм"},
              {"args", {1}},
              {"as", "figures"}});
  // The figures are taken again after the close, and the register's number is put in for the
  // template's <НомерККМ>.
  host_.Call("figures", "Вставить", {"номерккм", 1});
  Till("получитьблокотчета",
       {"Смена <НомерСмены> ККМ <НомерККМ>\nПродаж <КоличествоЧековПродаж> на <СуммаЧековПродаж>\n"
        "<СуммыПоВидамОплатЧековПродаж>\nНаличность <НаличностьВКассе>, выручка <Выручка>",
        Object("figures"), false},
       "report");
  // Four template lines give five elements, because the pay type sums open into one line for each
  // of the two types. Their 440.00 and 200.00 make up the takings of 640.00, while only the cash
  // counts as Наличность. The number of checks is padded to four digits.
  EXPECT_THAT(Texts("report"),
              testing::ElementsAre("Смена 2 ККМ 1", "Продаж 0001 на 640.00", " Наличные∞ =440.00",
                                   " Банковская карта∞ =200.00", "Наличность 440.00, выручка 640.00"));
  EXPECT_EQ(Till("fnkkm_printstringblock", {kkm, Object("report")})["value"], true);
  // The shop's settings give "БезНДС" as a flag; the register reads it as the number it speaks.
  EXPECT_EQ(Till("fnkkm_getparam", {kkm, "БезНДС"})["value"], 0);
  EXPECT_THAT(Messages(), testing::Not(testing::HasSubstr("ПолучитьПараметр"))) << Messages();
}

// The example template and a check with discounts, a bonus, two VAT rates and a certificate give
// the golden receipt on the stand's register. The closing's part (the check's taxes and its
// discount transactions) is what the shop's form and the transactions written here hold.
TEST_F(ReceiptShow, TheExampleTemplateGivesTheGoldenReceipt) {
  const std::string model = TryReadFile(SourcePath(u"examples/receipt_template.txt"_s))->toStdString();
  const Json kkm = Object("kkm");
  // These sums depend on each other. The goods cost 178.00 + 450.00 = 628 in full, the discounts
  // are 17.80 + 22.50 + 0.70 = 41, and 628 - 41 leaves the 587 closed below. The customer's 600
  // then gives the change of 13.
  const Json members = {{"сумма", Money("628")},
                        {"суммаскидки", Money("41")},
                        {"суммаклиента", Money("600")},
                        {"суммабезскидки", Money("628")},
                        {"суммаскидкипокупок", 0},
                        {"суммапредоплаты", 0},
                        {"скидкаокруглением", Money("0.70")},
                        {"штрихкодотложенногочека", ""},
                        {"причинавнесения", nullptr},
                        {"идентификаторпредоплаты", ""},
                        {"идентификаторкредита", ""},
                        {"остатоккредита", 0},
                        {"суммагашениякредита", 0},
                        {"передачасуммырегистрацииофд", 0},
                        {"признакспособарасчета", 0}};
  for (const auto& [member, value] : members.items()) {
    // The register is a row of this table, so a member needs a column before it can be set. The
    // search keeps a column that the shop already has from being added twice.
    if (host_.Call("columns", "Найти", {member}).is_null()) host_.Call("columns", "Добавить", {member});
    host_.Set("kkm", member, value);
  }
  host_.Set("kkm", "секции", Json::array({1}));
  host_.Send({{"on", "form"}, {"get", "оплатыкассы"}, {"as", "pays"}});
  host_.Set("kkm", "видыоплаты", Object("pays"));
  for (const char* map : {"продавцы", "названиясно", "названияпризнакспособарасчета",
                          "названияпризнакпредметарасчета", "названиятипагента"}) {
    host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"Соответствие"}}, {"as", "map"}});
    host_.Set("form", map, Object("map"));
  }
  host_.Set("form", "промежуточныйитог", Money("587"));
  host_.Call("data", "начатьизменениевременныхтранзакций");
  // The 17.80, 22.50 and 0.70 come out on the paper as the two line discounts and the rounding,
  // and the 45 as the bonus accrued. All rows are written between the calls that begin and end the
  // change.
  const Json transactions = Json::array({{101, 17, 1, 1, 0, 0, Money("17.80")},
                                         {102, 70, 2, 7, 1, 10, 0},
                                         {201, 17, 1, 2, 0, 0, Money("22.50")},
                                         {202, 70, 3, "2000000001234", 0, 5, 0},
                                         {203, 15, 1, 2, 0, 0, 0},
                                         {204, 70, 4, "2000000001234", 0, 45, 0},
                                         {1, 35, 0, 0, 2, 0, Money("0.70")},
                                         {2, 71, 0, 0, 0, 0, 0}});
  // A row has seven values but the call takes ten: the third argument is left out, so t[2] goes
  // fourth, and the last two are the same for every row.
  for (const Json& t : transactions)
    host_.Call("data", "писатьвремтранзакцию",
               {t[0], t[1], {{"omitted", true}}, t[2], t[3], t[4], t[5], t[6], 1, ""});
  host_.Call("data", "закончитьизменениевременныхтранзакций");

  host_.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
  for (int i = 0; i < 2; ++i) {
    host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {i}}, {"as", "line"}});
    // Here the text comes from the template, with no ready block, the reverse of how the bread is
    // printed in the test above.
    EXPECT_EQ(Till("печататьпокупкунаккм",
                   {Object("line"), kkm, false, model, kNullArgument, kNullArgument})["value"],
              true);
  }
  // The second argument goes in as 0 and comes back as the discount on the check. That sum and the
  // block go on to fnkkm_discountoncheck, so this step stands after the lines and before the
  // close.
  const Json bottom = Till("получитьблокподвалачека", {kkm, 0, 0, model, kNullArgument}, "bottom");
  EXPECT_EQ(bottom["args"][1], Money("0.70")) << "the check discount";
  EXPECT_EQ(Till("fnkkm_discountoncheck", {kkm, Money("0.70"), Object("bottom"), nullptr, true})["value"],
            true);
  const Json close =
      Till("закрытиечекавккм",
           {kkm, Money("587"), nullptr, false, {{"date", "2026-03-25T18:05:00"}}, 0, kNullArgument});
  EXPECT_EQ(close["value"], true) << Messages();
  Till("получитьблокрекламы", {kkm, model, kNullArgument}, "ad");
  EXPECT_EQ(Till("fnkkm_printstringblock", {kkm, Object("ad")})["value"], true);
  // The whole paper is compared in order, starting with the shift that the constructor opened.
  // Cash of 200.00 and 400.00 by certificate make 600 against 587, hence СДАЧА 13. The raw string
  // ends at the first closing bracket followed by a quote, so no expected line may end in such a
  // bracket.
  EXPECT_EQ(host_.Call("stand", "Paper", {0}), Json::parse(R"([
              "ОТКРЫТИЕ СМЕНЫ 1", "^ООО «Ромашка»", "^Магазин у дома, ул. Садовая, 5", "^ИНН 7701234567", "∞-",
              "Чек № 58>25.03.26 18:05", "Кассир: Кассир Иванова", "Карта покупателя: Клуб друзей",
              "Молоко 3,2% 1 л", "1.000 x 160.20>=160.20", "  Скидка дня 10%>-17.80", "  НДС 10%",
              "160,2 x 1 = 160,2", "Сыр «Российский» 0,5 кг", "1.000 x 427.50>=427.50", "  Клуб друзей 5%>-22.50",
              "  Бонусы начислены: 45.00", "  НДС 20%", "427,5 x 1 = 427,5", "∞-", "ИТОГ>=587.00",
              "округление итога>-0.70", "НДС 10%>14.54", "НДС 20%>71.16", "Сертификат C-500-01 (500 рублей)>400.00",
              "  остаток 100.00", "Наличные>200.00", "Сертификат>400.00", "^Спасибо за покупку!", "~~~~",
              "ИТОГ 587", "СДАЧА 13", "^Скидка 10% на выпечку по средам", "^[QR: https://example.org/promo]", "~~~~"
            ])"));
}

TEST_F(ReceiptShow, ABankSlipIsPrintedAndForgotten) {
  host_.Set("kkm", "текстдлябанковскойкарты", "ОПЛАТА КАРТОЙ\n200.00\x01 ");
  Till("печататьбанковскийчекнаккм", {Object("kkm"), true});
  // Printing empties the field, so the same slip is not left there for another print.
  EXPECT_EQ(host_.Get("kkm", "текстдлябанковскойкарты"), "");
  // A hex escape takes in all the hex digits that follow it. The Cyrillic С ends \x01 here, but a
  // digit or a Latin letter from a to f in its place would become part of the escape.
  EXPECT_EQ(Till("печатьпростыхстрокнаккм", {Object("kkm"), "Слип 1\x01Слип 2", true})["value"], true);
}

}  // namespace
}  // namespace tillon
