// "Tendora.Trovin" as the cashier configuration reaches it: through the real tillhost.
#include "host/testing/till_host.h"
#include "payments/manager/tests/manager_fixture.h"
#include "platform/testing/test_window.h"
#include "stands/scanner/x_display.h"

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

// On a screen with a window manager: the module's own window takes the foreground during the
// payment, and the cashier's window has it again once the payment returns.
TEST_F(ThroughTillHost, APaymentGivesTheForegroundBackToTheWindowThatHadIt) {
  XDisplay display;
  display.StartWindowManager();
  TestWindow terminal({.display = display.Name(), .caption = u"Терминал"_s, .process_id = 1});
  WritePayTypes({{1, u"Карта"_s, Probe(u"12"_s)}});
  TillHost host(
      {},
      {.environment = {{u"DISPLAY"_s, display.Name()},
                       {u"PROBE_PAY_COMMAND"_s, u"xdotool windowactivate --sync %1"_s.arg(terminal.Id())}}});
  TestWindow till({.display = display.Name(),
                   .caption = u"Касса"_s,
                   .process_id = static_cast<uint32_t>(host.Process().Id())});
  till.Activate();
  host.New("Tendora.Trovin", "pay");
  EXPECT_EQ(host.Call("pay", "Init", {TestPath().toStdString()}), 1);
  host.Set("pay", "PayType", 1);
  host.Set("pay", "Amount", 25000);
  host.Set("pay", "CardNumber", "4111111111111111");
  EXPECT_EQ(host.Call("pay", "Pay"), 1);
  EXPECT_THAT(QString::fromStdString(host.Get("pay", "StringForPrint").get<std::string>()), HasText(u"Pay|"));
  EXPECT_TRUE(TestWindow::AwaitActive(display.Name(), till.Id()))
      << "in front: " << TestWindow::Active(display.Name()) << ", the terminal's " << terminal.Id();
  EXPECT_EQ(host.Call("pay", "Done"), 1);
}

}  // namespace
}  // namespace tillon::tendora
