#include <QDate>
#include <QDir>
#include <QFile>
#include <thread>

#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/window.h"

namespace tillon::posgate {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Text(const nlohmann::json& run, const char* key) { return run.at(key).get<std::string>(); }

TEST_F(LaunchTest, ClientGetsItsLaunchParametersAndTheFinishWordEndsTheSession) {
  Set(u"cassier"_s, u"debug"_s, u"1"_s);
  Set(u"cassier"_s, u"exit"_s, u"1"_s);
  Client("finish=SHUTDOWN\nrun_ms=150\n");
  EXPECT_EQ(Launch(), kShutdown);

  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Text(runs[0], "mode"), "ENTERPRISE");
  EXPECT_EQ(Text(runs[0], "F"), Db().toStdString());
  EXPECT_EQ(Text(runs[0], "N"), "");
  EXPECT_EQ(Text(runs[0], "C"), R"(STARTER++DEBUG+EXIT+USR="cashier1"+PWD=""+POSNUMBER="2")");
  EXPECT_THAT(workstation_.actions, ElementsAre(u"poweroff"_s));
  EXPECT_FALSE(FileExists(Db(u"2.zfn"_s)));
  EXPECT_FALSE(FileExists(Db(u"2.xfn"_s)));
  // Each update step looks for its files: the fixed folder's and the package area's before the
  // client; after it, the fixed folder's and the area's after and before steps.
  const QString looking = u"Поиск  обновлений ..."_s;
  EXPECT_THAT(status_.shown,
              ElementsAre(looking, looking, u"Проверка наличия регламентных процедур"_s, QString(),
                          u"Проверка наличия регламентных процедур"_s, looking, looking, looking));
}

// The client runs the real cashier component, which reads its POS number from the launch parameter
// string and leaves its run-state files where the launcher looks for them.
TEST_F(LaunchTest, CashierComponentTellsTheLauncherHowTheSessionEnds) {
  const auto component = [&](const char* answers) {
    Client("host=" + BuildPath(u"bin/tillhost"_s).toUtf8() +
           "\nshop=" + SourcePath(u"examples/shop.json"_s).toUtf8() + "\nrun_ms=200\n" + answers);
  };
  component("shutdown=1\n");
  EXPECT_EQ(Launch(), kShutdown);
  component("restart=1\n");
  EXPECT_EQ(Launch({u"-d"_s}), kRestart);
  component("");
  EXPECT_EQ(Launch(), kExit);
  EXPECT_THAT(workstation_.actions, ElementsAre(u"poweroff"_s, HasText(u" -rst -d"_s)));
  EXPECT_EQ(Runs().size(), 3u);
  EXPECT_FALSE(FileExists(Db(u"2.xfn"_s)));
  EXPECT_FALSE(FileExists(Db(u"2.zfn"_s)));
}

TEST_F(LaunchTest, ClientThatEndsWithoutAFinishFileEndsNothingElse) {
  Client("run_ms=50\nexit_code=0\n");
  EXPECT_EQ(Launch(), kNoFinish);
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_TRUE(workstation_.actions.isEmpty());
}

TEST_F(LaunchTest, FinishFileOfAnEarlierRunDoesNotEndTheNewClient) {
  ReplaceFile(Db(u"2.zfn"_s),
              "\xEF\xBB\xBF"
              "SHUTDOWN\r\n");
  Set(u"cassier"_s, u"waittime"_s, u"0"_s);
  Client("run_ms=300\nexit_code=5\n");
  EXPECT_EQ(Launch(), kNoFinish);
  EXPECT_TRUE(workstation_.actions.isEmpty());
  EXPECT_FALSE(FileExists(Db(u"2.zfn"_s)));
  EXPECT_FALSE(FileExists(Db(u"2.xfn"_s))) << "the client was ended before its component's end";
}

TEST_F(LaunchTest, ClientThatStaysAfterItsFinishWordIsEnded) {
  Set(u"cassier"_s, u"waittime"_s, u"2"_s);
  Client("finish=LOGOUT\nafter=hang\n");
  EXPECT_EQ(Launch(), kLogout);
  const uint32_t pid = Runs().at(0).at("pid").get<uint32_t>();
  EXPECT_FALSE(QFile::exists(u"/proc/" + QString::number(pid))) << "the hanging client was not ended";
  EXPECT_THAT(workstation_.actions, ElementsAre(u"logoff"_s));
}

TEST_F(LaunchTest, ClientWindowIsBroughtBackEverySoManySeconds) {
  Client("run_ms=300\n");
  Launch();
  EXPECT_TRUE(workstation_.restored.empty());
  Set(u"advancedparams"_s, u"restorewindowtime"_s, u"1"_s);
  Launch();
  ASSERT_FALSE(workstation_.restored.empty());
  EXPECT_EQ(workstation_.restored.front(), Runs().back().at("pid").get<uint32_t>());
}

TEST_F(LaunchTest, RestartWordStartsTheLauncherAgain) {
  Client("finish=RESTART\n");
  EXPECT_EQ(Launch({u"-d"_s}), kRestart);
  EXPECT_THAT(workstation_.actions, ElementsAre(HasText(u" -rst -d"_s)));
}

TEST_F(LaunchTest, ResumedFinalUpgradeRunsNoClientAndEndsWithItsCode) {
  Client("finish=EXIT\n");
  EXPECT_EQ(Launch({u"-rfu"_s, u"-lrs1"_s}), kShutdown);
  EXPECT_TRUE(Runs().empty());
  EXPECT_THAT(workstation_.actions, ElementsAre(u"poweroff"_s));
}

TEST_F(LaunchTest, MissingDatabaseFolderStopsEverything) {
  Set(u"1c"_s, u"bdfolder"_s, TestPath(u"nowhere"_s));
  user_.ExpectMessage(u"Не найден каталог БД!\n" + TestPath(u"nowhere"_s));
  EXPECT_EQ(Launch({u"-d"_s}), kExit);
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(status_.shown.isEmpty());
  EXPECT_FALSE(FileExists(TestPath(u"nowhere/posgate.log"_s)));
}

// Settings that are there but cannot be read start no client with the defaults (another till's
// number), and an update file is not merged over them: it stays for a start that can read them.
// The memory of a process reads back as an input-output error, for root too.
TEST_F(LaunchTest, SettingsThatCannotBeReadStartNoClientAndSaySo) {
  Client("finish=EXIT\n");
  Set(u"cassier"_s, u"pos"_s, u"7"_s);
  ReplaceFile(App(u"Posgate.sett"_s), "[cassier]\r\npos=9\r\n");
  const QString ini = Ini();
  RemoveFile(ini);
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, ini));
  user_.Expect([&](ui::Window& box) {
    EXPECT_EQ(box.Title(), u"Posgate: Ошибка");
    EXPECT_THAT(box.Message(), HasText(u"Не удалось прочитать настройки!\n"_s));
    EXPECT_THAT(box.Message(), HasText(ini));
    box.Press(u"OK");
  });
  EXPECT_EQ(Launch({u"-d"_s}), kExit);
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(FileExists(App(u"Posgate.sett"_s)));
  EXPECT_EQ(QFile::symLinkTarget(ini), u"/proc/self/mem");
}

TEST_F(LaunchTest, DebugLogIsWrittenOnlyWithTheSwitch) {
  Client({});
  Launch({u"-rau"_s});
  EXPECT_FALSE(FileExists(Db(u"posgate_rau.log"_s)));
  Launch({u"-d"_s, u"-rau"_s});
  const QStringList lines = FromAnsi(ReadFile(Db(u"posgate_rau.log"_s))).split(u"\n"_s);
  ASSERT_GE(lines.size(), 2);
  EXPECT_THAT(lines[0], HasText(u"[I] Main | ПO: Posgate"_s));
  EXPECT_THAT(lines[1], HasText(u"[I] Main | Параметры старта: -d-rau "_s));
  // No password reaches the log, neither of the client's run nor of the re-index before it.
  Set(u"1c"_s, u"bdpass"_s, u"db-secret"_s);
  Set(u"cassier"_s, u"cpass"_s, u"cashier-secret"_s);
  ReplaceFile(Db(u"1.xfn"_s), "Start at 16.05.2024 09:00:00");
  Launch({u"-d"_s});
  const QByteArray log = ReadFile(Db(u"posgate.log"_s));
  EXPECT_FALSE(log.contains("db-secret"));
  EXPECT_FALSE(log.contains("cashier-secret"));
  EXPECT_TRUE(log.contains("ScriptCommand | Execute: "));
  const auto runs = Runs();
  EXPECT_EQ(Text(runs[runs.size() - 2], "mode"), "CONFIG");
  EXPECT_EQ(Text(runs[runs.size() - 2], "P"), "db-secret");
  EXPECT_THAT(Text(runs.back(), "C"), ::testing::HasSubstr(R"(PWD="cashier-secret")"));
}

TEST_F(LaunchTest, StaleMarkersRunTheMaintenanceAndAReindex) {
  for (const auto& [slot, kind] :
       {std::pair{u"0"_s, u"5"_s}, std::pair{u"1"_s, u"6"_s}}) {  // compression, journal
    Set(u"proc_shedule"_s, u"regtask_opertype_" + slot, kind);
    Set(u"proc_shedule"_s, u"regtask_runtype_" + slot, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_shedule_" + slot, u"1"_s);  // daily
  }
  ReplaceFile(Db(u"1.xfn"_s), "Start at 16.05.2024 09:00:00");
  ReplaceFile(Db(u"2.xfn"_s), "Start at 16.05.2024 09:00:00");
  Client({});
  Launch();

  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(Text(runs[0], "mode"), "CONFIG");
  EXPECT_EQ(Text(runs[0], "options"), "/IBCheckAndRepair -IBCompression");
  EXPECT_EQ(runs[1].at("arguments").back(), "2024-05-12");
  EXPECT_EQ(Text(runs[2], "mode"), "CONFIG");
  EXPECT_EQ(Text(runs[2], "options"), "/IBCheckAndRepair -ReIndex");
  EXPECT_EQ(Text(runs[3], "mode"), "ENTERPRISE");
  for (int i : {0, 1}) {
    EXPECT_THAT(runs[i].at("files"), ::testing::Contains("1Cv8.CSt")) << "no safety copy guarded run " << i;
  }
  EXPECT_THAT(runs[2].at("files"), ::testing::Not(::testing::Contains("1Cv8.CSt")));
  EXPECT_FALSE(FileExists(Db(u"1Cv8.CSt"_s))) << "the safety copy outlived its pass";
  EXPECT_TRUE(FileExists(Db(u"1.xfn"_s))) << "the launcher deletes no marker";
  const IniFile ini(Ini());
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_LastRunDateTime_Day_0"), u"17");
  EXPECT_EQ(ini.Text(u"proc_shedule", u"regtask_LastRunDateTime_DayOfWeek_0"), u"5");
  EXPECT_THAT(status_.shown, ::testing::Contains(u"Регламентная процедура  Паковка"_s));
  EXPECT_THAT(status_.shown, ::testing::Contains(u" Индексация..."_s));

  // Stamped today, the daily tasks wait for tomorrow; the stale markers still ask for a re-index.
  Launch();
  EXPECT_EQ(Runs().size(), 6u);
  EXPECT_EQ(Text(Runs()[4], "options"), "/IBCheckAndRepair -ReIndex");
}

TEST_F(LaunchTest, MarkerOfARunningComponentSkipsTheMaintenance) {
  Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, u"4"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_0"_s, u"0"_s);
  FileLock running(Db(u"3.xfn"_s));
  ASSERT_TRUE(running.TryLock());
  Client({});
  Launch({u"-d"_s});
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Text(runs[0], "mode"), "ENTERPRISE");
  EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString(),
              HasSubstr("Флаги найдены и блокированы"));
}

TEST_F(LaunchTest, ArchiveTaskPacksTheDatabaseAndAFailedTaskIsNotStamped) {
  MakeFolders(TestPath(u"bck"_s));
  ReplaceFile(TestPath(u"bck/24_05_01_10_00_00_regularcopy.zip"_s), "made today: kept for a day");
  ReplaceFile(TestPath(u"bck/left.tmp"_s), "a packing that was cut short");
  Set(u"backup"_s, u"backupdir"_s, TestPath(u"bck"_s));
  Set(u"proc_shedule"_s, u"regtask_opertype_1"_s, u"7"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_1"_s, u"1"_s);  // after the end
  Client({});
  Launch();
  EXPECT_TRUE(FileExists(TestPath(u"bck/24_05_01_10_00_00_regularcopy.zip"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"bck/left.tmp"_s))) << "only the archiver's own temporaries are cleared";
  const QStringList made = QDir(TestPath(u"bck"_s)).entryList({u"24_05_17_09_*_regularcopy.zip"_s});
  ASSERT_EQ(made.size(), 1);
  const QString archive = TestPath(u"bck/"_s + made[0]);
  EXPECT_EQ(RunProcess(u"unzip"_s, {u"-tq"_s, archive}).exit_code, 0);
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_1"), 17);
  EXPECT_EQ(Runs().size(), 1u);

  // A copy into a folder that cannot be made fails, and its slot waits for the next pass.
  Set(u"proc_shedule"_s, u"regtask_opertype_2"_s, u"1"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_2"_s, u"1"_s);
  Set(u"proc_shedule"_s, u"regtask_cmdstr_2"_s, u"{db}/1Cv8.1CD {db}/1Cv8.1CD/inside"_s);
  Launch();
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_2"), 0);
  Set(u"proc_shedule"_s, u"regtask_cmdstr_2"_s, u"{db}/1Cv8.1CD {bck}/copies"_s);
  Launch();
  EXPECT_EQ(ReadFile(TestPath(u"bck/copies/1Cv8.1CD"_s)), "the information base");
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_2"), 17);
}

// Each task holds its folders afresh when it runs, and so does each look for the finish file: the
// database and backup folders that their owner moves away once the launch has begun and makes again
// at their names, with a drive mounted over the new backup folder while the client runs, are worked
// in at the names that the log gives, and the ones moved away, or hidden beneath the drive, are left.
TEST_F(LaunchTest, TasksAndTheLookForTheFinishFileWorkAtTheFoldersThatTheirPathsNameWhenTheyRun) {
  ASSERT_TRUE(RunsAsRoot()) << "a drive is mounted over the backup folder";
  MakeFolders(TestPath(u"bck"_s));
  ReplaceFile(TestPath(u"bck/x_regularcopy.tmp"_s), "a packing that was cut short");
  Set(u"cassier"_s, u"exit"_s, u"1"_s);
  Set(u"backup"_s, u"backupdir"_s, TestPath(u"bck"_s));
  Set(u"proc_shedule"_s, u"regtask_opertype_1"_s, u"7"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_1"_s, u"1"_s);
  Client({});
  bool moved = false, mounted = false;
  // The start lists the database folder for its drafts right after it holds both folders.
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (moved || step != "list" || path != Db()) return;
    moved = QDir().rename(TestPath(u"bck"_s), TestPath(u"bck.moved"_s)) &&
            QDir().rename(Db(), TestPath(u"db.moved"_s));
    MakeFolders(TestPath(u"bck"_s));
    ReplaceFile(TestPath(u"bck/y_regularcopy.tmp"_s), "hidden beneath the drive");
    mounted = RunProcess(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"none"_s, TestPath(u"bck"_s)}).exit_code == 0;
    ReplaceFile(TestPath(u"bck/z_regularcopy.tmp"_s), "the drive's");
    MakeFolders(Db());
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the new folder's base");
    Client("finish=SHUTDOWN\nrun_ms=150\n");
  });
  const int code = Launch();
  SetStepWatcher({});
  const auto unmount = ScopeGuard([&] {
    if (mounted) RunProcess(u"umount"_s, {u"-l"_s, TestPath(u"bck"_s)});
  });
  ASSERT_TRUE(moved);
  ASSERT_TRUE(mounted);
  EXPECT_EQ(code, kShutdown) << "the finish file at the new database folder is read";
  const QStringList made = QDir(TestPath(u"bck"_s)).entryList({u"*_regularcopy.zip"_s});
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(RunProcess(u"unzip"_s, {u"-p"_s, TestPath(u"bck/"_s + made[0]), u"*1Cv8.1CD"_s}).output,
            "the new folder's base");
  EXPECT_FALSE(FileExists(TestPath(u"bck/z_regularcopy.tmp"_s)));
  EXPECT_TRUE(QDir(TestPath(u"bck.moved"_s)).entryList({u"*_regularcopy.zip"_s}).isEmpty());
  EXPECT_TRUE(FileExists(TestPath(u"bck.moved/x_regularcopy.tmp"_s)));
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_1"), 17);
  // Let go at once: the platform keeps a folder it used lately open for a while.
  ASSERT_EQ(RunProcess(u"umount"_s, {u"-l"_s, TestPath(u"bck"_s)}).exit_code, 0);
  mounted = false;
  EXPECT_EQ(QDir(TestPath(u"bck"_s)).entryList(QDir::Files), QStringList{u"y_regularcopy.tmp"_s});
}

TEST_F(LaunchTest, OldBackupsGoOnlyOnceTheNewArchiveIsWhole) {
  MakeFolders(TestPath(u"bck"_s));
  ReplaceFile(TestPath(u"bck/24_05_01_10_00_00_regularcopy.zip"_s), "the last good backup");
  ReplaceFile(TestPath(u"bck/24_05_01_10_00_00_regularcopy.tmp"_s), "a packing that was cut short");
  clock_.SetNow(DateTime::Make(2030, 1, 2, 10));  // every file made today is years old
  Set(u"backup"_s, u"backupdir"_s, TestPath(u"bck"_s));
  Set(u"cassier"_s, u"archonly1cd"_s, u"1"_s);
  Set(u"proc_shedule"_s, u"regtask_opertype_1"_s, u"7"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_1"_s, u"1"_s);
  Client({});
  ASSERT_TRUE(QFile::rename(Db(u"1Cv8.1CD"_s), Db(u"away"_s)));  // nothing to pack
  Launch();
  EXPECT_EQ(ReadFile(TestPath(u"bck/24_05_01_10_00_00_regularcopy.zip"_s)), "the last good backup");
  EXPECT_FALSE(FileExists(TestPath(u"bck/24_05_01_10_00_00_regularcopy.tmp"_s)));
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_1"), 0);

  ASSERT_TRUE(QFile::rename(Db(u"away"_s), Db(u"1Cv8.1CD"_s)));
  Launch();
  EXPECT_FALSE(FileExists(TestPath(u"bck/24_05_01_10_00_00_regularcopy.zip"_s)));
  EXPECT_EQ(QDir(TestPath(u"bck"_s)).entryList({u"30_01_02_*_regularcopy.zip"_s}).size(), 1);
}

TEST_F(LaunchTest, TaskThatChangesTheDatabaseWaitsForItsSafetyCopy) {
  Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, u"4"_s);  // reindex, before the start
  Set(u"proc_shedule"_s, u"regtask_runtype_0"_s, u"0"_s);
  Client({});
  MakeFolders(Db(u"1Cv8.CSt/in the way"_s));  // no copy can be made
  Launch();
  ASSERT_EQ(Runs().size(), 1u) << "only the cashier's run, no reindex";
  EXPECT_EQ(Text(Runs()[0], "mode"), "ENTERPRISE");
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_0"), 0);

  QDir(Db(u"1Cv8.CSt"_s)).removeRecursively();
  Launch();
  ASSERT_EQ(Runs().size(), 3u);
  EXPECT_EQ(Text(Runs()[1], "mode"), "CONFIG");
  EXPECT_EQ(IniFile(Ini()).Integer(u"proc_shedule", u"regtask_LastRunDateTime_Day_0"), 17);
  EXPECT_FALSE(FileExists(Db(u"1Cv8.CSt"_s))) << "the pass retires its copy";
}

TEST_F(LaunchTest, SystemCommandTaskRunsAndIsStamped) {
  Set(u"proc_shedule"_s, u"regtask_opertype_2"_s, u"2"_s);
  Set(u"proc_shedule"_s, u"regtask_runtype_2"_s, u"0"_s);
  Set(u"proc_shedule"_s, u"regtask_cmdstr_2"_s, u"/bin/sh -c \"echo {npos} > {db}/made; exit 3\""_s);
  Client({});
  Launch();
  EXPECT_EQ(ReadFile(Db(u"made"_s)), "2\n");
  EXPECT_EQ(IniFile(Ini()).Text(u"proc_shedule", u"regtask_LastRunDateTime_Day_2"), u"17");
}

TEST_F(LaunchTest, RunningClientIsEndedOrRefusedByTheSetting) {
  Client("run_ms=60000\n");
  std::vector<std::unique_ptr<StartedProgram>> running;
  for (int i = 0; i < 2; ++i) {
    running.push_back(workstation_.Start(BuildPath(u"bin/1cv8"_s), {u"ENTERPRISE"_s, u"/F"_s, Db()}));
    workstation_.own.insert(running.back()->Id());
  }
  while (Runs().size() < 2) std::this_thread::sleep_for(10ms);  // both have read their part
  Set(u"advancedparams"_s, u"findprocessoption"_s, u"1"_s);
  user_.ExpectMessage(u"Обнаружен уже запущенный процесс 1C предприятия, запуск будет прерван!"_s);
  Launch();
  EXPECT_FALSE(running[0]->Wait(Deadline::After(0ms)));

  Set(u"advancedparams"_s, u"findprocessoption"_s, u"2"_s);
  Client({});
  Launch();
  for (auto& client : running) EXPECT_EQ(client->Wait(Deadline::After(5000ms)), 128 + 9);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Text(runs[2], "C").substr(0, 8), "STARTER+");
}

// A running client is known by the name of the executable it runs, whatever it calls itself, and
// only among the programs of the launcher's account and of the client's: another account's program
// that calls itself the client is neither ended nor in the way.
TEST_F(LaunchTest, OnlyTheClientsProgramUnderTheLaunchersOrTheClientsAccountIsARunningClient) {
  const QString client_copy = TestPath(u"bin/1cv8"_s);  // a program whose own name is the client's
  MakeFolders(FolderOf(client_copy));
  ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, client_copy));
  for (const QString& path : {TestPath(), FolderOf(client_copy), client_copy}) {
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOther | QFile::ReadOther |
                                    QFile::ExeGroup | QFile::ReadGroup);
  }
  const QStringList other = {u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s};
  const QStringList named = {u"bash"_s, u"-c"_s, u"exec -a 1cv8 sleep 60"_s};
  const auto start = [&](const QStringList& command, const char* comm) {
    auto program = workstation_.Start(command.first(), command.mid(1));
    workstation_.own.insert(program->Id());
    const QString name = u"/proc/"_s + QString::number(program->Id()) + u"/comm";
    while (TryReadFile(name).value_or(QByteArray()).trimmed() != comm) std::this_thread::sleep_for(1ms);
    return program;
  };
  const auto own_named = start(named, "sleep");
  const auto other_named = start(other + named, "sleep");
  const auto other_client = start(other + QStringList{client_copy, u"60"_s}, "1cv8");
  const auto running = [](const std::unique_ptr<StartedProgram>& program) {
    return !program->Wait(Deadline::After(0ms)).has_value();
  };

  Client({});
  Set(u"advancedparams"_s, u"findprocessoption"_s, u"1"_s);
  Launch();
  EXPECT_EQ(Runs().size(), 1u) << "the launch is not refused";

  Set(u"advancedparams"_s, u"findprocessoption"_s, u"2"_s);
  const auto own_client = start({client_copy, u"60"_s}, "1cv8");
  Launch();
  EXPECT_EQ(own_client->Wait(Deadline::After(5000ms)), 128 + 9) << "the launcher's own client is ended";
  EXPECT_TRUE(running(own_named));
  EXPECT_TRUE(running(other_named));
  EXPECT_TRUE(running(other_client));
  EXPECT_EQ(Runs().size(), 2u);

  // Started as another account, the client is looked for under that account too.
  Set(u"1c"_s, u"runasuser"_s, u"1"_s);
  Set(u"1c"_s, u"runlogin"_s, u"nobody"_s);
  Set(u"advancedparams"_s, u"findprocessoption"_s, u"1"_s);
  user_.ExpectMessage(u"Обнаружен уже запущенный процесс 1C предприятия, запуск будет прерван!"_s);
  Launch();
  EXPECT_TRUE(running(other_client));
  EXPECT_TRUE(running(other_named));
  EXPECT_EQ(Runs().size(), 2u);
}

// The start mode's shortcut starts this launcher, where the user's desktop session reads it: one
// left by an earlier version in the till's home folder is moved there, and one that names another
// path, as after the installed tree moved, is written again. One the user took away stays away.
TEST_F(LaunchTest, TheStartModesShortcutIsWhereTheDesktopReadsItAndStartsThisLauncher) {
  Client({});
  const QByteArray moved =
      "[Desktop Entry]\nType=Application\nName=Корвел-Т Тиллон\nExec=\"/opt/old/Posgate\"\n";
  const QString autostart = TestPath(u"home/.config/autostart/Корвел-Т Тиллон.desktop"_s);
  const QString desktop = TestPath(u"home/Стол/Корвел-Т Тиллон.desktop"_s);
  WriteFile(TestPath(u"home/.config/user-dirs.dirs"_s), "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
  const auto starts_this = [&](const QString& path) {
    return QString::fromUtf8(TryReadFile(path).value_or(QByteArray()))
        .contains(u"\nExec=\"" + App(u"Posgate"_s) + u"\"\n");
  };

  Set(u"program"_s, u"progruntype"_s, u"2"_s);
  WriteFile(TestPath(u"autostart/Корвел-Т Тиллон.desktop"_s), moved);
  Launch();
  EXPECT_TRUE(starts_this(autostart));
  EXPECT_FALSE(FileExists(TestPath(u"autostart/Корвел-Т Тиллон.desktop"_s)));
  WriteFile(autostart, moved);
  Launch();
  EXPECT_TRUE(starts_this(autostart));

  Set(u"program"_s, u"progruntype"_s, u"1"_s);
  Launch();
  EXPECT_FALSE(FileExists(desktop)) << "the user took the desktop's shortcut away";
  WriteFile(desktop, moved);
  Launch();
  EXPECT_TRUE(starts_this(desktop));
  EXPECT_EQ(Runs().size(), 4u);
}

TEST_F(LaunchTest, SafetyCopyLeftByAnInterruptedPass) {
  ReplaceFile(Db(u"1Cv8.CSt"_s), "the copy");
  Client({});
  user_.ExpectMessage(u"Обнаружен прерванный процесс регламентного обслуживания БД."_s, u"OK"_s);
  Launch();
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the copy");
  EXPECT_FALSE(FileExists(Db(u"1Cv8.CSt"_s))) << "a copy that has done its work is not offered again";
  Launch();  // nothing is asked

  ReplaceFile(Db(u"1Cv8.CSt"_s), "the copy");
  user_.ExpectMessage(u"Обнаружен прерванный процесс регламентного обслуживания БД."_s, u"Отмена"_s);
  Launch();
  EXPECT_FALSE(FileExists(Db(u"1Cv8.CSt"_s)));
  EXPECT_EQ(ReadFile(Db(u"1Cv8_2024_05_17_09_30.CSt"_s)), "the copy");
  Launch();  // nothing is asked again
}

// Two launchers over one database folder: a start takes away a draft that a killed put-back left,
// and leaves one that another launcher still holds locked while it writes or puts back a copy; the
// put-back holds its own draft locked up to the rename that gives it its name.
TEST_F(LaunchTest, AStartLeavesTheDraftThatAnotherLauncherIsPuttingBack) {
  ReplaceFile(Db(u".posgate-5a17c0.tmp"_s), "a killed put-back's draft");
  ReplaceFile(Db(u".posgate-77e1.tmp"_s), "another launcher's copy, half written");
  ChildProcess other(u"flock"_s,
                     {u"-x"_s, u"-o"_s, Db(u".posgate-77e1.tmp"_s), u"-c"_s, u"echo held; exec sleep 60"_s});
  ASSERT_EQ(other.ReadLine(Deadline::After(10s)), QByteArray("held"));
  ReplaceFile(Db(u"1Cv8.CSt"_s), "the copy");
  Client({});
  std::vector<std::pair<QString, bool>> renamed;  // the draft, and whether another could lock it then
  SetStepWatcher([&](std::string_view step, QStringView path) {
    const QString name = FileNameOf(path.toString());
    if (step != "rename" || !name.startsWith(u".posgate-") || name == u".posgate-77e1.tmp") return;
    renamed.emplace_back(name, TryLockExclusive(HeldFolder::Open(Db()).OpenFile(name)));
  });
  user_.ExpectMessage(u"Обнаружен прерванный процесс регламентного обслуживания БД."_s, u"OK"_s);
  Launch();
  SetStepWatcher({});
  EXPECT_FALSE(FileExists(Db(u".posgate-5a17c0.tmp"_s)));
  EXPECT_EQ(ReadFile(Db(u".posgate-77e1.tmp"_s)), "another launcher's copy, half written");
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the copy");
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_FALSE(renamed[0].second) << "the put-back's draft was open to another's lock before its rename";
  other.Kill();
  Launch();
  EXPECT_FALSE(FileExists(Db(u".posgate-77e1.tmp"_s))) << "a draft whose writer is gone is taken away";
}

// A client whose component writes its finish file as the client ends, just after the launcher's
// last look: the word must not be lost, nor the file left to end the next client.
class EndingWithItsWord final : public StartedProgram {
 public:
  explicit EndingWithItsWord(QString finish_file) : finish_file_(std::move(finish_file)) {}
  uint32_t Id() const override { return 1; }
  std::optional<int> Wait(Deadline) override {
    ReplaceFile(finish_file_,
                "\xEF\xBB\xBF"
                "REBOOT\r\n");
    return 0;
  }
  void Kill() override {}

 private:
  QString finish_file_;
};

class FinishAtTheEnd : public TestWorkstation {
 public:
  QString finish_file;
  std::unique_ptr<StartedProgram> Start(const QString&, const QStringList&) override {
    return std::make_unique<EndingWithItsWord>(finish_file);
  }
};

TEST_F(LaunchTest, FinishFileWrittenAsTheClientEndsIsRead) {
  FinishAtTheEnd workstation;
  workstation.finish_file = Db(u"2.zfn"_s);
  CLauncherFlow flow({}, {.workstation = workstation, .status = status_, .program_folder = App()});
  EXPECT_EQ(flow.FinishCode(), kReboot);
  EXPECT_THAT(workstation.actions, ElementsAre(u"reboot"_s));
  EXPECT_FALSE(FileExists(Db(u"2.zfn"_s)));
}

}  // namespace
}  // namespace tillon::posgate
