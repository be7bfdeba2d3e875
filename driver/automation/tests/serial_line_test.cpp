// The driver on a serial line that stays silent or whose device goes away, as a till's client meets
// it: through tillhost.
#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {
namespace {

// A pseudo terminal keeps no counts of line errors: the log tells the failed look, where a port that
// counts them would list the errors that came.
TEST(FiskoraSerialLine, ALineThatCountsNoErrorsFailsTheLookInTheLog) {
  PseudoTerminal wire;
  wire.LinkAsCom(7);
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "LogOn", true);
  host.Set("d", "ComLogFile", TestPath(u"fiskora.log"_s).toStdString());
  host.Set("d", "ConnectionType", 0);
  host.Set("d", "ComNumber", 7);
  host.Set("d", "Timeout", 50);
  EXPECT_EQ(host.Call("d", "Connect"), -1);
  EXPECT_EQ(host.Finish(), 0);
  const QString log = FromAnsi(ReadFile(TestPath(u"fiskora.log"_s)));
  EXPECT_THAT(log, HasText(u"ClearCommError function failed"_s));
  EXPECT_THAT(log, testing::Not(HasText(u"ClearCommError function failed:"_s)));
  EXPECT_THAT(log, testing::Not(HasText(u"ClearCommError.Errors"_s)));
}

// The register goes away while a receipt closes, its answer never sent, and later between two
// commands: each time the port notices, logs it and closes itself; while the register is gone a
// command cannot open the port, and once it is back on the same link the next command opens it
// again. The receipt is printed once.
TEST(FiskoraSerialLine, ARegisterThatWentAwayIsClosedAndOpenedAgainWhenBack) {
  stand::RegisterStand stand;
  stand.ServePty(9);
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "LogOn", true);
  host.Set("d", "ComLogFile", TestPath(u"unplug.log"_s).toStdString());
  host.Set("d", "ConnectionType", 0);
  host.Set("d", "ComNumber", 9);
  host.Set("d", "Timeout", 300);
  host.Set("d", "Password", 30);
  const auto call = [&](const std::string& name) { return host.Call("d", name).get<int>(); };
  ASSERT_EQ(call("Connect"), 0);
  ASSERT_EQ(call("FNOpenSession"), 0);
  host.Set("d", "Quantity", 1);
  host.Set("d", "Price", TillHost::Json{{"currency", "15.50"}});
  host.Set("d", "StringForPrinting", "Сок яблочный");
  ASSERT_EQ(call("Sale"), 0);
  host.Set("d", "Summ1", TillHost::Json{{"currency", "20"}});
  host.Set("d", "StringForPrinting", "");
  ASSERT_EQ(stand.Control(u"fault answer hangup"), u"ok"_s);
  EXPECT_LT(call("CloseCheck"), 0);

  EXPECT_EQ(call("GetECRStatus"), -2);
  EXPECT_EQ(host.Get("d", "ResultCodeDescription"), "СOM порт недоступен");
  stand.Replug();
  EXPECT_EQ(call("GetECRStatus"), 0);
  EXPECT_EQ(host.Get("d", "ECRMode"), 2) << "the receipt is closed";

  stand.Unplug();
  EXPECT_EQ(call("GetECRStatus"), -2);
  stand.Replug();
  EXPECT_EQ(call("GetECRStatus"), 0);
  EXPECT_EQ(host.Finish(), 0);

  const QString log = FromAnsi(ReadFile(TestPath(u"unplug.log"_s)));
  for (const QString& line :
       {u"DEVICECHANGE: 8004"_s, u"DeviceChanged: 32772"_s, u"Device closed by deviceremovecomplete"_s}) {
    EXPECT_EQ(log.count(line), 2) << line.toStdString() << "\n" << log.toStdString();
  }
  const std::vector<QString> tape =
      stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.Tape(); });
  EXPECT_EQ(std::ranges::count_if(tape, [](const QString& line) { return line.contains(u"Сок яблочный"); }),
            1)
      << QStringList(tape.begin(), tape.end()).join(u'\n').toStdString();
}

}  // namespace
}  // namespace tillon
