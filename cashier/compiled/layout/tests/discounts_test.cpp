// Discount, markup, gift and bonus texts and the spreading of an amount over fiscal-data rows,
// on the stand's check.
#include <random>

#include <gmock/gmock.h>

#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tests/check_fixture.h"

namespace tillon::cashier {
namespace {

// The cached codes are the ones the transactions below refer to: fixed discount 3, and scheme 7
// with discounts 1 and 2. The form's card code ends in a space, while the entries name it without
// one, and the two still match.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {
    "работаснесколькимиккм": false,
    "получитьглобальныйкэшскидок": {
      "фиксскидки": {"table": [{"Код": 3, "текстдлячека": "Фиксированная"}]},
      "автскидки": {"table": [{"Код": 7, "скидки": {"table": [
        {"Код": 1, "текстдлячека": "Скидка дня", "коддопцены": 0},
        {"Код": 2, "текстдлячека": "Подарок к чаю", "коддопцены": 5}]}}]}
    },
    "дисконтныекарты": {"CARD2": {"текстдлячека": "Карта 2"}}
  },
  "registers": [
    {"номер": 1, "секции": [1, 2], "видыоплаты": null, "составчекаофд": null, "сумма": 0, "суммаскидки": 0},
    {"номер": 2, "секции": [3], "видыоплаты": null, "составчекаофд": null, "сумма": 0, "суммаскидки": 0}
  ],
  "form": {"типчека_продажа": true, "текущийрежимчека": 0, "ид_окна": 1, "подаркитоварныхскидок": [],
           "типзакрываемогочека": 0, "дисконтнаякарта": {"код": "CARD1 ", "текстдлячека": "Карта клиента"}}
})";

// Each block is filled in once per entry and the results are joined, with ¶ closing every entry.
// The blocks print their flags and codes as plain values, so an expected string shows every field
// at once.
const QString kModel =
    u"<discountonbuy><ЗнакСкидки><СуммаСкидки><ВидСкидки> <ТекстДляЧека> <ЗначениеСкидки> <ТипСкидки> "
    u"<ЭтоДопЦена>¶</discountonbuy>"
    u"<discountoncheck><ЗнакСкидки><СуммаСкидки> <ТекстДляЧека> <ЭтоОкруглениеИтогаЧека> <ЭтоПодарок>¶"
    u"</discountoncheck>"
    u"<bonusonbuy>Бонус <СуммаБонуса> <ТекстДляЧека>/<ТекстДляЧекаИзСкидки> <ЭтоВозврат> <ЭтоРежимПокупки>¶"
    u"</bonusonbuy><buttom_block>x</buttom_block>"
    u"<bonuses><НазваниеВидаОплаты>=<СуммаВидаОплаты> <УчитыватьКакСкидку> <RRN>|<НомерЗаказаСберПлатиQR>¶"
    u"</bonuses>"_s;

// Tests record transactions for a register and compare the text and the total that the procedures
// make of them.
class Discounts : public CheckFixture {
 protected:
  Discounts() : CheckFixture(kShop) {}
  Value Line(int32_t number) const { return Structure(u"номерстроки,количествосостава", {number, 1}); }
};

TEST_F(Discounts, LineEntriesGiveSignKindTextAndTotal) {
  // Entries come in pairs: 15, 16 or 17 carries the amount, and the 70 after it tells which
  // discount it was. For a fixed one the price holds the code 3; for an automatic one the goods
  // hold scheme 7 and the price discount 1.
  Transaction(101, 16, 1, u"00001"_s, 0, 0, 10, 1);   // a markup by amount
  Transaction(102, 70, 1, u"00001"_s, 3, 10, 0, 1);   // ... a fixed one
  Transaction(103, 17, 1, u"00001"_s, 0, 0, 5.5, 1);  // a discount by percent
  Transaction(104, 70, 2, 7, 1, 5, 0, 1);             // ... an automatic one
  Transaction(105, 15, 1, u"00001"_s, 0, 0, 0, 1);    // a card discount of nothing
  Transaction(106, 70, 3, u"CARD1"_s, 0, 0, 0, 1);
  Transaction(107, 15, 1, u"00001"_s, 0, 0, 2, 1);  // a bonus
  Transaction(108, 70, 4, u"CARD1"_s, 0, 30, 0, 1);
  Transaction(109, 15, 1, u"00001"_s, 0, 0, 1, 2);  // another register's
  Currency total;
  EXPECT_EQ(getdiscountonbuy_стр(Kkm(1), Line(1), total, kModel, Form()),
            u"+10.00 Фиксированная 10 1 Ложь¶-5.50% Скидка дня 5 2 Ложь¶");
  // A markup counts against the discounts: -10 + 5.5 + 0 + 2 = -2.5. The 2 of the bonus entry is
  // in the total although the discount text does not show it, and the card discount of 0 gives no
  // text.
  EXPECT_EQ(total, Currency::Parse(u"-2.5", u'.'));
  EXPECT_EQ(getbonusonbuy_стр(Kkm(1), Line(1), kModel, Form()),
            u"Бонус 30.00 Карта клиента/Скидка дня Ложь Ложь¶");
  // The bonus total of every line takes its bonuses too.
  EXPECT_EQ(getbonusonbuyall_стр(Kkm(1), kModel, Form()), u"30.00");
  // Register 2 has a single amount with no describing entry, so the text and the codes come out
  // empty or 0.
  EXPECT_EQ(getdiscountonbuy_стр(Kkm(2), Line(1), total, kModel, Form()), u"-1.00  0 0 Ложь¶");
  EXPECT_EQ(total, Currency(1));
}

TEST_F(Discounts, NothingToReadGivesNothing) {
  // Starts at 5 to show that the call resets the total instead of adding to it.
  Currency total = Currency(5);
  EXPECT_EQ(getdiscountonbuy_стр(Kkm(1), Line(1), total, kModel, Form()), u"");
  EXPECT_EQ(total, Currency(0));
  EXPECT_EQ(getbonusonbuyall_стр(Kkm(1), kModel, Form()), u"");
  // A description with no discount before it is passed over; a template without the block still
  // gives the total.
  Transaction(101, 70, 1, u"00001"_s, 3, 10, 0, 1);
  Transaction(102, 15, 1, u"00001"_s, 0, 0, 4, 1);
  EXPECT_EQ(getdiscountonbuy_стр(Kkm(1), Line(1), total, u"<check>x</check>"_s, Form()), u"");
  EXPECT_EQ(total, Currency(4));
}

TEST_F(Discounts, CheckEntriesFillTheDiscountTableAndShowGifts) {
  Transaction(1, 35, 0, u"00002"_s, 0, 0, 4, 1);  // an automatic discount by amount on goods 2
  Transaction(2, 71, 2, 7, 1, 4, 0, 1);
  Transaction(3, 35, 0, 0, 2, 0, 0.3, 1);  // the rounding of the total
  Transaction(4, 71, 0, 0, 0, 0, 0, 1);
  // The gift is named by scheme 7 and discount 2 and takes its text from the cache. It adds a line
  // of 0.00 and leaves the total at 4 + 0.3.
  SetForm(u"подаркитоварныхскидок", Array({Structure(u"кодсхемы,кодскидки", {7, 2})}));
  // The table arrives with a column of its own, which is replaced: afterwards it has just the
  // goods code and the discount sum.
  const Value table = Table(u"Лишняя");
  Currency total;
  EXPECT_EQ(_getdiscount_стр(Kkm(1), u"discountoncheck"_s, 0, total, 1, kModel, Form(), table, 0, {}),
            u"-4.00 Скидка дня Ложь Ложь¶-0.30  Истина Ложь¶0.00 Подарок к чаю Ложь Истина¶");
  EXPECT_EQ(total, Currency::Parse(u"4.3", u'.'));
  // The rounding belongs to no goods, so it gets no row; the discount on goods 2 does.
  ASSERT_EQ(GenToInteger(table.Call(u"Количество")), 1);
  EXPECT_EQ(GenToInteger(table.Get(u"Колонки").Call(u"Количество")), 2);
  const Value row = table.Call(u"Получить", 0);
  EXPECT_EQ(GenToInteger(row.Get(u"КодТовара")), 2);
  EXPECT_EQ(GenToFloat(row.Get(u"СуммаСкидки")), Currency(4));
}

TEST_F(Discounts, PaymentsOutsideTheRegister) {
  // All three kinds have register number 0, which puts them outside the register. Баллы is the one
  // that counts as a discount.
  const Value kinds = Table(
      u"номероплатывккм,учитыватькакскидку,текстдлячека,наименование,видоплаты,"
      u"названиеплатежнойсистемывеб",
      {{0, false, u"", u"Сертификат", 5, u""},
       {0, false, u"", u"Бонусы", 6, u"SberPayQR"},
       {0, true, u"", u"Баллы", 7, u""}});
  const auto pay = [&](int kind, const Value& sum) {
    return Structure(
        u"сумма,cardtype,cardnumber,rrn,authcode,строкаво",
        {sum, u"", u"", u" 42 "_s, u"", Structure(u"строкакэш", {kinds.Call(u"Получить", kind)})});
  };
  const Register kkm = Kkm(1);
  // The last payment is 0 and leaves no text. The rrn is trimmed in its own field, and the order
  // number appears, untrimmed, for SberPayQR alone.
  kkm.value().Set(u"видыоплаты", Array({pay(0, 300), pay(1, 200), pay(2, 50), pay(0, 0)}));
  kkm.value().Set(u"сумма", 400);
  Currency paid;
  EXPECT_EQ(getdiscountpay_стр(kkm, paid, kModel, Form()),
            u"Сертификат=300.00 Ложь 42|¶Бонусы=200.00 Ложь 42| 42 ¶Баллы=50.00 Истина 42|¶");
  // Without Баллы the payments make 300 + 200 = 500, but the check's sum holds the result at 400.
  // Once суммаскидки is 400 as well, the full 500 comes back.
  EXPECT_EQ(paid, Currency(400));
  kkm.value().Set(u"суммаскидки", 400);
  getdiscountpay_стр(kkm, paid, kModel, Form());
  EXPECT_EQ(paid, Currency(500));
}

// The rows of one line on the register, and the share of `amount` of each.
std::vector<Currency> Shares(const Register& kkm, Currency amount) {
  std::vector<Currency> shares;
  for (const Value row : kkm.value().Get(u"составчекаофд"))
    shares.push_back(распределитьсуммунарегистрацию(amount, kkm, row));
  return shares;
}

TEST_F(Discounts, AnAmountIsSpreadOverTheRowsOfItsLine) {
  const Register kkm = Kkm(1);
  kkm.value().Set(u"составчекаофд",
                  Table(u"номерстроки,цена,количество", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 5, 1}}));
  EXPECT_THAT(Shares(kkm, Currency(10)),
              testing::ElementsAre(Currency::Parse(u"3.34", u'.'), Currency::Parse(u"3.33", u'.'),
                                   Currency::Parse(u"3.33", u'.'), Currency(10)));
  // Rows worth nothing: all of it on the first.
  kkm.value().Set(u"составчекаофд", Table(u"номерстроки,цена,количество", {{1, 0, 1}, {1, 0, 2}}));
  EXPECT_THAT(Shares(kkm, Currency(7)), testing::ElementsAre(Currency(7), Currency(0)));
}

TEST_F(Discounts, ARowOfTheFiscalDataGetsItsShareOfTheLinesDiscount) {
  const Register kkm = Kkm(1);
  kkm.value().Set(u"составчекаофд", Table(u"номерстроки,цена,количество", {{1, 1, 1}, {1, 1, 3}}));
  // The rows are worth 1 and 3, so the discount of 10 splits into 2.50 and 7.50.
  Transaction(101, 15, 1, u"00001"_s, 0, 0, 10, 1);
  Transaction(102, 70, 1, u"00001"_s, 3, 10, 0, 1);
  const Value line = Structure(u"номерстроки,количествосостава", {1, 4});
  std::vector<std::u16string> texts;
  Currency total;
  for (const Value row : kkm.value().Get(u"составчекаофд")) {
    texts.push_back(getdiscountonbuyofd_стр(kkm, line, row, total, kModel, Form()).toStdU16String());
    // The total is the share of the current row, not a running sum. The text was added just
    // before, so size 1 means the first row.
    EXPECT_EQ(total, Currency::Parse(texts.size() == 1 ? u"2.5" : u"7.5", u'.'));
  }
  EXPECT_THAT(texts,
              testing::ElementsAre(u"-2.50 Фиксированная 10 1 Ложь¶", u"-7.50 Фиксированная 10 1 Ложь¶"));
}

TEST_F(Discounts, SharesAddUpToTheDiscountOverSeededChecks) {
  // A fixed seed gives the same 200 checks on every run, so a failure can be repeated from its
  // check number.
  std::mt19937 random(20261228);
  const Register kkm = Kkm(1);
  for (int check = 0; check < 200; ++check) {
    const int rows = 1 + static_cast<int>(random() % 5);
    const Value table = Table(u"номерстроки,цена,количество");
    for (int i = 0; i < rows; ++i) {
      const Value row = table.Call(u"Добавить");
      row.Set(u"номерстроки", 1);
      // Prices run from 0.01 to 999.99 and quantities from 0.001 to 5.000. Neither can be 0, so a
      // row always has a weight before rounding.
      row.Set(u"цена", Currency::FromKopecks(1 + random() % 99999));
      row.Set(u"количество", Currency::FromScaled(1 + random() % 5000, 3));
    }
    kkm.value().Set(u"составчекаофд", table);
    // The amount may be 0, and it may be smaller than the number of rows in kopecks, so that some
    // rows get nothing.
    const Currency amount = Currency::FromKopecks(random() % 100000);
    Currency sum;
    for (const Currency share : Shares(kkm, amount)) sum += share;
    // The comparison is exact: rounding the shares may neither lose nor add a kopeck.
    EXPECT_EQ(sum, amount) << "check " << check;
  }
}

}  // namespace
}  // namespace tillon::cashier
