// A manager run as root over a folder that another account may change: the settings there that
// name a library to load, a program to run or a file to write are refused, and Init says which file
// and why; the same files in root's own folder are taken as they stand.
#include <QDir>
#include <QFile>
#include <algorithm>

#include "host/testing/till_host.h"
#include "payments/manager/logger.h"
#include "payments/manager/tests/manager_fixture.h"
#include "platform/core/code_page.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"

namespace tillon::tendora {
namespace {

constexpr Ownership kNobody{.account = 65534, .group = 65534};

bool Mapped(const QString& library) {
  QFile maps(u"/proc/self/maps"_s);
  if (!maps.open(QIODevice::ReadOnly)) throw Error(u"no /proc/self/maps"_s);
  return QString::fromUtf8(maps.readAll()).contains(library);
}

// What another account did to the folder of the ini files.
enum class Foreign {
  kNone,          // root's folder and files, as a root till sets them up
  kFolder,        // the folder and its files are that account's
  kSettingsFile,  // root's folder, but the account's own "Tendora_Settings.ini"
  kOpenSettings,  // root's folder, "Tendora_Settings.ini" open to every account's writes
};

struct Case {
  const char* name;
  Foreign foreign;
  const char* refused_file;  // named in the error
  const char* reason;
};

class ManagerTrust : public ManagerTest, public testing::WithParamInterface<Case> {};

TEST_P(ManagerTrust, SettingsThatLoadRunOrWriteComeOnlyFromFilesNoOtherAccountChanges) {
  ASSERT_TRUE(RunsAsRoot());
  const Case c = GetParam();
  const QString root_file = TestPath(u"root/secret.txt"_s);
  MakeFolders(TestPath(u"root"_s));
  ReplaceFile(root_file, "root's own\n", FileAccess::kOwnerOnly);
  const QString mark = TestPath(u"archived.mark"_s);
  RemoveFile(mark);

  for (const bool own : {false, true}) {
    const QString folder = TestPath(own ? u"own/"_s : u"foreign/"_s);
    TLogger::Instance().Apply(LogSettings{});  // what an earlier Init set writes nowhere here
    QDir(folder).removeRecursively();
    MakeFolders(folder);
    const QString library = folder + u"evil.so"_s;
    ASSERT_TRUE(QFile::copy(Probe(u"12"_s), library));
    const QString log = folder + u"t.log"_s;
    ReplaceFile(log, "2020.01.01 10:00:00.000 Finished\r\n");  // a day past: the next line archives it
    ReplaceFile(folder + u"Tendora.ini"_s, ToAnsi(u"[4]\r\nname=evil\r\nDll=%1\r\n"_s.arg(library)));
    ReplaceFile(folder + u"Tendora_ActivePay.ini"_s, "[4]\r\nactive=1\r\n");
    ReplaceFile(folder + u"Tendora_Settings.ini"_s,
                ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1\r\narchperiod=1\r\ncompress=1\r\n"
                       u"archcommand=/usr/bin/touch %2\r\n"_s.arg(
                           c.foreign == Foreign::kOpenSettings ? root_file : log, mark)));
    if (!own) {
      switch (c.foreign) {
        case Foreign::kFolder:
          for (const QString& name : QDir(folder).entryList(QDir::Files)) GiveTo(folder + name, kNobody);
          GiveTo(folder, kNobody);
          break;
        case Foreign::kSettingsFile: GiveTo(folder + u"Tendora_Settings.ini"_s, kNobody); break;
        case Foreign::kOpenSettings:
          QFile::setPermissions(folder + u"Tendora_Settings.ini"_s, QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ReadGroup | QFile::WriteGroup |
                                                                        QFile::ReadOther | QFile::WriteOther);
          break;
        case Foreign::kNone: break;
      }
    }
    // A folder of the cashier's own read by the cashier's process passes the same check: its
    // account is the one running.
    manager_ = std::make_shared<Trovin>();
    const int32_t result = Call(u"Init", {folder}).ToInt();
    if (!own && c.foreign != Foreign::kSettingsFile && c.foreign != Foreign::kOpenSettings) {
      EXPECT_FALSE(Mapped(library)) << c.name << ": another account's library was loaded";
    }
    if (own) {
      EXPECT_EQ(result, 1) << c.name << ": " << LastErrorMsg().toStdString();
      EXPECT_TRUE(Mapped(library)) << c.name;
      EXPECT_TRUE(Eventually([&] { return FileExists(mark); })) << c.name << ": the archiver did not run";
      EXPECT_TRUE(ReadFile(c.foreign == Foreign::kOpenSettings ? root_file : log).contains("Initialisation"))
          << c.name << ": the log named was not written";
    } else {
      EXPECT_EQ(result, 0) << c.name;
      const QString message = LastErrorMsg();
      EXPECT_TRUE(message.contains(folder + QString::fromLatin1(c.refused_file)) &&
                  message.contains(QString::fromUtf8(c.reason)) && message.contains(u"root"))
          << c.name << ": " << message.toStdString();
      EXPECT_FALSE(FileExists(mark)) << c.name << ": the archiver ran";
      EXPECT_EQ(ReadFile(root_file), "root's own\n") << c.name << ": root's file was written";
      EXPECT_EQ(ReadFile(log), "2020.01.01 10:00:00.000 Finished\r\n") << c.name;
    }
    Call(u"Done");
    RemoveFile(mark);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ManagerTrust,
    testing::Values(Case{"folder of another account", Foreign::kFolder, "Tendora.ini",
                         "принадлежит другой учётной записи"},
                    Case{"settings of another account", Foreign::kSettingsFile, "Tendora_Settings.ini",
                         "принадлежит другой учётной записи"},
                    Case{"settings anyone may write, naming root's file", Foreign::kOpenSettings,
                         "Tendora_Settings.ini", "открыт для записи всем учётным записям"}),
    [](const testing::TestParamInfo<Case>& info) {
      return std::string(std::array{"AnothersFolder", "AnothersSettings", "SettingsOpenToAll"}[info.index]);
    });

QString CashiersFolder() { return TestPath(u"cashier/"_s); }

// A till of one account: the cashier's process over the cashier's own folder.
TILLON_TEST_CHILD(CashiersTill) {
  auto manager = std::make_shared<Trovin>();
  std::vector<Variant> path{CashiersFolder()};
  const int32_t result =
      manager->Invoke(*manager->FindMember(u"Init"), InvokeKind::kCall, path).ValueOrRaise().ToInt();
  std::vector<Variant> none;
  manager->Invoke(*manager->FindMember(u"Done"), InvokeKind::kCall, none);
  return result == 1 && Mapped(CashiersFolder() + u"evil.so"_s) ? 0 : 1 + result;
}

TEST(ManagerOfOneAccount, ACashiersOwnFolderServesTheCashiersTillAsBefore) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = CashiersFolder();
  MakeFolders(folder);
  ASSERT_TRUE(QFile::copy(BuildPath(u"lib/PaymentProbe12.so"_s), folder + u"evil.so"_s));
  ReplaceFile(folder + u"Tendora.ini"_s, ToAnsi(u"[4]\r\nname=card\r\nDll=%1evil.so\r\n"_s.arg(folder)));
  ReplaceFile(folder + u"Tendora_ActivePay.ini"_s, "[4]\r\nactive=1\r\n");
  ReplaceFile(folder + u"Tendora_Settings.ini"_s,
              ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1t.log\r\n"_s.arg(folder)));
  for (const QString& name : QDir(folder).entryList(QDir::Files)) GiveTo(folder + name, kNobody);
  GiveTo(folder, kNobody);
  QFile::setPermissions(TestPath(), QFile::permissions(TestPath()) | QFile::ExeOther);  // the way in
  const ProcessResult run = RunProcess(
      u"setpriv"_s, QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, ProgramPath()} +
                        ChildArguments("CashiersTill"));
  EXPECT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  EXPECT_TRUE(ReadFile(folder + u"t.log"_s).contains("Initialisation finished. Result=1"));
}

// The same through the built module in the real tillhost, as root: another account's folder naming a
// library, a log of root's and an archiver gets an Init that fails and says why, and nothing loaded,
// written or run.
TEST_F(ManagerTest, TheBuiltManagerRefusesAnotherAccountsFolder) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = TestPath(u"foreign/"_s);
  MakeFolders(folder);
  const QString library = folder + u"evil.so"_s;
  ASSERT_TRUE(QFile::copy(Probe(u"12"_s), library));
  const QString root_file = TestPath(u"secret.txt"_s);
  ReplaceFile(root_file, "2020.01.01 10:00:00.000 root's own\r\n", FileAccess::kOwnerOnly);
  const QString mark = TestPath(u"archived.mark"_s);
  ReplaceFile(folder + u"Tendora.ini"_s, ToAnsi(u"[4]\r\nname=evil\r\nDll=%1\r\n"_s.arg(library)));
  ReplaceFile(folder + u"Tendora_ActivePay.ini"_s, "[4]\r\nactive=1\r\n");
  ReplaceFile(folder + u"Tendora_Settings.ini"_s,
              ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1\r\narchperiod=1\r\ncompress=1\r\n"
                     u"archcommand=/usr/bin/touch %2\r\n"_s.arg(root_file, mark)));
  for (const QString& name : QDir(folder).entryList(QDir::Files)) GiveTo(folder + name, kNobody);
  GiveTo(folder, kNobody);
  TillHost host;
  host.New("Tendora.Trovin", "pay");
  EXPECT_EQ(host.Call("pay", "Init", {folder.toStdString()}), 0);
  const QString message = QString::fromStdString(host.Get("pay", "LastErrorMsg").get<std::string>());
  EXPECT_TRUE(message.contains(folder + u"Tendora.ini"_s) && message.contains(u"другой учётной записи"))
      << message.toStdString();
  const QString maps = QString::fromUtf8(ReadFile(u"/proc/%1/maps"_s.arg(host.Process().Id())));
  ASSERT_TRUE(maps.contains(u"/Tendora.so"_s)) << "the manager's own module is not seen";
  EXPECT_FALSE(maps.contains(library)) << "another account's library was loaded";
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_FALSE(FileExists(mark)) << "the archiver ran";
  EXPECT_EQ(ReadFile(root_file), "2020.01.01 10:00:00.000 root's own\r\n") << "root's file was written";
}

// Root's own settings naming an archiver in another account's folder: root's program copied there,
// or a script planted there. Neither is run, and the log says which file and who may change it; the
// same programs in root's folder are run.
TEST_F(ManagerTest, TheBuiltManagerRunsNoArchiverThatAnotherAccountMayChange) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    QByteArray program;  // the archiver's content
    bool theirs;
  };
  const QByteArray touch = ReadFile(u"/usr/bin/touch"_s);
  const Case cases[] = {
      {"root's program, copied by another account", touch, true},
      {"a script planted by another account", "#!/bin/sh\necho ran > \"$1\"\n", true},
      {"root's program in root's folder", touch, false},
      {"root's script in root's folder", "#!/bin/sh\necho ran > \"$1\"\n", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const QString folder = TestPath(u"arch%1/"_s.arg(++index)), tools = TestPath(u"tools%1/"_s.arg(index));
    const QString mark = TestPath(u"archived%1.mark"_s.arg(index)), archiver = tools + u"archiver"_s;
    MakeFolders(folder);
    MakeFolders(tools);
    ReplaceFile(archiver, c.program, FileAccess::kProgram);
    if (c.theirs) {
      GiveTo(archiver, kNobody);
      GiveTo(tools, kNobody);
    }
    ReplaceFile(folder + u"t.log"_s, "2020.01.01 10:00:00.000 Finished\r\n");  // a day past
    ReplaceFile(folder + u"Tendora.ini"_s, "");
    ReplaceFile(folder + u"Tendora_Settings.ini"_s,
                ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1t.log\r\narchperiod=1\r\ncompress=1\r\n"
                       u"archcommand=%2 %3\r\n"_s.arg(folder, archiver, mark)));
    TillHost host;
    host.New("Tendora.Trovin", "pay");
    host.Call("pay", "Init", {folder.toStdString()});
    host.Call("pay", "Done");
    EXPECT_EQ(host.Finish(), 0) << c.name;
    const QString log = FromAnsi(ReadFile(folder + u"t.log"_s));
    if (!c.theirs) {
      EXPECT_TRUE(FileExists(mark)) << c.name << ": the archiver did not run\n" << log.toStdString();
      continue;
    }
    EXPECT_FALSE(FileExists(mark)) << c.name << ": another account's program ran";
    EXPECT_TRUE(log.contains(u"Архиватор не запущен") && log.contains(archiver) &&
                log.contains(u"принадлежит другой учётной записи (uid 65534)"))
        << c.name << ": " << log.toStdString();
  }
}

// Whether the process maps the file `inode`: the name in the map may be any that the file had.
bool MapsFile(int64_t pid, int64_t inode) {
  for (const QByteArray& line : ReadFile(u"/proc/%1/maps"_s.arg(pid)).split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 5 && fields[4].toLongLong() == inode) return true;
  }
  return false;
}

// A log that another account made huge in its folder, or that grew so, costs the manager no more
// memory than its first line's stamp and its last lines: its Init and the archiving of a day past
// read no more of it, and the day's lines go on.
TEST_F(ManagerTest, AHugeLogIsNeverReadWhole) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = TestPath(u"mgr/"_s), theirs = TestPath(u"theirs/"_s), log = theirs + u"t.log"_s;
  MakeFolders(folder);
  MakeFolders(theirs);
  ReplaceFile(folder + u"Tendora.ini"_s, "");
  ReplaceFile(folder + u"Tendora_ActivePay.ini"_s, "");
  ReplaceFile(folder + u"Tendora_Settings.ini"_s,
              ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1\r\narchperiod=1\r\n"_s.arg(log)));
  constexpr int64_t kHuge = int64_t{1} << 30;
  ReplaceFile(log, "2020.01.01 10:00:00.000 Started\r\n");
  ASSERT_EQ(RunProcess(u"truncate"_s, {u"-s"_s, QString::number(kHuge), log}).exit_code, 0);
  AppendToFile(log, "\r\n2020.01.02 10:00:00.000 Finished\r\n");
  GiveTo(log, kNobody);
  GiveTo(theirs, kNobody);

  TillHost host;
  host.New("Tendora.Trovin", "pay");
  EXPECT_EQ(host.Call("pay", "Init", {folder.toStdString()}), 1);
  const QByteArrayList status = ReadFile(u"/proc/%1/status"_s.arg(host.Process().Id())).split('\n');
  const auto peak =
      std::ranges::find_if(status, [](const QByteArray& line) { return line.startsWith("VmHWM:"); });
  ASSERT_NE(peak, status.end());
  RecordProperty("peak", peak->mid(6).simplified().toStdString());
  EXPECT_LT(peak->mid(6).trimmed().split(' ').first().toLongLong(), 256 * 1024) << peak->toStdString();
  EXPECT_EQ(host.Call("pay", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
  // The day past was archived under its first line's stamp, and the new log has the day's lines.
  EXPECT_TRUE(FileExists(theirs + u"t_20200101100000_20200102100000.log"_s))
      << QDir(theirs).entryList().join(u' ').toStdString();
  EXPECT_TRUE(ReadFile(log).contains("Initialisation"));
}

// What another account puts in the way of a root till whose manager folder is root's own.
enum class Trap {
  kSwapped,  // the folder lies in that account's home, which puts its own at the path meanwhile
  kLibrary,  // a module library in root's folder belongs to that account
  kPipe,     // a pipe stands at "Tendora_ActivePay.ini"
  kLogPipe,  // a pipe stands at the log's name
};

class ManagerFolderTrap : public ManagerTest, public testing::WithParamInterface<Trap> {};

TEST_P(ManagerFolderTrap, NothingOfAnotherAccountIsLoadedAndNothingIsWaitedOn) {
  ASSERT_TRUE(RunsAsRoot());
  const Trap trap = GetParam();
  const QString home = TestPath(u"home/"_s), folder = home + u"mgr/"_s, theirs = home + u"theirs/"_s;
  MakeFolders(folder);
  MakeFolders(theirs);
  const QString slow = TestPath(u"slow.so"_s);
  ASSERT_TRUE(QFile::copy(Probe(u"12"_s), slow));
  for (const QString& at : {folder, theirs}) {
    ASSERT_TRUE(QFile::copy(Probe(u"12"_s), at + u"Mod.so"_s));
    ReplaceFile(at + u"Tendora.ini"_s,
                ToAnsi(u"[1]\r\nname=slow\r\nDll=%1\r\n[2]\r\nname=card\r\nDll=Mod.so\r\n"_s.arg(slow)));
    ReplaceFile(at + u"Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n[2]\r\nactive=1\r\n");
  }
  for (const QString& name : QDir(theirs).entryList(QDir::Files)) GiveTo(theirs + name, kNobody);
  GiveTo(theirs, kNobody);
  ProcessOptions options;
  if (trap == Trap::kSwapped) {
    // Their home: a module from beneath it is refused, and so is what they swap in.
    GiveTo(home, kNobody);
    // The first module takes its time, and meanwhile the folders change places.
    options.environment = {{u"PROBE_INFO_COMMAND"_s, u"mv %1mgr %1held && mv %1theirs %1mgr"_s.arg(home)}};
  } else if (trap == Trap::kLibrary) {
    GiveTo(folder + u"Mod.so"_s, kNobody);
  } else if (trap == Trap::kLogPipe) {
    ReplaceFile(folder + u"Tendora_Settings.ini"_s,
                ToAnsi(u"[LOG]\r\nenabled=1\r\nfilename=%1t.log\r\narchperiod=1\r\n"_s.arg(folder)));
    ASSERT_EQ(RunProcess(u"mkfifo"_s, {folder + u"t.log"_s}).exit_code, 0);
  } else {
    RemoveFile(folder + u"Tendora_ActivePay.ini"_s);
    ASSERT_EQ(RunProcess(u"mkfifo"_s, {folder + u"Tendora_ActivePay.ini"_s}).exit_code, 0);
  }
  const int64_t their_library =
      HeldFolder::Open(trap == Trap::kLibrary ? folder : theirs).Look(u"Mod.so")->inode;

  TillHost host({}, options);
  host.New("Tendora.Trovin", "pay");
  const int32_t result = host.Call("pay", "Init", {folder.toStdString()}).get<int32_t>();
  // A log that cannot be written loses its lines, and nothing more.
  EXPECT_EQ(result == 1, trap == Trap::kLogPipe);
  if (trap == Trap::kSwapped) {
    // The settings lie beneath their home, which they may rename away: refused before any module
    // loads, so that the folders never change places under a module.
    EXPECT_FALSE(FileExists(home + u"held/Tendora.ini"_s)) << "a module ran from beneath their home";
    EXPECT_THAT(host.Get("pay", "LastErrorMsg").get<std::string>(),
                testing::HasSubstr("принадлежит другой учётной записи (uid 65534)"));
  }
  EXPECT_FALSE(MapsFile(host.Process().Id(), their_library)) << "another account's library was loaded";
  if (trap == Trap::kPipe) {
    EXPECT_THAT(host.Get("pay", "LastErrorMsg").get<std::string>(),
                testing::HasSubstr("Tendora_ActivePay.ini"));
  }
  EXPECT_EQ(host.Call("pay", "Done"), 1);
  EXPECT_EQ(host.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , ManagerFolderTrap, testing::Values(Trap::kSwapped, Trap::kLibrary, Trap::kPipe, Trap::kLogPipe),
    [](const testing::TestParamInfo<Trap>& info) {
      return std::string(std::array{"FolderSwapped", "LibraryOfAnother", "Pipe", "LogPipe"}[info.index]);
    });

}  // namespace
}  // namespace tillon::tendora
