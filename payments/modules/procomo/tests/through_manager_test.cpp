// The module as the cashier configuration meets it: through the payment manager in tillhost, against
// the stand's processing objects; and beside the other payment modules in one process.
#include <QDir>
#include <nlohmann/json.hpp>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// A till folder with a copy of each module named, in pay types numbered from 1.
QString MakeTill(const QStringList& modules) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  QString types, active;
  for (qsizetype i = 0; i < modules.size(); ++i) {
    ReplaceFile(till + u"/" + modules[i] + u".so", ReadFile(BuildPath(u"lib/" + modules[i] + u".so")));
    types += u"[%1]\r\nname=Карта %1\r\nDll=%2/%3.so\r\n"_s.arg(i + 1).arg(till, modules[i]);
    active += u"[%1]\r\nactive=1\r\n"_s.arg(i + 1);
  }
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(types));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, active.toLatin1());
  return till;
}

Json PayWith(TillHost& host, int pay_type, int amount, const Json& auth_code = "", const Json& rrn = "") {
  host.Set("pos", "PayType", pay_type);
  host.Set("pos", "Amount", amount);
  host.Set("pos", "CardNumber", "4276000011112222=2812");
  host.Set("pos", "CheckNumber", 7);
  host.Set("pos", "AuthCode", auth_code);
  host.Set("pos", "RRN", rrn);
  return host.Call("pos", "Pay");
}

TEST(ProcomoThroughTillhost, ADayOfPurchasesCancelsARefundAndAClose) {
  const QString till = MakeTill({u"Procomo"_s});
  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  EXPECT_EQ(host.Call("pos", "GetPayType", {1}), "INPAS");
  ASSERT_EQ(PayWith(host, 1, 10000), 1) << host.Get("pos", "LastErrorMsg");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(), testing::HasSubstr("Держатель:"));
  const Json auth_code = host.Get("pos", "AuthCode"), rrn = host.Get("pos", "RRN");
  ASSERT_EQ(PayWith(host, 1, 4000), 1);
  const Json last_auth = host.Get("pos", "AuthCode"), last_rrn = host.Get("pos", "RRN");
  host.Set("pos", "AuthCode", last_auth);
  host.Set("pos", "RRN", last_rrn);
  EXPECT_EQ(host.Call("pos", "CancelLastTransaction"), 1) << host.Get("pos", "LastErrorMsg");
  EXPECT_EQ(PayWith(host, 1, -10000, auth_code, rrn), 1);
  EXPECT_EQ(PayWith(host, 1, -500), 1);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(),
              testing::EndsWith("\nVISA\nОПЛАТА: 140.00\nОТМЕНА: 100.00\nВОЗВРАТ: 5.00\n"));
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  const auto world =
      nlohmann::json::parse(ReadFile(StateFolder() + u"/stands/processing_objects.json"_s).toStdString());
  EXPECT_EQ(world["closed_days"].back()["purchases"], 0);
  EXPECT_EQ(world["closed_days"].back()["cancels"], 14000);
  EXPECT_EQ(world["closed_days"].back()["refunds"], 500);
}

TEST(PaymentModulesInOneProcess, EachKeepsItsOwnState) {
  PythonPeer pin_pad(u"stands/agrolet/pin_pad.py"_s);
  const QString till =
      MakeTill({u"Agrolet"_s, u"Authora"_s, u"Procomo"_s, u"Dualpay"_s, u"Giftora"_s, u"Servora"_s});
  ReplaceFile(till + u"/AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
  ReplaceFile(till + u"/city.cfg"_s, "polls=0\n");
  ReplaceFile(
      ModuleDataPath(till, u"AgroletProperty.ini"),
      "CC_IPAddress=127.0.0.1\r\nCC_IPPort=" + QByteArray::number(pin_pad.Port()) + "\r\nCC_Timeout=5\r\n");
  ReplaceFile(ModuleDataPath(till, u"CityNetProperty.ini"), "PathConf=city.cfg\r\nTimeoutOperation=0\r\n");
  ReplaceFile(ModuleDataPath(till, u"InpasProperty.ini"), "CardEntryMode=3\r\n");
  // Servora's host is out of reach: its resend thread finds nothing to send and ends.
  ReplaceFile(ModuleDataPath(till, u"AlphaProcessingProperty.ini"), "HttpStrConnect=https://127.0.0.1:1\r\n");
  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  EXPECT_EQ(host.Get("pos", "PayTypeCount"), 6);
  // Each module's GetInfo answers with its own name and capability block.
  const struct {
    int pay_type;
    const char* name;
    int read_card_on_cash;
  } modules[] = {{1, "Agrolet", 0}, {2, "CityNet", 1}, {3, "INPAS", 0}, {6, "Альфа Процессинг", 0}};
  for (const auto& module : modules) {
    EXPECT_EQ(host.Call("pos", "GetPayType", {module.pay_type}), module.name);
    EXPECT_EQ(host.Call("pos", "ReadCardOnCash", {module.pay_type}), module.read_card_on_cash) << module.name;
  }
  for (const int pay_type : {1, 2, 3}) {
    ASSERT_EQ(PayWith(host, pay_type, 1000 * pay_type), 1) << pay_type << host.Get("pos", "LastErrorMsg");
  }
  // Authora's close clears its own day and nothing of Procomo's.
  host.Set("pos", "PayType", 2);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  EXPECT_FALSE(FileExists(ModuleDataPath(till, u"CityNetTrans.txt")));
  EXPECT_TRUE(FileExists(ModuleDataPath(till, u"InpasTrans.txt")));
  EXPECT_EQ(ReadFile(ModuleDataPath(till, u"InpasTrans.txt")).mid(30, 15).trimmed(), "3000");
  host.Set("pos", "PayType", 3);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  // Servora's end of shift reports its own store, which holds none of the card payments.
  host.Set("pos", "PayType", 6);
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1) << host.Get("pos", "LastErrorMsg");
  const QStringList reports = QDir(ModuleDataFolder(till)).entryList({u"Report_*.txt"_s});
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(ReadFile(JoinPath(ModuleDataFolder(till), reports[0])), QByteArray());
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
}

}  // namespace
}  // namespace tillon
