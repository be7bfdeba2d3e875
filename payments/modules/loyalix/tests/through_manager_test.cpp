// The module as the cashier configuration meets it: through the payment manager in tillhost, against
// the loyalty processing stand.
#include <nlohmann/json.hpp>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// The amounts, at 5%: the sale of 4000 adds 200, the return takes 200 back, and the bonus payment
// takes 1000 and adds 150 for the 3000 in cash. The card ends at 9150.
TEST(LoyalixThroughTillhost, ABalanceASaleAReturnAndABonusPayment) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/Loyalix.so"_s, ReadFile(BuildPath(u"lib/Loyalix.so"_s)));
  ReplaceFile(till + u"/velqterm.ini"_s, "[Terminal]\r\n");
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Бонусы\r\nDll=%1/Loyalix.so\r\n"_s.arg(till)));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  MakeFolders(StateFolder() + u"/stands"_s);
  ReplaceFile(StateFolder() + u"/stands/loyalty.json"_s, R"({"cards": {"7700000000000017": 10000}})");

  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  // The answer is the name that the module gives in GetInfo, not the name set in Tendora.ini.
  EXPECT_EQ(host.Call("pos", "GetPayType", {1}), "Мидора");
  host.Set("pos", "PayType", 1);
  host.Set("pos", "CardNumber", "7700000000000017");
  ASSERT_EQ(host.Call("pos", "GetDiscountCardInfo"), 1) << host.Get("pos", "LastErrorMsg");
  // The manager returns the balance in Amount, the same property that carries the sum of a sale,
  // so Amount has to be set again before the next operation.
  EXPECT_EQ(host.Get("pos", "Amount"), 10000);

  host.Set("pos", "Amount", 4000);
  host.Set("pos", "CheckNumber", 3);
  ASSERT_EQ(host.Call("pos", "CorrectDiscountCard"), 1) << host.Get("pos", "LastErrorMsg");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(),
              testing::HasSubstr("\n*                              100.00  *\n"));
  host.Set("pos", "Amount", -4000);
  ASSERT_EQ(host.Call("pos", "CorrectDiscountCard"), 1) << host.Get("pos", "LastErrorMsg");

  // The lines make up the whole cheque, 1000 + 3000, while Amount is the part paid with points.
  // ClearPays comes first so that the cheque consists of these two lines.
  host.Call("pos", "ClearPays");
  host.Call("pos", "AddPay", {1, 0, "Оплата баллами", 1000});
  host.Call("pos", "AddPay", {2, 0, "Оплата наличными", 3000});
  host.Set("pos", "Amount", 1000);
  ASSERT_EQ(host.Call("pos", "Pay"), 1) << host.Get("pos", "LastErrorMsg");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(),
              testing::HasSubstr("\n*                     30.00 руб.       *\n"));
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  // The host has ended by the time the state file is read, so the file holds the outcome of the
  // whole session.
  EXPECT_EQ(host.Finish(), 0);

  const auto world = nlohmann::json::parse(ReadFile(StateFolder() + u"/stands/loyalty.json"_s).toStdString());
  EXPECT_EQ(world["cheques"].size(), 3u);
  EXPECT_EQ(world["cheques"][2]["sum"], 4000);
  EXPECT_EQ(world["cards"]["7700000000000017"], 10000 + 200 - 200 - 1000 + 150);
}

}  // namespace
}  // namespace tillon
