// "Tendora.Trovin" as the cashier configuration reaches it: through the real tillhost.
#include "host/testing/till_host.h"
#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/scheduling.h"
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
  EXPECT_THAT(LogLines().join(u'\n'), testing::Not(HasText(u"CARDNUMBER=4111111111111111")))
      << "the probe prints the number in its slip, but no property or result line names it";
  EXPECT_THAT(LogLines().join(u'\n'), HasText(u"CARDNUMBER=411111******1111"));
}

TEST_F(ThroughTillHost, TheArchiverWaitsAtTheLowestPriorityAndPacksAtIdlePriority) {
  // Yesterday's log, which the first line of today moves away before the archiver is started on it.
  ReplaceFile(log_, "2024.03.14 08:00:00.000 Started\r\n");
  const QString archive = TestPath(u"tendora_20240314080000_20240314080000.log"_s);
  // The archiver tells how it is scheduled and stays until the test has looked at its thread.
  WriteFile(TestPath(u"archiver"_s),
            "#!/bin/sh\ncat /proc/self/stat > \"$1.part\" && mv \"$1.part\" \"$1.stat\"\n"
            "for i in $(seq 1200); do [ -e \"$1.seen\" ] && exit 0; sleep 0.05; done\n",
            true);
  WriteLog(u"enabled=1\r\nfilename=%1\r\narchperiod=1\r\ncompress=1\r\narchcommand=%2 %filename%\r\n"_s.arg(
      log_, TestPath(u"archiver"_s)));
  WritePayTypes({});
  TillHost host;
  host.New("Tendora.Trovin", "pay");
  EXPECT_EQ(host.Call("pay", "Init", {TestPath().toStdString()}), 1);
  ASSERT_TRUE(Eventually([&] { return FileExists(archive + u".stat"); }));
  // The thread of the moment that starts the archiver at idle priority bears the waiting thread's
  // name until it has ended, which a loaded machine may put off for a while.
  std::vector<ThreadScheduling> thread;
  ASSERT_TRUE(Eventually([&] {
    thread = NamedThreads(host.Process().Id(), u"log archiver"_s);
    return thread.size() == 1;
  })) << thread.size()
      << " threads";
  EXPECT_EQ(thread[0].policy, kNormalPolicy);
  EXPECT_EQ(thread[0].nice, 19);
  const QByteArray stat = ReadFile(archive + u".stat");
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  EXPECT_EQ(fields.value(41 - 3).toInt(), kIdlePolicy) << "the archiver's policy";
  EXPECT_EQ(fields.value(19 - 3).toInt(), 19) << "the archiver's niceness";
  ReplaceFile(archive + u".seen"_s, "");
  EXPECT_EQ(host.Call("pay", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(ReadFile(archive), "2024.03.14 08:00:00.000 Started\r\n");
}

// The archiver runs by the path it was checked at, so that a wrapper finds its packer beside itself;
// under a folder that another account may change it is not run at all.
TEST_F(ThroughTillHost, TheArchiverFindsWhatLiesBesideItself) {
  ASSERT_TRUE(RunsAsRoot());
  const QString tools = TestPath(u"outer/tools/"_s);
  WriteFile(tools + u"archiver"_s, "#!/bin/sh\nexec \"$(dirname \"$0\")/packer\" \"$0\" \"$@\"\n", true);
  WriteFile(tools + u"packer"_s, "#!/bin/sh\necho \"$1\" > \"$2.packed\"\n", true);
  WriteLog(u"enabled=1\r\nfilename=%1\r\narchperiod=1\r\ncompress=1\r\narchcommand=%2 %filename%\r\n"_s.arg(
      log_, tools + u"archiver"_s));
  WritePayTypes({});
  for (const bool theirs_above : {false, true}) {
    SCOPED_TRACE(theirs_above ? "a folder above is another account's" : "root's folders");
    if (theirs_above) GiveTo(TestPath(u"outer"_s), {.account = 65534, .group = 65534});
    const QString day = theirs_above ? u"15"_s : u"14"_s;
    ReplaceFile(log_, "2024.03." + day.toUtf8() + " 08:00:00.000 Started\r\n");  // a day past
    const QString stamp = u"202403"_s + day + u"080000"_s;
    const QString archive = TestPath(u"tendora_"_s + stamp + u'_' + stamp + u".log"_s);
    TillHost host;
    host.New("Tendora.Trovin", "pay");
    EXPECT_EQ(host.Call("pay", "Init", {TestPath().toStdString()}), 1);
    EXPECT_EQ(host.Call("pay", "Done"), 1);
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_TRUE(FileExists(archive));
    if (!theirs_above) {
      EXPECT_EQ(ReadFile(archive + u".packed"),
                QFileInfo(tools).canonicalFilePath().toUtf8() + "/archiver\n");
    } else {
      EXPECT_FALSE(FileExists(archive + u".packed")) << "run under another account's folder";
      EXPECT_THAT(FromAnsi(ReadFile(log_)), HasText(u"Архиватор не запущен"));
    }
  }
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
