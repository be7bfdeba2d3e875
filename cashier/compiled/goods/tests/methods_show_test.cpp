// Goods registration by method name on the built module, through tillhost on the example shop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_form.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"

namespace tillon {
namespace {

using namespace Qt::StringLiterals;
using Json = TillHost::Json;
using testing::HasSubstr;

// Builds the shop each test starts on: the example is parsed, changed in memory and written under
// the test's own path, so the shared example stays as it is for other tests. The returned path is
// what the fixture hands to Start.
QString ShopFile() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  // One register that owns section 1; the section sale below ends up on a line named after that
  // section.
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  // Lines are printed at closing, and milk is limited to three a check.
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  shop["settings"]["ПроверятьОграничениеМаксимальногоКоличестваТовараВЧеке"] = true;
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

// GoogleTest constructs the fixture anew for each test, so lines, messages and queued answers
// start from a freshly loaded shop. The constructor also stores the data module under the name
// "data", which later messages use as their "on" target.
class GoodsMethods : public TillForm {
 protected:
  GoodsMethods() {
    Start(ShopFile());
    host_->Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  }
};

// Null travels as a tagged object, distinct from the plain JSON null that other arguments pass as
// nullptr.
const Json kContext = {{"null", true}};

// The amount stays text, so comparing with it is exact down to the trailing zeros: "2.00" does not
// equal "2".
Json Money(const char* amount) { return {{"currency", amount}}; }

// The method name is given in upper, mixed and lower case, and all three spellings must reach the
// same method.
TEST_F(GoodsMethods, SellByCodeSectionAndRepeatThenEditTheLine) {
  EXPECT_EQ(Till("ДОБАВИТЬПОЗИЦИЮПОКОДУАРТИКУЛУ", {"00002", "Код", "", -1, kContext, 0, ""}), true);
  EXPECT_EQ(Till("ДобавитьПозициюПоКодуАртикулу", {"00002", "Код", "", -1, kContext, 0, ""}), true);
  // The quantity has to be on the form before the section sale, which takes it from there: 2 at
  // 25.50.
  host_->Set("form", "количество", 2);
  EXPECT_EQ(Till("добавитьпозициювсекцию", {{{"currency", "25.50"}}, kContext}), true);
  host_->Send({{"on", "lines"}, {"call", "Получить"}, {"args", {1}}, {"as", "section-line"}});
  // Repeating the section line raises its quantity from 2 to 4 instead of adding a third line.
  EXPECT_EQ(Till("добавитьпозициюповтором", {{{"object", "section-line"}}, kContext}), true);
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0, "количествосостава"), Money("2.00"));
  EXPECT_EQ(Line(1, "наименование"), "Секция №1");
  EXPECT_EQ(Line(1, "количествосостава"), Money("4.00"));
  // 2 x 89.00 for the milk plus 4 x 25.50 for the section gives 178.00 + 102.00.
  EXPECT_EQ(Form("промежуточныйитог"), Money("280.00"));

  host_->Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "milk"}});
  // The edit sets the quantity to 3 rather than adding 3, hence 3 x 89.00 = 267.00. It also brings
  // the milk exactly to its limit.
  EXPECT_EQ(Till("редактироватьпокупку", {{{"object", "milk"}}, 3, nullptr, nullptr, kContext}), true);
  EXPECT_EQ(Line(0, "суммапокупки"), Money("267.00"));
  // The fourth bottle of milk passes the limit of three a check.
  EXPECT_EQ(Till("добавитьпозициюпокодуартикулу", {"00002", "Код", "", -1, kContext, 0, ""}), false);
  EXPECT_THAT(host_->Get("stand", "Messages").dump(), HasSubstr("Превышен лимит"));
  EXPECT_EQ(Line(0, "количествосостава"), Money("3.00"));

  // Five successful calls leave two temporary transactions, one for each line, and the refused
  // sale adds none.
  EXPECT_EQ(host_->Send({{"on", "data"}, {"call", "получитьвремтранзакциичека"}, {"as", "rows"}})["ok"],
            true);
  EXPECT_EQ(host_->Call("rows", "Количество"), 2);
}

TEST_F(GoodsMethods, SellByUnitAndWeightBarcodes) {
  EXPECT_EQ(Till("добавитьпозициюпоштрихкоду", {"4600000000116", -1, kContext, true, true, 0}), true);
  // Read as 22, goods 00003, weight 00500 in grams and a last digit, which makes 0.50 on the line.
  EXPECT_EQ(Till("добавитьпозициюпоштрихкоду", {"2200003005000", -1, kContext, true, true, 0}), true);
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0, "наименование"), "Хлеб «Бородинский», упаковка 6 шт");
  // One scan of the pack counts as its six pieces.
  EXPECT_EQ(Line(0, "количествосостава_коэф"), Money("6.00"));
  EXPECT_EQ(Line(1, "наименование"), "Сыр «Российский» весовой");
  EXPECT_EQ(Line(1, "количествосостава"), Money("0.50"));
  EXPECT_EQ(Form("промежуточныйитог"), Money("700.00"));
  EXPECT_EQ(Till("добавитьпозициюпоштрихкоду", {"4600000000999", -1, kContext, true, false, 0}), false);
  EXPECT_THAT(host_->Get("stand", "Messages").dump(),
              HasSubstr("Товар со штрихкодом 4600000000999 не найден"));
}

TEST_F(GoodsMethods, OneBarcodeIsGoodsCertificateOrDiscountCardAsTheCashierPicks) {
  // The answer is queued before the scan because the choice is asked for while the method runs.
  const auto scan = [&](int choice) {
    host_->Call("stand", "AnswerNext", {choice});
    return Till("добавитьпозициюпоштрихкоду", {"2400000000013", -1, kContext, true, true, 0});
  };
  EXPECT_EQ(scan(0), true);
  EXPECT_EQ(scan(1), true);
  // Picking the card returns false although it succeeds: the card goes to the form and no line is
  // added, so the count stays at two.
  EXPECT_EQ(scan(2), false);
  ASSERT_EQ(LineCount(), 2);
  EXPECT_EQ(Line(0, "наименование"), "Конфеты «Мишка»");
  EXPECT_EQ(Line(1, "наименование"), "Подарочный сертификат 1000");
  host_->Send({{"on", "form"}, {"get", "сертификатыпроданные"}, {"as", "sold"}});
  EXPECT_EQ(host_->Call("sold", "Количество"), 1);
  host_->Send({{"on", "form"}, {"get", "дисконтнаякарта"}, {"as", "card"}});
  EXPECT_EQ(host_->Get("card", "наименование"), "Карта постоянного покупателя");
  EXPECT_EQ(Form("промежуточныйитог"), Money("1350.00"));
}

TEST_F(GoodsMethods, WeightBarcodesAndCheckDigits) {
  // The digits in even places weigh three: 4 + 3 x (6 + 1) = 25, and 5 more reaches the next ten.
  EXPECT_EQ(Till("получитьштрихкодсконтрольнойсуммой", {"460000000001"}), "4600000000015");
  host_->Send(
      {{"on", "till"}, {"call", "получитьтоварпоштрихкоду"}, {"args", {"2200003012345"}}, {"as", "parsed"}});
  // 22 00003 01234 5 splits into code 3 and 1234 grams, so the quantity keeps three decimals.
  EXPECT_EQ(host_->Get("parsed", "Код"), 3);
  EXPECT_EQ(host_->Get("parsed", "Количество"), Money("1.234"));
  // The same twelve digits as above, but ending in 7 where the check digit is 5; no goods come
  // back.
  EXPECT_EQ(Till("получитьтоварпоштрихкоду", {"4600000000017"}), nullptr);
}

TEST_F(GoodsMethods, LongMarkingCodesParseOnTheShopsIdentifiers) {
  // Kept apart from the text after it, since a hex escape takes every hex digit that follows and
  // would swallow "93ab".
  const std::string gs = "\x1d";
  // Three elements: 01 with the 14 digits 04600000000015, 21 with 5abc, and 93 with ab. The serial
  // has no fixed length, so the separator is what ends it before 93.
  const std::string code = "0104600000000015215abc" + gs + "93ab";
  host_->Send({{"on", "till"}, {"call", "разобратьштрихкодgs1"}, {"args", {code}}, {"as", "parsed"}});
  EXPECT_EQ(host_->Call("parsed", "Количество"), 3);
  host_->Send({{"on", "parsed"}, {"call", "Найти"}, {"args", {"21", "ai"}}, {"as", "serial"}});
  EXPECT_EQ(host_->Get("serial", "value"), "5abc");
  EXPECT_EQ(Till("определитьтипштрихкода", {code, nullptr}), "GS1.M");
  EXPECT_EQ(Till("определитьтипштрихкода", {"RU-430302-AAA1234567", nullptr}), "MI");
  EXPECT_EQ(Till("определитьтипштрихкода", {"4600000000015", nullptr}), "EAN13");
}

TEST_F(GoodsMethods, ABoxWithoutTheMarkControlModuleIsNotKnown) {
  host_->Send({{"on", "till"},
               {"call", "получитьинформациюпоштрихкодукоробки"},
               {"args", {"012345678901234567"}},
               {"as", "box"}});
  // The refusal shows only in this flag; the error code stays 0, so a caller testing the code
  // alone would take it for success.
  EXPECT_EQ(host_->Get("box", "Выполнено"), false);
  EXPECT_EQ(host_->Get("box", "КодОшибки"), 0);
}

}  // namespace
}  // namespace tillon
