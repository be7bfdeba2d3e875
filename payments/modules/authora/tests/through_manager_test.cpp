// The module as the cashier configuration meets it: through the payment manager in tillhost, against
// the stand's authorisation library beside it.
#include <nlohmann/json.hpp>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// Runs the module inside a tillhost process and drives it through a Tendora.Trovin object, so
// settings files, manager and module are tested together. Each test first lays out a till folder,
// because Init is given only that folder and the rest comes from the files in it. The first test
// takes a day from purchases to the close, then compares the printed totals with the state file
// the stand's library leaves. The second puts the module in another account's folder and checks
// that nothing there gets loaded.
TEST(AuthoraThroughTillhost, ADayOfPurchasesAReversalThroughPayAndAClose) {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/Authora.so"_s, ReadFile(BuildPath(u"lib/Authora.so"_s)));
  ReplaceFile(till + u"/AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/AuthLibIso.so"_s)));
  ReplaceFile(till + u"/city.cfg"_s, "polls=1\n");
  // PathConf must be set before Init, which fails without it. With PrintCloseDay=1 the close slip
  // is the totals alone, so it can be compared whole below.
  ReplaceFile(ModuleDataPath(till, u"CityNetProperty.ini"),
              "PathConf=city.cfg\r\nTimeoutOperation=0\r\nPrintCloseDay=1\r\n");
  // The section number 1 is the pay type that the calls below pass.
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + till + u"/Authora.so\r\n"));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");

  TillHost host;
  host.New("Tendora.Trovin", "pos");
  ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
  host.Set("pos", "PayType", 1);
  EXPECT_EQ(host.Call("pos", "GetPayType", {1}), "CityNet");
  EXPECT_EQ(host.Call("pos", "ReadCardOnCash", {1}), 1);
  // The object keeps its properties between calls and Pay fills in AuthCode and RRN, so the empty
  // defaults stop a new purchase from carrying the last one's codes.
  const auto pay = [&](int amount, const Json& auth_code = "", const Json& rrn = "") {
    host.Set("pos", "Amount", amount);
    host.Set("pos", "CardNumber", "4276000011112222=2812");
    host.Set("pos", "AuthCode", auth_code);
    host.Set("pos", "RRN", rrn);
    return host.Call("pos", "Pay");
  };
  ASSERT_EQ(pay(15000), 1) << host.Get("pos", "LastErrorMsg");
  // Read now, because the next payment replaces both.
  const Json auth_code = host.Get("pos", "AuthCode"), rrn = host.Get("pos", "RRN");
  EXPECT_THAT(host.Get("pos", "StringForPrint").get<std::string>(), testing::HasSubstr("150.00"));
  ASSERT_EQ(pay(2500), 1);
  EXPECT_EQ(pay(-15000, auth_code, rrn), 1);  // the whole first purchase: a reversal
  // The stand's configuration is replaced while the host runs, and the next payment already
  // follows it.
  ReplaceFile(till + u"/city.cfg"_s, "decline=051\n");
  EXPECT_EQ(pay(990), 0);
  EXPECT_EQ(host.Get("pos", "LastError"), 51);
  EXPECT_EQ(host.Get("pos", "LastErrorMsg"), "Недостаточно средств");
  ReplaceFile(till + u"/city.cfg"_s, "");
  EXPECT_EQ(host.Call("pos", "CloseDay"), 1);
  // 15000 + 2500 kopecks print as 175.00: the reversal has its own line and is not taken off the
  // purchases, and the declined 990 appears nowhere.
  EXPECT_EQ(host.Get("pos", "StringForPrint"), "\nVISA\nОПЛАТА: 175.00\nОТМЕНА: 150.00\nВОЗВРАТ: 0.00\n");
  EXPECT_EQ(host.Call("pos", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);

  const auto world = nlohmann::json::parse(ReadFile(till + u"/city.cfg.state"_s).toStdString());
  // The host's side is net: 17500 - 15000 leaves 2500.
  EXPECT_EQ(world["closed_days"].back()["purchases"], 2500);
  EXPECT_EQ(world["closed_days"].back()["reversals"], 15000);
  EXPECT_EQ(world["inits"], world["deinits"]);
}

// A root till whose settings name the module in another account's folder: root's own copy of the
// module there, beside a library that account planted, which writes a mark once loaded. Nothing of
// that folder is loaded, and the manager's log says which file and who may change it.
TEST(AuthoraThroughTillhost, NothingIsLoadedFromAFolderAnotherAccountMayChange) {
  // Only root can give files to another account, as GiveTo does below.
  ASSERT_TRUE(RunsAsRoot());
  const QString till = TestPath(u"till/"_s), theirs = TestPath(u"theirs/"_s);
  const QString mark = TestPath(u"planted.mark"_s);
  MakeFolders(till);
  MakeFolders(theirs);
  ReplaceFile(theirs + u"Authora.so"_s, ReadFile(BuildPath(u"lib/Authora.so"_s)));
  ReplaceFile(theirs + u"AuthLibIso.so"_s, ReadFile(BuildPath(u"lib/PlantedLibrary.so"_s)));
  GiveTo(theirs + u"AuthLibIso.so"_s, {.account = 65534, .group = 65534});
  // The module file stays root's, but whoever owns the folder can replace it, so the folder alone
  // must be enough for a refusal.
  GiveTo(theirs, {.account = 65534, .group = 65534});
  ReplaceFile(till + u"Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + theirs + u"Authora.so\r\n"));
  ReplaceFile(till + u"Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(till + u"Tendora_Settings.ini"_s,
              ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=" + till + u"t.log\r\n"));

  // The planted library would run in the host process, so the mark's path goes into that process's
  // environment.
  TillHost host({}, ProcessOptions{.environment = {{u"TILLON_PLANTED_MARK"_s, mark}}});
  host.New("Tendora.Trovin", "pos");
  host.Call("pos", "Init", {till.toStdString()});
  // The maps exist only while the host lives, so they are read before Done and Finish.
  const QString maps = QString::fromUtf8(ReadFile(u"/proc/%1/maps"_s.arg(host.Process().Id())));
  EXPECT_FALSE(maps.contains(theirs)) << "a library of another account's folder was loaded";
  host.Call("pos", "Done");
  EXPECT_EQ(host.Finish(), 0);
  // The mark also catches a library that was loaded and unloaded again before the maps were read.
  EXPECT_FALSE(FileExists(mark)) << "the planted library ran";
  const QString log = FromAnsi(ReadFile(till + u"t.log"_s));
  EXPECT_TRUE(log.contains(theirs + u"Authora.so") && log.contains(u"не принят") &&
              log.contains(u"принадлежит другой учётной записи (uid 65534)"))
      << log.toStdString();
}

}  // namespace
}  // namespace tillon
