// "Tendora.Trovin" as the cashier configuration reaches it: through the real tillhost.
#include "host/testing/till_host.h"
#include "payments/manager/tests/manager_fixture.h"

namespace tillon::tendora {
namespace {

using ThroughTillHost = ManagerTest;

TEST_F(ThroughTillHost, APaymentAndARefundByName) {
  WritePayTypes({{1, u"Карта"_s, Probe(u"12"_s)}});
  WriteLog(u"enabled=1\r\nmethodcall=1\r\nfilename=%1\r\n"_s.arg(log_));
  TillHost host;
  host.New("Tendora.Trovin", "pay");
  host.New("Tendora.Trovin", "other");
  EXPECT_EQ(host.Call("pay", "Init", {TestPath().toStdString()}), 1);
  EXPECT_EQ(host.Get("other", "PayTypeCount"), 0) << "each object has its own catalogue";
  host.Set("pay", "PayType", 1);
  host.Set("pay", "Amount", 25000);
  host.Set("pay", "CardNumber", "4111111111111111");
  EXPECT_EQ(host.Call("pay", "Pay"), 1);
  EXPECT_EQ(host.Get("pay", "AuthCode"), "A1");
  EXPECT_EQ(host.Get("pay", "LastError"), 0);
  host.Set("pay", "PayType", 1);
  host.Set("pay", "Amount", -25000);
  EXPECT_EQ(host.Call("pay", "pay"), 1);
  EXPECT_THAT(QString::fromStdString(host.Get("pay", "StringForPrint").get<std::string>()),
              HasText(u"Pay|Amount=-25000;"));
  EXPECT_EQ(host.Call("pay", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_THAT(LogLines(), testing::Contains(u"Version: 1.0.0.1"_s));
  EXPECT_THAT(LogLines().join(u'\n'), testing::Not(HasText(u"CARDNUMBER=4111")))
      << "the probe prints the number in its slip, but no property or result line names it";
}

}  // namespace
}  // namespace tillon::tendora
