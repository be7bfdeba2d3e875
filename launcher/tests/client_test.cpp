/*
 * Checks how settings and path records become the client's command line, as one string and as a
 * list of arguments, and how a launch behaves around the client's start. The first tests call the
 * builders directly with records filled in place and compare the whole result. The launch tests go
 * through the fixture: they write ini values with Set, queue the message boxes they expect, call
 * Launch, and then read from Runs what the started client received. The queueing has to come
 * before Launch, which is where the boxes appear.
 */
#include "launcher/client.h"
#include "launcher/script_commands.h"
#include "launcher/settings.h"
#include "launcher/tests/launch_fixture.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/folders.h"

namespace tillon::posgate {
namespace {

TEST(ClientCommandLine, LaunchParameterStringAsTheConfigurationReadsIt) {
  MakeFolders(TestPath(u"app"_s));
  CLauncherSettings settings(TestPath(u"app"_s));
  settings.debug = 1;
  settings.exit = 1;
  settings.cuser = u"cashier1"_s;
  settings.pos = 2;
  settings.bdfolder = u"C:\\Base"_s;
  settings.bduser = u"Кассир"_s;
  settings.bdpass = u"db"_s;
  settings.Save();
  // With freeparam1 empty its separator still stands, hence the two blanks after ENTERPRISE. PWD
  // is written even for an empty cashier password, and quotation marks inside /C are doubled
  // because the whole value is itself quoted.
  EXPECT_EQ(
      BuildClientCommandLine(settings, {}),
      uR"(ENTERPRISE  /F "C:\Base" /N "Кассир" /P "db" /C "STARTER++DEBUG+EXIT+USR=""cashier1""+PWD=""""+POSNUMBER=""2""")"_s);

  // The two free parameters go to different places: freeparam1 before /F as a switch, freeparam2
  // inside /C after POSNUMBER. The caller's extra text comes last and is taken as given, its marks
  // already doubled.
  settings.nemixselfcheckout = 1;
  settings.oldtrovin = 1;
  settings.freeparam1 = u"/DisableStartupMessages"_s;
  settings.freeparam2 = u"SHOP=7"_s;
  settings.cpass = u"c1"_s;
  settings.Save();
  EXPECT_EQ(
      BuildClientCommandLine(settings, uR"(AFTERPACK=""1,3"")"_s),
      uR"(ENTERPRISE /DisableStartupMessages /F "C:\Base" /N "Кассир" /P "db" /C "STARTER++DEBUG+OLDTROVIN+SSCO=1+EXIT+USR=""cashier1""+PWD=""c1""+POSNUMBER=""2""+SHOP=7+AFTERPACK=""1,3""")"_s);
  // The third argument masks both passwords, the one after /P and the one in PWD, and leaves the
  // rest of the line readable.
  EXPECT_EQ(
      BuildClientCommandLine(settings, {}, true),
      uR"(ENTERPRISE /DisableStartupMessages /F "C:\Base" /N "Кассир" /P "***" /C "STARTER++DEBUG+OLDTROVIN+SSCO=1+EXIT+USR=""cashier1""+PWD=""***""+POSNUMBER=""2""+SHOP=7")"_s);
}

// True selects CONFIG, which gets no /C even though exit is set; false selects ENTERPRISE, with
// the extra text between /P and /C.
TEST(ClientCommandLine, DesignerAndEnterpriseLinesOfTheClientCommand) {
  CLauncherPaths paths;
  paths.database_folder = u"/base"_s;
  paths.cashier_user = u"cashier1"_s;
  paths.pos_number = 4;
  paths.exit = 1;
  EXPECT_EQ(BuildScript1CParameters(paths, true, {}), uR"(CONFIG /F "/base" /N "" /P "")"_s);
  EXPECT_EQ(
      BuildScript1CParameters(paths, false, u"/Out x"_s),
      uR"(ENTERPRISE /F "/base" /N "" /P "" /Out x /C "STARTER++EXIT+USR="cashier1"+PWD=""+POSNUMBER=""4""")"_s);
}

TEST(ClientCommandLine, QuotationMarksInValuesStayInsideTheirWords) {
  MakeFolders(TestPath(u"app"_s));
  CLauncherSettings settings(TestPath(u"app"_s));
  settings.cuser = u"an\"na"_s;
  settings.cpass = u"p\" /X \"q"_s;
  settings.pos = 2;
  settings.bdfolder = u"/my base"_s;
  settings.bduser = u"Кас\"сир"_s;
  settings.bdpass = u"d\"\" b\\"_s;
  settings.freeparam1 = u"/DisableStartupMessages"_s;
  settings.Save();
  // A list needs no outer quoting, so AFTERPACK=""1,3"" comes out as AFTERPACK="1,3". The /X
  // inside the cashier password has to stay within the /C element and not become a switch of its
  // own.
  EXPECT_EQ(BuildClientArguments(settings, uR"(AFTERPACK=""1,3"")"_s),
            QStringList({u"ENTERPRISE"_s, u"/DisableStartupMessages"_s, u"/F"_s, u"/my base"_s, u"/N"_s,
                         u"Кас\"сир"_s, u"/P"_s, u"d\"\" b\\"_s, u"/C"_s,
                         uR"(STARTER++USR="an"na"+PWD="p" /X "q"+POSNUMBER="2"+AFTERPACK="1,3")"_s}));

  CLauncherPaths paths;
  // {bck} is replaced by backup_folder: {bck}/base with /b gives /b/base.
  paths.database_folder = u"{bck}/base"_s;
  paths.backup_folder = u"/b"_s;
  paths.database_user = u"a\" b"_s;
  paths.database_password = u"\""_s;
  paths.cashier_user = u"c\"1"_s;
  paths.pos_number = 4;
  // The extra text is split at its blank into two arguments, while the blank inside the user name
  // splits nothing.
  EXPECT_EQ(BuildScript1CArguments(paths, true, u"/IBCheckAndRepair -ReIndex"_s),
            QStringList({u"CONFIG"_s, u"/F"_s, u"/b/base"_s, u"/N"_s, u"a\" b"_s, u"/P"_s, u"\""_s,
                         u"/IBCheckAndRepair"_s, u"-ReIndex"_s}));
  EXPECT_EQ(BuildScript1CArguments(paths, false, {}).last(), uR"(STARTER++USR=c"1+PWD=+POSNUMBER="4")"_s);
}

TEST(ClientLocation, ThroughTheRegistryOfTheAutomationServer) {
  // The path is found in two steps: the program's name leads to a class identifier, and the
  // LocalServer32 key of that identifier holds the executable. The same identifier must stand in
  // both keys.
  UpdateRegistry(RegistryRoot::kClasses, u"V83.Application\\CLSID",
                 [](RegistryKey& key) { key.SetText(u"", u"{636C10B6-6DA7-4C13-9C6A-2B7B5B1C5B06}"); });
  UpdateRegistry(RegistryRoot::kLocalMachine,
                 u"SOFTWARE\\Classes\\CLSID\\{636C10B6-6DA7-4C13-9C6A-2B7B5B1C5B06}\\LocalServer32",
                 [](RegistryKey& key) { key.SetText(u"", u"/opt/1cv8/8.3/1cv8"); });
  CLauncherSettings settings(TestPath());
  EXPECT_EQ(GetOneCExeFileNameByVersion(3, settings), u"/opt/1cv8/8.3/1cv8");
}

TEST_F(LaunchTest, ClientThatCannotBeFoundIsNotStarted) {
  Set(u"1c"_s, u"exefile1c"_s, TestPath(u"missing/1cv8"_s));
  user_.ExpectMessage(u"Неизвестная версия 1с."_s);  // filling the path record
  user_.ExpectMessage(u"Неизвестная версия 1с."_s);  // the client's start
  EXPECT_EQ(Launch(), kExit);
  EXPECT_TRUE(Runs().empty());

  // Version 2 turns the failure into a registry read error, although exefile1c still names the
  // missing file. One launch again needs two queued messages.
  Set(u"1c"_s, u"1cver"_s, u"2"_s);
  user_.ExpectMessage(u"Ошибка чтения из реестра."_s);
  user_.ExpectMessage(u"Ошибка чтения из реестра."_s);
  EXPECT_EQ(Launch(), kExit);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(LaunchTest, PasswordWithQuotationMarksReachesTheClientWhole) {
  // The file holds each mark of the password with a backslash before it; the setting below holds
  // the plain se"cret" /C x. Its blank and its /C would give the client a second /C if the value
  // were split.
  ReplaceFile(Db(u"1cv8-stand.ini"_s), "[run]\nfinish=SHUTDOWN\n[users]\nКассир=se\\\"cret\\\" /C x\n");
  Set(u"1c"_s, u"bduser"_s, u"Кассир"_s);
  Set(u"1c"_s, u"bdpass"_s, u"se\"cret\" /C x"_s);
  Set(u"cassier"_s, u"cpass"_s, u"pa\"ss"_s);
  EXPECT_EQ(Launch(), kShutdown) << "the client let the user in";
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].at("P"), "se\"cret\" /C x");
  EXPECT_EQ(Runs()[0].at("C"), R"(STARTER++USR="cashier1"+PWD="pa"ss"+POSNUMBER="2")");
}

TEST_F(LaunchTest, ClientRefusingItsLogonEndsWithoutAFinishWord) {
  // The user exists with another password, so the client does start and is recorded once. That is
  // what separates kNoFinish here from the kExit of a client that was never started.
  ReplaceFile(Db(u"1cv8-stand.ini"_s), "[users]\nКассир=right\n");
  Set(u"1c"_s, u"bduser"_s, u"Кассир"_s);
  Set(u"1c"_s, u"bdpass"_s, u"wrong"_s);
  EXPECT_EQ(Launch(), kNoFinish);
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].at("P"), "wrong");
  EXPECT_FALSE(FileExists(Db(u"2.xfn"_s)));
}

}  // namespace
}  // namespace tillon::posgate
