// The payment of a check spread over three registers, by method name through the real tillhost on
// a shop of three registers: each register's rows pay its receipt, the main register keeps the
// change, and each pay type keeps the sum the cashier entered.
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/core/currency.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// Sums cross to the host as text with a point as the decimal separator, under the key "currency".
// Read parses the same shape, so the two have to change together.
Json Money(Currency sum) { return {{"currency", sum.ToString(u'.').toStdString()}}; }
// at() throws when the key is absent, so a reply of another shape fails the test instead of
// reading as zero.
Currency Read(const Json& value) {
  return Currency::Parse(QString::fromStdString(value.at("currency").get<std::string>()), u'.');
}

// Each test calls Check to enter the sums, then Spread to run the distribution, then Paid to read
// the rows back. The objects are reached by the names given in "as", which later requests repeat.
class ClosingShow : public testing::Test {
 protected:
  // The order matters: "data" has to be named before "list" is taken from it, and "form" before
  // "pays" and "sample".
  ClosingShow() : host_({u"--shop"_s, SourcePath(u"examples/closing_shop.json"_s)}) {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
    host_.Send({{"on", "1c"}, {"call", "МенеджерОбъектов"}, {"as", "objects"}});
    host_.Send({{"on", "objects"},
                {"call", "получитьобщийобъект"},
                {"args", {"Регистрация.Форма"}},
                {"as", "form"}});
    host_.Send({{"on", "data"}, {"get", "списокккм"}, {"as", "list"}});
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    host_.Send({{"on", "form"}, {"get", "образецоплатккм"}, {"as", "sample"}});
    // Indexes start at 0, so the names run from kkm0 to kkm2. The count of three is repeated in
    // Check and in the tests' loops.
    for (int i = 0; i < 3; ++i)
      host_.Send({{"on", "list"}, {"call", "Получить"}, {"args", {i}}, {"as", "kkm" + std::to_string(i)}});
    // pay0 receives the cash and pay1 the card in Check. The rows written for them are told apart
    // by ВидОплаты 1 and 2.
    for (int i = 0; i < 2; ++i)
      host_.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {i}}, {"as", "pay" + std::to_string(i)}});
  }

  // The registers' parts and the pay types entered; the register pay rows start empty.
  void Check(const std::vector<Currency>& parts, Currency cash, Currency card) {
    // `parts` is indexed without a check, so the caller has to pass at least three sums, zero
    // included.
    for (int i = 0; i < 3; ++i) {
      const std::string kkm = "kkm" + std::to_string(i);
      host_.Set(kkm, "сумма", Money(parts[i]));
      host_.Set(kkm, "суммаскидки", Money(Currency()));
      host_.Set(kkm, "суммапредоплаты", Money(Currency()));
      // A new table for every call: the random test runs Check forty times on one host, and rows
      // left from an earlier run would be added into Paid.
      host_.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", "rows" + std::to_string(i)}});
      // The register has to hold the very table named here, because Paid reads the rows through
      // that name and not through the register.
      host_.Set(kkm, "видыоплаты", Json{{"object", "rows" + std::to_string(i)}});
    }
    host_.Set("pay0", "сумма", Money(cash));
    host_.Set("pay1", "сумма", Money(card));
  }
  bool Spread(Currency due) {
    const Json answer = host_.Send(
        {{"on", "till"},
         {"call", "выполнитьраспределениесуммыклиентапоккм"},
         {"args", {{{"object", "pays"}}, {{"object", "list"}}, Money(due), Json{{"null", true}}, 0}}});
    // A call that failed is reported here, which keeps it distinct from a distribution that ran
    // and answered false.
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    // An answer without "value" falls back to null, which is not equal to true, so it counts as a
    // refusal.
    return answer.value("value", Json()) == true;
  }
  // The sum of register `i`'s rows of pay type `kind` (0: all).
  Currency Paid(int i, int kind = 0) {
    const std::string rows = "rows" + std::to_string(i);
    Currency sum;
    const int count = host_.Call(rows, "Количество");
    // The name "row" is taken over by the next row on each pass, so the pay type and the sum are
    // both read before the loop moves on.
    for (int r = 0; r < count; ++r) {
      host_.Send({{"on", rows}, {"call", "Получить"}, {"args", {r}}, {"as", "row"}});
      if (kind == 0 || host_.Get("row", "ВидОплаты") == kind) sum += Read(host_.Get("row", "Сумма"));
    }
    return sum;
  }

  TillHost host_;
};

TEST_F(ClosingShow, SeededRandomSplitsOfCashAndCardOverThreeRegisters) {
  // The fixed seed repeats the same draws on each run with the same standard library, so a failing
  // run number can be reproduced.
  std::mt19937 random(1228);
  // Both bounds are included and the generator is captured by reference, so each call moves the
  // sequence on. Adding or reordering a call changes all later sums.
  const auto kopecks = [&](int64_t most) {
    return Currency::FromKopecks(std::uniform_int_distribution<int64_t>(0, most)(random));
  };
  for (int run = 0; run < 40; ++run) {
    // The first part is at least 1.00, so the sum due is never zero, while the other two registers
    // may have nothing to pay.
    const std::vector<Currency> parts{kopecks(30000) + Currency(1), kopecks(30000), kopecks(30000)};
    const Currency due = parts[0] + parts[1] + parts[2];
    // The card never exceeds the sum due, so any change comes out of the cash alone.
    const Currency card = Currency::FromKopecks(
        std::uniform_int_distribution<int64_t>(0, due.ToKopecks(Rounding::kHalfEven))(random));
    const Currency change = kopecks(5000);
    // With 300.00 due, 100.40 on the card and 20.00 of change, the cash is 219.60 and both
    // payments together make 320.00.
    const Currency cash = due - card + change;
    SCOPED_TRACE(testing::Message() << "run " << run << ": card " << card.ToDouble() << ", cash "
                                    << cash.ToDouble());
    Check(parts, cash, card);
    ASSERT_TRUE(Spread(due));
    // Only the first register exceeds its part: a part of 100.00 with 20.00 of change must show
    // rows for 120.00.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Paid(i), parts[i] + (i == 0 ? change : Currency())) << "register " << i + 1;
    EXPECT_EQ(Paid(0, 1) + Paid(1, 1) + Paid(2, 1), cash);
    EXPECT_EQ(Paid(0, 2) + Paid(1, 2) + Paid(2, 2), card);
  }
}

// The mend's own example: card 100.40 and cash 199.60 over three registers of 100 each. Whole-unit
// shares leave 1.40 of the card, which stays on the card.
TEST_F(ClosingShow, TheCardsRemainderStaysOnTheCard) {
  // The payments add up to exactly 300.00, so there is no change. A third of 100.40 is 33.46 and a
  // fraction, and three whole shares of 33 make 99.
  Check({Currency(100), Currency(100), Currency(100)}, Currency::FromKopecks(19960),
        Currency::FromKopecks(10040));
  ASSERT_TRUE(Spread(Currency(300)));
  EXPECT_EQ(Paid(0, 2) + Paid(1, 2) + Paid(2, 2), Currency::FromKopecks(10040));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Paid(i), Currency(100));
}

TEST_F(ClosingShow, APaymentBelowTheSumDueIsRefused) {
  // 150 entered against 200 due.
  Check({Currency(100), Currency(100), Currency(0)}, Currency(150), Currency(0));
  EXPECT_FALSE(Spread(Currency(200)));
  // The refusal must also leave the first register without pay rows.
  EXPECT_EQ(host_.Call("rows0", "Количество"), 0);
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

// A cash sale closed by "закрытьчек" through tillhost on the register stand: the receipt, the
// register's total and the journal agree, and the cash less the change is the check's total.
TEST(ClosingSaleShow, ACashSaleIsClosedByItsMethodName) {
  TillHost host({u"--shop"_s, SourcePath(u"examples/closing_sale_shop.json"_s)});
  const Json null_argument = {{"null", true}};
  const auto till = [&](const std::string& method, const std::vector<Json>& args,
                        const std::string& as = {}) {
    Json request = {{"on", "till"}, {"call", method}, {"args", args}};
    if (!as.empty()) request["as"] = as;
    const Json answer = host.Send(request);
    EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
    return answer;
  };
  host.Attach("AddIn.Tallix", "till");
  host.Send({{"on", "1c"}, {"call", "МенеджерОбъектов"}, {"as", "objects"}});
  host.Send(
      {{"on", "objects"}, {"call", "получитьобщийобъект"}, {"args", {"Регистрация.Форма"}}, {"as", "form"}});
  // The service payments' table as the configuration keeps it: its columns, no service.
  host.Send({{"on", "form"}, {"get", "оплатыуслуг"}, {"as", "services"}});
  host.Call("services", "Очистить");
  // The answer is named "kkm" here, and the session, the fields set below and the printing all use
  // that name.
  till("fnkkm_init", {1, null_argument, null_argument}, "kkm");
  ASSERT_EQ(till("fnkkm_opensession", {Json{{"object", "kkm"}}, nullptr})["value"], true);
  host.Send({{"on", "form"}, {"get", "образецоплатккм"}, {"as", "sample"}});
  host.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", "rows"}});
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, Json>>{{"номерчека", 0},
                                                 {"штрихкодчека", ""},
                                                 {"чекзакрыт", false},
                                                 {"текстдлябанковскойкарты", ""},
                                                 {"текстсообщениядк", ""},
                                                 {"сумма", Money(Currency(189))},
                                                 {"суммаскидки", 0},
                                                 {"суммапредоплаты", 0},
                                                 {"суммаклиента", 0},
                                                 {"печпредстроки", 0},
                                                 {"видыоплаты", Json{{"object", "rows"}}}})
    host.Set("kkm", name, value);
  // Both structures get ЕстьОплата false and Подтверждение 0, so neither card brings a payment
  // into this sale.
  for (const std::string card : {"bonus", "external"}) {
    host.Send({{"on", "1c"},
               {"call", "NewObject"},
               {"args", {"Структура", "ЕстьОплата, Подтверждение", false, 0}},
               {"as", card}});
  }
  host.Set("kkm", "дисконтнобонуснаякарта", Json{{"object", "bonus"}});
  host.Set("kkm", "картавнешнегопроцессинга", Json{{"object", "external"}});
  host.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
  int number = 0;
  // The two sums make 189, the figure repeated in the register's "сумма" and the form's totals.
  // Changing a price means changing those, the change of 11 and the expected paper too.
  for (const auto& [text, sum] : {std::pair{"Хлеб", "100"}, {"Молоко", "89"}}) {
    const std::string line = "line" + std::to_string(++number);
    host.Send({{"on", "lines"}, {"call", "Добавить"}, {"as", line}});
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, Json>>{{"номерстроки", number},
                                                   {"тип", 0},
                                                   {"номерлуккм", 1},
                                                   {"секция", 1},
                                                   {"номерстрокиофд", -1},
                                                   {"суммапокупки", Json{{"currency", sum}}},
                                                   {"суммаскидки", 0},
                                                   {"доступендляскидок", true},
                                                   {"количествосостава", 1},
                                                   {"суммапорежимучека", 0}})
      host.Set(line, name, value);
    // "block" is named anew for each line and used by the print call right after it.
    till("конвертироватьвмассивдляпечати", {text}, "block");
    ASSERT_EQ(till("печататьпокупкунаккм", {Json{{"object", line}}, Json{{"object", "kkm"}}, false, "",
                                            null_argument, Json{{"object", "block"}}})["value"],
              true);
  }
  host.Set("form", "промежуточныйитог", Money(Currency(189)));
  host.Set("form", "суммабезскидки", Money(Currency(189)));
  host.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
  host.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {0}}, {"as", "cash"}});
  host.Set("cash", "Сумма", Money(Currency(200)));
  // 11 is 200 of cash less 189, and it is handed to the stand before the check is closed.
  host.Call("stand", "AnswerNext", {Money(Currency(11))});
  const Json closed = till("закрытьчек", {0, null_argument});
  // On failure the stand's messages are printed with the assertion.
  ASSERT_EQ(closed.value("value", Json()), true) << host.Get("stand", "Messages").dump();
  EXPECT_EQ(host.Get("kkm", "чекзакрыт"), true);
  const std::string paper = host.Call("stand", "Paper", {0}).dump();
  EXPECT_THAT(paper, testing::HasSubstr("ИТОГ 189"));
  EXPECT_THAT(paper, testing::HasSubstr("СДАЧА 11"));
  EXPECT_EQ(host.Finish(), 0);
}

}  // namespace
}  // namespace tillon
