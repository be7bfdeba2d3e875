// A return by the sold check's number through the real tillhost: a part returned, then the rest,
// and a third return refused; the stock, the journal and the register's returns follow.
#include "cashier/frame/tests/sale_road.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class ReturnRoad : public SaleRoad {
 protected:
  ReturnRoad() : SaleRoad(ShopFile(ShopWithASale(), u"sale_shop.json"_s)) {
    EXPECT_EQ(Till("fnkkm_cashincome", {Object("kkm1"), Money(Currency(1000)), false, false})["value"], true);
    host_.Send({{"on", "cash"}, {"get", "СтрокаКэш"}, {"as", "cash_kind"}});
  }
  // The return command with the sold check's number typed in the main input field.
  Json Return() {
    host_.Set("form", "главноеполеввода", "57");
    return Till("оформитьвозврат", {nullptr, kNull}).value("value", Json());
  }
  // Closes the return in cash: the register's pay row, as the sold check's cash row gives it back.
  Json CloseReturn(Currency sum) {
    // A closed check leaves no pay types; the configuration gives the next one its own.
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    if (host_.Call("pays", "Количество") == 0) {
      host_.Send({{"on", "pays"}, {"call", "Добавить"}, {"as", "cash"}});
      host_.Set("cash", "ВидОплаты", 1);
      host_.Set("cash", "СтрокаКэш", Object("cash_kind"));
      host_.Set("cash", "СпособОплаты", 0);
      host_.Set("cash", "Сумма_0", 0);
    }
    host_.Set("kkm1", "сумма", Money(sum));
    host_.Send({{"on", "kkm1"}, {"get", "видыоплаты"}, {"as", "back"}});
    host_.Call("back", "Очистить");
    host_.Send({{"on", "back"}, {"call", "Добавить"}, {"as", "back_cash"}});
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"ВидОплаты", 1},
                                                                               {"Сумма", Money(sum)},
                                                                               {"СтрокаВО", Object("cash")},
                                                                               {"ЕстьОплата", false},
                                                                               {"ЕстьОжиданиеОплаты", false},
                                                                               {"СпособОплаты", 0},
                                                                               {"Подтверждение", 0}})
      host_.Set("back_cash", name, value);
    const Json closed = Close(sum, Currency(), Currency(0));
    // The configuration opens the next check once one is closed.
    if (closed.value("value", Json()) == true) Till("открытьчек", {nullptr, kNull});
    return closed;
  }
};

// The sale returned in two parts, each return closed by "закрытьчек": the bread first, the milk
// cancelled out of it; then the milk. A third return finds nothing left.
TEST_F(ReturnRoad, SellReturnPartThenTheRestAndAThirdReturnIsRefused) {
  ASSERT_EQ(Return(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 2);
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {1}}, {"as", "milk"}});
  ASSERT_EQ(Till("сторнопозициивчеке", {Object("milk"), kNull, true})["value"], true) << Messages();
  ASSERT_EQ(CloseReturn(Currency::FromKopecks(16470)).value("value", Json()), true) << Messages();
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  // The loaves come back into stock once; the milk, cancelled out of the return, does not.
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "15.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "30.00"}}));

  ASSERT_EQ(Return(), true) << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 1) << "only the milk is left to return";
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "left"}});
  EXPECT_EQ(host_.Get("left", "кодтовара"), "00002");
  ASSERT_EQ(CloseReturn(Currency(89)).value("value", Json()), true) << Messages();
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "31.00"}}));

  EXPECT_EQ(Return(), false);
  EXPECT_THAT(Messages(), HasSubstr("Нет чеков для возврата: 57"));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00001"}), Json({{"currency", "15.00"}}));
  EXPECT_EQ(host_.Call("stand", "Stock", {"00002"}), Json({{"currency", "31.00"}}));
  // The drawer paid out each return once: 1000 taken in, 164.70 and 89.00 given back.
  EXPECT_EQ(Till("fnkkm_getcashindrawer", {Object("kkm1")})["value"], Json({{"currency", "746.30"}}));
  EXPECT_EQ(host_.Call("lines", "Количество"), 0);
  const std::string paper = Paper();
  EXPECT_THAT(paper, HasSubstr("ИТОГ 164,7"));
  EXPECT_THAT(paper, HasSubstr("ИТОГ 89"));
  // Each return links to the sale and writes what went back and what it paid out, once: the bread
  // (the milk loaded and cancelled out of it), then the milk.
  EXPECT_THAT(Journal(), ElementsAre("11 54.90 3.00 164.70", "11 89.00 1.00 89.00", "54 0.00 1.00 0.00",
                                     "55 0.00 0.00 253.70", "80 253.70 4 57", "11 54.90 -3.00 -164.70",
                                     "11 89.00 -1.00 -89.00", "12 89.00 1.00 89.00", "40 0.00 1 -164.70",
                                     "55 null null -164.70", "80 253.70 4 57", "11 89.00 -1.00 -89.00",
                                     "40 0.00 1 -89.00", "55 null null -89.00"));
}

}  // namespace
}  // namespace tillon
