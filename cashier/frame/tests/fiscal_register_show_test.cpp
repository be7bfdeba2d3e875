// A shift on the example shop's registers, by method name through the real tillhost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// 1C's Null as an argument; the plain nullptr in the argument lists below is a different JSON
// value.
const Json kNullArgument = {{"null", true}};
Json Object(const std::string& name) { return {{"object", name}}; }
// The sum travels as text, so comparisons see its decimals too: "50.00" is not equal to "50".
Json Money(const std::string& sum) { return {{"currency", sum}}; }

// Drives the component through one host per test, so shifts and totals do not carry over from test
// to test. Objects made in 1C stay on the host's side under the name given in "as", and later
// commands refer to them by that name. Using a name again points it at the newer object.
class FiscalRegisterShow : public testing::Test {
 protected:
  FiscalRegisterShow() {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  }

  // Gives the whole answer: "value" is the method's result, and "args" the arguments as they stand
  // after the call, which is how output parameters are read.
  Json Till(const std::string& method, const std::vector<Json>& args) {
    return host_.Expect("till", method, args);
  }
  // `row` is the register's number in the workplace and also the key that Figure takes; `as` is
  // the name to pass to Object afterwards.
  void Init(int row, const std::string& as) {
    host_.Send(
        {{"on", "till"}, {"call", "fnkkm_init"}, {"args", {row, kNullArgument, kNullArgument}}, {"as", as}});
  }
  // A payments table of (kind, sum) rows, made in 1C.
  Json Payments(const std::vector<std::pair<int, std::string>>& rows) {
    host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"ТаблицаЗначений"}}, {"as", "pay"}});
    host_.Send({{"on", "pay"}, {"get", "Колонки"}, {"as", "columns"}});
    host_.Call("columns", "Добавить", {"ВидОплатыВККМ"});
    host_.Call("columns", "Добавить", {"Сумма"});
    for (const auto& [kind, sum] : rows) {
      host_.Send({{"on", "pay"}, {"call", "Добавить"}, {"as", "row"}});
      host_.Set("row", "ВидОплатыВККМ", kind);
      host_.Set("row", "Сумма", Money(sum));
    }
    // The reference is to the name "pay", so a second call makes earlier results mean the new
    // table; use each before making the next.
    return Object("pay");
  }
  // One line of `amount` for `quantity`: without registration data the amount goes as the price.
  bool Sell(const std::string& kkm, const std::string& amount, const std::string& quantity,
            const Json& payments, const std::string& sum) {
    const Json register_object = Object(kkm);
    // The steps must run in this order, and && stops at the first that does not give true, leaving
    // the check in the state it had reached.
    return Till("fnkkm_beginprint", {register_object, true, 0})["value"] == true &&
           Till("fnkkm_opencheck", {register_object})["value"] == true &&
           Till("fnkkm_registersale",
                {register_object, "Хлеб", Money(amount), Money(quantity), 1, nullptr, 0})["value"] == true &&
           Till("fnkkm_closecheck", {register_object,
                                     Money(sum),
                                     payments,
                                     false,
                                     {{"date", "2026-01-05T10:00:00"}},
                                     0})["value"] == true;
  }
  // A figure of the data module's accumulated figures of a register.
  Json Figure(int key, const std::string& part, const std::string& name) {
    host_.Send({{"on", "data"},
                {"call", "получитьструктурунакопительныхпараметровккм"},
                {"args", {key}},
                {"as", "figures"}});
    host_.Send({{"on", "figures"}, {"get", part}, {"as", "part"}});
    // "Свойство" returns whether the name exists and puts the value into its second parameter, so
    // the figure is read from args[1] and not from "value".
    return host_.Send({{"on", "part"}, {"call", "Свойство"}, {"args", {name, nullptr}}})["args"][1];
  }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }

  TillHost host_;
};

TEST_F(FiscalRegisterShow, AShiftWithASaleChangePayoutAndReports) {
  Init(1, "kkm");
  const Json kkm = Object("kkm");
  EXPECT_EQ(Till("fnkkm_isinited", {kkm})["value"], true);
  EXPECT_EQ(Till("fnkkm_getsno", {1, {{"date", "2026-01-05T10:00:00"}}})["value"], 1);
  ASSERT_EQ(Till("fnkkm_opensession", {kkm, nullptr})["value"], true);
  EXPECT_EQ(Till("fnkkm_getparam", {kkm, "БезНДС"})["value"], 1) << "the due plan switched VAT off";

  // 200.00 is handed over for 109.80, so 90.20 goes back as change and the drawer must hold
  // 109.80, not 200.00.
  ASSERT_TRUE(Sell("kkm", "109.80", "2", Payments({{1, "200.00"}}), "109.80"));
  EXPECT_EQ(Till("fnkkm_getcashindrawer", {kkm, false})["value"], Money("109.80"));
  EXPECT_EQ(Figure(1, "продажа", "Количество"), 1);
  // A negative income is a payout, and the figures keep it under "выплата" as a positive sum.
  EXPECT_EQ(Till("fnkkm_cashincome", {kkm, Money("-50"), false, false})["value"], true);
  EXPECT_EQ(Figure(1, "выплата", "Сумма"), Money("50.00"));

  // The last two arguments go in as zeros and come back filled. The payout lowers the drawer,
  // 109.80 - 50.00 = 59.80, but not the sales.
  const Json x = Till("fnkkm_xreport", {kkm, false, nullptr, 0, 0, Money("0"), Money("0")});
  EXPECT_EQ(x["value"], true);
  EXPECT_EQ(x["args"][5], Money("109.80")) << "the shift's sales";
  EXPECT_EQ(x["args"][6], Money("59.80")) << "the drawer";
  // Unlike the X report before it, this one ends the shift: the sale count returns to 0 and the
  // register reports its session closed.
  const Json z = Till("fnkkm_zreport", {kkm, false, nullptr, 0, 0, Money("0"), Money("0")});
  EXPECT_EQ(z["value"], true);
  EXPECT_EQ(z["args"][4], 2) << "the next shift's number";
  EXPECT_EQ(Figure(1, "продажа", "Количество"), 0);
  EXPECT_EQ(Till("fnkkm_sessionisclosed", {kkm})["value"], true);

  ASSERT_EQ(Till("fnkkm_opensession", {kkm, nullptr})["value"], true)
      << "the plan, once applied, asks nothing";
  EXPECT_THAT(Messages(), testing::Not(testing::HasSubstr("Вопрос")));
}

// The handlers that convert a parameter for their procedure alone leave 1C's variable as it was.
TEST_F(FiscalRegisterShow, GetSnoAndStornoGiveBackWhat1CGave) {
  Init(1, "kkm");
  const Json kkm = Object("kkm");
  const Json date = {{"date", "2026-01-05T10:00:00"}};
  const Json sno = Till("fnkkm_getsno", {"1", date});
  EXPECT_EQ(sno["value"], 1);
  // The comparison is strict about type: had the number 1 been written back in place of the text
  // "1", the arrays would differ.
  EXPECT_EQ(sno["args"], Json::array({"1", date})) << sno.dump();

  ASSERT_EQ(Till("fnkkm_opensession", {kkm, nullptr})["value"], true);
  ASSERT_EQ(Till("fnkkm_beginprint", {kkm, true, 0})["value"], true);
  ASSERT_EQ(Till("fnkkm_opencheck", {kkm})["value"], true);
  // A line has to be registered in an open check before the storno below can take it back; the
  // storno repeats its 10.5 and 2.5.
  ASSERT_EQ(Till("fnkkm_registersale", {kkm, "Хлеб", Money("10.5"), Money("2.5"), 1, nullptr, 0})["value"],
            true);
  // Price and quantity go as plain numbers and the section as text, not in the types used for the
  // sale, so a conversion leaking into 1C's variables would show in "args".
  const Json storno = Till("fnkkm_storno", {kkm, "Хлеб", 10.5, 2.5, "1", nullptr, false});
  EXPECT_EQ(storno["value"], true);
  EXPECT_EQ(storno["args"], Json::array({kkm, "Хлеб", 10.5, 2.5, "1", nullptr, false})) << storno.dump();
  EXPECT_EQ(Till("fnkkm_cancelcheck", {kkm})["value"], true);
}

TEST_F(FiscalRegisterShow, ANonFiscalRegisterPrintsThroughTheFiscalOneAndKeepsItsOwnTotals) {
  Init(1, "kkm");
  Init(2, "receipt");
  // A shift is opened on the fiscal register alone; the sale on "receipt" goes through without one
  // of its own.
  ASSERT_EQ(Till("fnkkm_opensession", {Object("kkm"), nullptr})["value"], true);
  // The two payments make 160 for a sum of 150, so the check closes with 10 over.
  ASSERT_TRUE(Sell("receipt", "150", "5", Payments({{1, "100"}, {2, "60"}}), "150"));
  EXPECT_EQ(Figure(2, "продажа", "Количество"), 1);
  EXPECT_EQ(Figure(1, "продажа", "Количество"), 0) << "the printer printed a document that is not fiscal";
  EXPECT_EQ(Till("fnkkm_getcashindrawer", {Object("kkm"), false})["value"], Money("0.00"));
}

TEST_F(FiscalRegisterShow, AProcessingThatRaisesGivesItsMessageAndNoException) {
  // Sent directly because Init discards the answer, and here the answer is what is tested.
  const Json answer =
      host_.Send({{"on", "till"}, {"call", "fnkkm_init"}, {"args", {3, kNullArgument, kNullArgument}}});
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  // The call itself succeeds, so 1C sees the failure as an empty result in place of a register
  // object and as the message below.
  EXPECT_EQ(answer["value"], nullptr);
  EXPECT_THAT(Messages(), testing::HasSubstr("Не удалось инициализировать ККМ Broken.epf: Нет связи с ККМ"));
}

}  // namespace
}  // namespace tillon
