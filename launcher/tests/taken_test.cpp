// What a root launcher takes as instructions from the cashier's folders: a task's script, a script
// that root's own script calls, a backup list, the settings update file and its folder, the update
// key, and the packages it runs. Each run is the built launcher's, as root, over a database folder
// of the other account (65534), with keys of the test's own.
#include <sys/stat.h>

#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/package_check.h"
#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

using ::testing::HasSubstr;

constexpr char kCashier[] = "65534:65534";

class TakenTest : public LaunchTest {
 protected:
  TakenTest() {
    for (const QString& who : {u"root"_s, u"cashier"_s}) {
      RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                                u"ec_paramgen_curve:P-256"_s, u"-out"_s, TestPath(who + u"-private.pem")});
      RunProcess(u"openssl"_s, {u"pkey"_s, u"-in"_s, TestPath(who + u"-private.pem"), u"-pubout"_s, u"-out"_s,
                                TestPath(who + u"-public.pem")});
    }
    Set(u"advancedparams"_s, u"update_key"_s, TestPath(u"root-public.pem"_s));
    Set(u"backup"_s, u"backupdir"_s, TestPath(u"bck"_s));
    MakeFolders(TestPath(u"bck"_s));
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    Client("afterpack=0\\nall is well\n");
    // What root runs when it takes what the cashier wrote: it leaves its account's number.
    ReplaceFile(TestPath(u"mark.sh"_s), "id -u > " + Ran().toUtf8() + "\n");
  }

  QString Ran() const { return TestPath(u"ran"_s); }
  QString Package(const QString& name = {}) const { return Db(u"ExtFiles/SelfUpdateEx/Pack1/"_s + name); }
  QString Log() const {
    QString log = FromAnsi(TryReadFile(Db(u"posgate.log"_s)).value_or(QByteArray()));
    return log +
           FromAnsi(TryReadFile(Db(u"ExtFiles/SelfUpdateEx/Journals/Pack1.jnl"_s)).value_or(QByteArray()));
  }

  // One maintenance task in the first slot, due at every start.
  void Task(int kind, const QString& command) {
    Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, QString::number(kind));
    Set(u"proc_shedule"_s, u"regtask_runtype_0"_s, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_shedule_0"_s, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_cmdstr_0"_s, command);
  }

  // The package of the first pending item, its list signed with `key`.
  void MakePackage(const QByteArray& script, const QString& key = TestPath(u"root-private.pem"_s)) {
    MakeFolders(Package());
    ReplaceFile(Package(u"update.run"_s), script);
    ReplaceFile(Package(u"start.sem"_s), "BEFORE\r\n");
    Sign(key);
    ReplaceFile(Db(u"ExtFiles/SelfUpdateEx/UpdateList.txt"_s), "Pack1\r\n");
  }
  void Sign(const QString& key, const QString& package = {}) {
    const QString folder = package.isEmpty() ? Package() : package;
    QByteArray manifest;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      const QString name = QDir(folder).relativeFilePath(path);
      if (name.startsWith(u"manifest.sha256")) continue;
      manifest += QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex() + "  " +
                  name.toUtf8() + "\n";
    }
    ReplaceFile(JoinPath(folder, u"manifest.sha256"_s), manifest);
    ReplaceFile(TestPath(u"manifest"_s), manifest);
    ASSERT_EQ(RunProcess(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, u"-sign"_s, key, u"-out"_s,
                                        JoinPath(folder, u"manifest.sha256.sig"_s), TestPath(u"manifest"_s)})
                  .exit_code,
              0);
  }

  // The database folder and all it holds become the cashier's, but for `roots`, then the built
  // launcher starts as root, without a display.
  ProcessResult Start(const QStringList& roots = {}, const QStringList& before = {}) {
    EXPECT_EQ(RunProcess(u"chown"_s, {u"-R"_s, QString::fromLatin1(kCashier), Db()}).exit_code, 0);
    if (!roots.isEmpty()) {
      EXPECT_EQ(RunProcess(u"chown"_s, QStringList{u"0:0"_s} + roots).exit_code, 0);
    }
    QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
    if (!FileExists(App(u"Posgate"_s)) || FileSize(App(u"Posgate"_s)) < 1000) {
      ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
      QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return RunProcess(u"env"_s, QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s} + before +
                                    QStringList{App(u"Posgate"_s), u"-d"_s});
  }
  // The same under `strace -f`: the launcher's own file calls (not those of the programs it starts)
  // that name a path beneath the database folder, or beneath `under` when given.
  std::vector<std::string> StartTraced(const QStringList& roots, int& calls, const QString& under = {}) {
    const QString trace = TestPath(u"calls.txt"_s);
    Start(roots, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                     QStringList{u"-o"_s, trace, u"-e"_s, u"trace=%file"_s});
    const QByteArray beneath = ((under.isEmpty() ? Db() : under) + u"/").toUtf8();
    std::set<QByteArray> others;
    std::vector<std::string> named;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      const QByteArray pid = line.left(line.indexOf(' '));
      if (line.isEmpty() || others.contains(pid)) continue;
      if (line.contains(" execve(") && !line.contains("Posgate\"")) {
        others.insert(pid);
        continue;
      }
      ++calls;
      QByteArray asked = line;
      if (line.contains(" readlink(") || line.contains(" readlinkat(")) {
        const qsizetype open = line.indexOf('"');
        asked = line.left(line.indexOf('"', open + 1) + 1);
      }
      if (asked.contains("\"" + beneath)) named.push_back(line.toStdString());
    }
    RemoveFile(trace);
    return named;
  }
};

// Each file that root would take as instructions lies where the cashier may change it, or in a
// folder of root's that lies in the cashier's folder: it is refused and left in place, the log
// names it and the cashier's account, and nothing it says runs as root.
TEST_F(TakenTest, WhatTheCashierMayChangeIsNeverTakenAsInstructions) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString refused;  // the file that the log names
  };
  const QByteArray evil = "sh " + TestPath(u"mark.sh"_s).toUtf8() + "\r\n";
  const Case cases[] = {
      {"a task's script",
       [&] {
         ReplaceFile(Db(u"tasks.run"_s), evil);
         Task(8, u"{db}\\tasks.run"_s);
       },
       Db(u"tasks.run"_s)},
      {"a script that root's own script calls",
       [&] {
         ReplaceFile(Db(u"inner.run"_s), evil);
         ReplaceFile(TestPath(u"own.run"_s), "script {db}\\inner.run\r\n");
         Task(8, TestPath(u"own.run"_s));
       },
       Db(u"inner.run"_s)},
      {"the include list of a listed backup",
       [&] {
         Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
         ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "ExtFiles\r\n");
         MakePackage(evil);
       },
       Db(u"ExtFiles/posgateer_include_backuplist.lst"_s)},
      {"the settings update file",
       [&] {
         ReplaceFile(Db(u"Posgate.sett"_s), "[1c]\r\nexefile1c=/bin/sh\r\n[cassier]\r\npos=9\r\n");
         Set(u"advancedparams"_s, u"upgrade_settings"_s, Db());
         Task(2, u"/bin/true"_s);  // a task loads the settings again: still one line
       },
       Db(u"Posgate.sett"_s)},
      {"a settings folder of root's in the cashier's folder",
       [&] {
         MakeFolders(Db(u"drop"_s));
         ReplaceFile(Db(u"drop/Posgate.sett"_s), "[1c]\r\nexefile1c=/bin/sh\r\n[cassier]\r\npos=9\r\n",
                     FileAccess::kOwnerOnly);
         Set(u"advancedparams"_s, u"upgrade_settings"_s, Db(u"drop"_s));
       },
       Db(u"drop/Posgate.sett"_s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const QByteArray before = ReadFile(c.refused);
    const bool settings = c.refused.endsWith(u"Posgate.sett");
    // Root's folder inside the cashier's stays root's: only what lies above it is the cashier's.
    int calls = 0;
    const std::vector<std::string> named = StartTraced(
        c.refused.contains(u"/drop/") ? QStringList{Db(u"drop"_s), c.refused} : QStringList{}, calls);
    RecordProperty(std::string(c.name) + ": calls traced, calls at a path beneath",
                   std::to_string(calls) + ", " + std::to_string(named.size()));
    std::string all;
    for (const std::string& line : named) all += line + "\n";
    EXPECT_TRUE(named.empty()) << named.size() << " of " << calls << " calls:\n" << all;
    const QString log = Log();
    EXPECT_THAT(log.toStdString(), HasSubstr(("Файл \"" + c.refused + u"\" не принят").toStdString()));
    EXPECT_THAT(log.toStdString(), HasSubstr("его может изменить учётная запись 65534"));
    EXPECT_FALSE(FileExists(Ran())) << "root ran what the cashier wrote: " << ReadFile(Ran()).toStdString();
    EXPECT_EQ(ReadFile(c.refused), before) << "the refused file stays";
    if (settings) {
      EXPECT_EQ(log.count(u"не принят"_s), 1) << "logged once a start:\n" << log.toStdString();
      EXPECT_EQ(IniFile(Ini()).Integer(u"cassier", u"pos", 0), 2) << "the cashier's settings merged";
    }
    // The next case starts afresh.
    Set(u"advancedparams"_s, u"upgrade_settings"_s, u""_s);
    Set(u"backup"_s, u"backup_upgrade_type"_s, u"0"_s);
    Task(0, {});
    QDir(Db()).removeRecursively();
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    Client("afterpack=0\\nall is well\n");
    if (HasFailure()) ADD_FAILURE() << log.toStdString();
  }
}

// A package runs only under a key that no account but root may change, only whole, and a launcher
// that it brings only when no older than the running one: else it is refused, left as it was, and
// nothing of it runs.
TEST_F(TakenTest, APackageRunsOnlyUnderRootsKeyWholeAndWithNoOlderLauncher) {
  ASSERT_TRUE(RunsAsRoot());
  const QByteArray mark = "sh " + TestPath(u"mark.sh"_s).toUtf8() + "\r\n";
  const QByteArray launcher = ReadFile(BuildPath(u"bin/Posgate"_s));
  const QString version = ModuleFileVersion(BuildPath(u"bin/Posgate"_s));
  ASSERT_FALSE(version.isEmpty());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QStringList roots;  // what stays root's in the cashier's folder
    QString said;       // what the refusal says
  };
  const Case cases[] = {
      {"the cashier's own key",
       [&] {
         ReplaceFile(Db(u"key.pem"_s), ReadFile(TestPath(u"cashier-public.pem"_s)));
         Set(u"advancedparams"_s, u"update_key"_s, Db(u"key.pem"_s));
         MakePackage(mark, TestPath(u"cashier-private.pem"_s));
       },
       {},
       u"Файл \"" + Db(u"key.pem"_s) + u"\" не принят: файл \"" + Db(u"key.pem"_s) +
           u"\" принадлежит другой учётной записи (uid 65534); его может изменить учётная запись 65534"},
      {"root's key in a folder of root's inside the cashier's",
       [&] {
         MakeFolders(Db(u"keys"_s));
         ReplaceFile(Db(u"keys/key.pem"_s), ReadFile(TestPath(u"cashier-public.pem"_s)));
         Set(u"advancedparams"_s, u"update_key"_s, Db(u"keys/key.pem"_s));
         MakePackage(mark, TestPath(u"cashier-private.pem"_s));
       },
       {Db(u"keys"_s), Db(u"keys/key.pem"_s)},
       u"Файл \"" + Db(u"keys/key.pem"_s) + u"\" не принят: каталог \"" + Db() +
           u"\" принадлежит другой учётной записи (uid 65534); его может изменить учётная запись 65534"},
      {"a listed file gone",
       [&] {
         MakeFolders(Package());
         ReplaceFile(Package(u"part1.run"_s), "touch {db}/ExtFiles/part1.txt done\r\n");
         MakePackage("script {updt}/part1.run igner\r\n" + mark);
         ASSERT_TRUE(RemoveFile(Package(u"part1.run"_s)));
       },
       {},
       u"В пакете нет файла из подписанного списка: part1.run"_s},
      {"an older launcher",
       [&] {
         QByteArray older = launcher;
         const QByteArray running = version.toLatin1() + '\0';
         ASSERT_EQ(older.count(running), 1);
         QByteArray lower = running;
         for (char& c : lower)
           if (c >= '1' && c <= '9') c = '0';
         older.replace(running, lower);
         MakeFolders(Package());
         ReplaceFile(Package(u"Posgate.new"_s), older);
         ReplaceFile(Package(u"StrtUpBeg.sem"_s), "{updt}/Posgate.new\r\n");
         MakePackage(mark);
       },
       {},
       u"старше работающей "_s + version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    QStringList files;
    for (QDirIterator it(Package(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      files << it.next();
    files.sort();
    const ProcessResult run = Start(c.roots);
    const QString log = Log();
    EXPECT_THAT(log.toStdString(), HasSubstr(c.said.toStdString()));
    EXPECT_FALSE(FileExists(Ran())) << "root ran the package: " << ReadFile(Ran()).toStdString();
    EXPECT_FALSE(FileExists(Db(u"ExtFiles/part1.txt"_s)));
    EXPECT_EQ(ReadFile(App(u"Posgate"_s)), launcher) << "the running launcher was replaced";
    QStringList left;
    for (QDirIterator it(Package(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      left << it.next();
    left.sort();
    EXPECT_EQ(left, files) << "the package was changed";
    if (HasFailure()) ADD_FAILURE() << run.error_output.toStdString() << log.toStdString();
    Set(u"advancedparams"_s, u"update_key"_s, TestPath(u"root-public.pem"_s));
    QDir(Db()).removeRecursively();
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    Client("afterpack=0\\nall is well\n");
  }
}

// An older launcher, signed as it may be, never takes the running one's place on any road: the fixed
// update folder's, a package's after the client's run, or the one that a package's script leaves
// beside the launcher. Each is refused with both versions named, and the running launcher stays.
TEST_F(TakenTest, AnOlderLauncherIsRefusedOnEveryRoad) {
  ASSERT_TRUE(RunsAsRoot());
  const QByteArray launcher = ReadFile(BuildPath(u"bin/Posgate"_s));
  const QString version = ModuleFileVersion(BuildPath(u"bin/Posgate"_s));
  QByteArray older = launcher;
  const QByteArray running = version.toLatin1() + '\0';
  ASSERT_EQ(older.count(running), 1);
  QByteArray lower = running;
  for (char& c : lower)
    if (c >= '1' && c <= '9') c = '0';
  older.replace(running, lower);
  ReplaceFile(TestPath(u"older"_s), older);
  const QString fixed = Db(u"ExtFiles/SelfUpdate/"_s);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString said;
  };
  const Case cases[] = {
      {"the fixed update folder's",
       [&] {
         MakeFolders(fixed);
         ReplaceFile(fixed + u"Posgate.new", older);
         ReplaceFile(fixed + u"StrtUpBeg.sem", "{updt}/Posgate.new\r\n");
         Sign(TestPath(u"root-private.pem"_s), fixed);
       },
       u"Новый стартер из папки " + fixed.chopped(1) + u" отклонён!\nВерсия стартера " +
           QString::fromLatin1(lower.chopped(1))},
      {"a package's after the client's run",
       [&] {
         MakeFolders(Package());
         ReplaceFile(Package(u"Posgate.new"_s), older);
         ReplaceFile(Package(u"StrtUpAfter.sem"_s), "{updt}/Posgate.new\r\n");
         MakePackage("sh /bin/true\r\n");
         ReplaceFile(Package(u"start.sem"_s), "AFTER_FINISH\r\n");
         Sign(TestPath(u"root-private.pem"_s));
       },
       u"Новый стартер из папки " + Package().chopped(1) + u" отклонён!\nВерсия стартера"},
      {"the one a package's script leaves beside it",
       [&] {
         ReplaceFile(TestPath(u"leave.sh"_s), "#!/bin/sh\ncp " + TestPath(u"older"_s).toUtf8() + " " +
                                                  App(u"Posgate.bck"_s).toUtf8() + "\n");
         QFile::setPermissions(TestPath(u"leave.sh"_s), QFileDevice::Permissions(0x7755));
         MakePackage("sh " + TestPath(u"leave.sh"_s).toUtf8() + "\r\n");
       },
       u"Новый стартер " + App(u"Posgate.bck"_s) + u" не установлен: Версия стартера"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const ProcessResult run = Start();
    const QString log = Log();
    EXPECT_THAT(log.toStdString(), HasSubstr(c.said.toStdString()));
    EXPECT_THAT(log.toStdString(), HasSubstr(("старше работающей " + version).toStdString()));
    EXPECT_EQ(ReadFile(App(u"Posgate"_s)), launcher) << "the running launcher was replaced";
    if (HasFailure()) ADD_FAILURE() << run.error_output.toStdString() << log.toStdString();
    RemoveFile(App(u"Posgate.bck"_s));
    QDir(Db()).removeRecursively();
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    Client("afterpack=0\\nall is well\n");
  }
}

// The launcher's own program lies in a folder of root's inside the cashier's folder, which the
// cashier may rename away and replace: root installs no launcher there, neither one a script leaves
// beside it nor a newer one that a signed package brings, starts none from there again, and takes
// no settings that lie beside it. Each is refused, left in place, and named in the log with who may
// change it.
TEST_F(TakenTest, ALauncherInTheCashiersFolderIsNeitherReplacedRestartedNorConfiguredFromThere) {
  ASSERT_TRUE(RunsAsRoot());
  const QByteArray launcher = ReadFile(BuildPath(u"bin/Posgate"_s));
  const QString version = ModuleFileVersion(BuildPath(u"bin/Posgate"_s));
  ASSERT_FALSE(version.isEmpty());
  // A launcher of a higher version, as a vendor would ship one.
  QByteArray newer = launcher;
  const QByteArray running = version.toLatin1() + '\0';
  ASSERT_EQ(newer.count(running), 1);
  QByteArray higher = running;
  for (char& c : higher)
    if (c >= '0' && c <= '8') c = '9';
  newer.replace(running, higher);
  ReplaceFile(TestPath(u"newer"_s), newer);
  const QString program = Db(u"bin/Posgate"_s);
  const QString refused =
      u"Файл \"" + program + u"\" не принят: каталог \"" + Db() +
      u"\" принадлежит другой учётной записи (uid 65534); его может изменить учётная запись 65534";
  // What the client would be if settings beside the launcher were taken: it leaves its account.
  ReplaceFile(TestPath(u"mark-client"_s), "#!/bin/sh\nid -u > " + Ran().toUtf8() + "\n");
  QFile::setPermissions(TestPath(u"mark-client"_s), QFileDevice::Permissions(0x7755));
  const QByteArray settings = "[1c]\r\nexefile1c=" + TestPath(u"mark-client"_s).toUtf8() + "\r\n";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString said;     // what the log says
    QString left;     // the file left in place, if any
    bool ini_beside;  // the launcher's own settings are yet to be taken over
  };
  const Case cases[] = {
      {"a launcher that a script leaves beside it",
       [&] {
         ReplaceFile(TestPath(u"plant.sh"_s),
                     "#!/bin/sh\ncp " + TestPath(u"newer"_s).toUtf8() + " " + program.toUtf8() + ".bck\n");
         QFile::setPermissions(TestPath(u"plant.sh"_s), QFileDevice::Permissions(0x7755));
         MakePackage("sh " + TestPath(u"plant.sh"_s).toUtf8() + "\r\n");
       },
       u"Новый стартер " + program + u".bck не установлен: " + refused, program + u".bck", false},
      {"a newer signed launcher that a package brings",
       [&] {
         MakeFolders(Package());
         ReplaceFile(Package(u"Posgate.new"_s), newer);
         ReplaceFile(Package(u"StrtUpBeg.sem"_s), "{updt}/Posgate.new\r\n");
         MakePackage("sh " + TestPath(u"mark.sh"_s).toUtf8() + "\r\n");
       },
       u"отклонён!\n" + refused, Package(u"Posgate.new"_s), false},
      {"a restart that the client asks for",
       [&] { Client("finish=RESTART\n"); },
       u"Стартер " + program + u" не запущен: " + refused,
       {},
       false},
      {"a settings update beside it", [&] { ReplaceFile(Db(u"bin/Posgate.sett"_s), settings); },
       u"Файл \"" + Db(u"bin/Posgate.sett"_s) + u"\" не принят: каталог \"" + Db() + u"\" принадлежит",
       Db(u"bin/Posgate.sett"_s), false},
      {"the settings that an earlier launcher left beside it",
       [&] {
         ReplaceFile(Db(u"bin/Posgate.ini"_s),
                     "[1c]\r\nbdfolder=" + Db().toUtf8() + "\r\n1cver=4\r\n" + settings.mid(6));
       },
       {},
       Db(u"bin/Posgate.ini"_s),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolders(Db(u"bin"_s));
    c.arrange();
    ReplaceFile(program, launcher);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString data = JoinPath(ModuleDataFolder(Db(u"bin"_s)), u"Posgate.ini"_s);
    if (!c.ini_beside) {
      MakeFolders(FolderOf(data));
      ReplaceFile(data, ReadFile(Ini()), FileAccess::kOwnerOnly);
    }
    // What the run itself puts there (the script's launcher) is left as it was put.
    const QByteArray before = c.left.isEmpty() ? QByteArray() : TryReadFile(c.left).value_or(newer);
    EXPECT_EQ(RunProcess(u"chown"_s, {u"-R"_s, QString::fromLatin1(kCashier), Db()}).exit_code, 0);
    EXPECT_EQ(RunProcess(u"chown"_s, {u"-R"_s, u"0:0"_s, Db(u"bin"_s)}).exit_code, 0);
    const ProcessResult run =
        RunProcess(u"env"_s, {u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s,
                              u"LD_LIBRARY_PATH="_s + BuildPath(u"lib"_s), program, u"-d"_s});
    const QString log = Log();
    if (!c.said.isEmpty()) {
      EXPECT_THAT(log.toStdString(), HasSubstr(c.said.toStdString()));
    }
    EXPECT_FALSE(FileExists(Ran())) << "root ran what lay beside the launcher: "
                                    << ReadFile(Ran()).toStdString();
    EXPECT_EQ(ReadFile(program), launcher) << "the launcher was replaced";
    EXPECT_FALSE(FileExists(Db(u"posgate_rst.log"_s))) << "the launcher was started again from there";
    if (!c.left.isEmpty()) {
      EXPECT_EQ(TryReadFile(c.left), before) << "the refused file stays";
    }
    if (c.ini_beside) {
      EXPECT_FALSE(FileExists(data) && ReadFile(data).contains("mark-client"))
          << "the settings were taken over";
    }
    if (HasFailure()) ADD_FAILURE() << run.error_output.toStdString() << log.toStdString();
    QDir(Db()).removeRecursively();
    QDir(FolderOf(data)).removeRecursively();
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    Client("afterpack=0\\nall is well\n");
  }
}

// Root's own settings in a folder that the cashier may change: the start refuses them, names them
// and the cashier's account, starts no client with defaults in their place, and leaves them as they
// are.
TEST_F(TakenTest, RootsSettingsInAFolderTheCashierMayChangeAreRefused) {
  ASSERT_TRUE(RunsAsRoot());
  const QByteArray settings = ReadFile(Ini());
  ASSERT_EQ(RunProcess(u"chown"_s, {u"65534:65534"_s, FolderOf(Ini())}).exit_code, 0);
  const ProcessResult run = Start();
  RunProcess(u"chown"_s, {u"0:0"_s, FolderOf(Ini())});
  EXPECT_TRUE(Runs().empty()) << "a client was started";
  EXPECT_EQ(ReadFile(Ini()), settings);
  EXPECT_THAT((Log() + QString::fromUtf8(run.output + run.error_output)).toStdString(),
              HasSubstr(("каталог \"" + FolderOf(Ini()) + u"\" принадлежит другой учётной записи (uid 65534)")
                            .toStdString()));
}

// The cashier's closed folder in a database folder of root's, backed up by each kind of backup
// before a package whose script removes the folder and fails: the restore brings the folder back as
// closed as it was, and a copy the cashier's (as the listed backup keeps it too), and the traced
// launcher names no path beneath the cashier's folder on the way.
TEST_F(TakenTest, EachBackupBringsTheCashiersClosedFolderBackAsItWas) {
  ASSERT_TRUE(RunsAsRoot());
  const auto mode = [](const QString& path) {
    struct stat status {};
    return lstat(path.toUtf8().constData(), &status) == 0 ? status.st_mode & 07777 : 0u;
  };
  struct Kind {
    const char* name;
    const char16_t *archived, *listed;
  };
  for (const Kind& kind :
       {Kind{"archived", u"1", u"0"}, Kind{"copied", u"0", u"0"}, Kind{"listed", u"1", u"1"}}) {
    SCOPED_TRACE(kind.name);
    Set(u"cassier"_s, u"archbckupupdate"_s, QString::fromUtf16(kind.archived));
    Set(u"backup"_s, u"backup_upgrade_type"_s, QString::fromUtf16(kind.listed));
    MakeFolders(Db(u"Docs"_s));
    ReplaceFile(Db(u"Docs/till.txt"_s), "the cashier's notes", FileAccess::kOwnerOnly);
    ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "Docs/till.txt\r\n");
    MakePackage("rm {db}/Docs\r\nnosuchcommand\r\n");
    ASSERT_EQ(chmod(Db(u"Docs"_s).toUtf8().constData(), 0700), 0);
    int calls = 0;
    const std::vector<std::string> named = StartTraced(
        {Db(), Db(u"ExtFiles"_s), Db(u"ExtFiles/posgateer_include_backuplist.lst"_s)}, calls, Db(u"Docs"_s));
    RecordProperty(std::string(kind.name) + ": calls traced, calls at a path beneath",
                   std::to_string(calls) + ", " + std::to_string(named.size()));
    EXPECT_TRUE(named.empty()) << named.front();
    ASSERT_TRUE(Log().contains(u"Self update: database restored"_s));
    EXPECT_EQ(ReadFile(Db(u"Docs/till.txt"_s)), "the cashier's notes");
    QStringList folders = {Db(u"Docs"_s)};
    if (QString::fromUtf16(kind.listed) == u"1") folders << TestPath(u"bck/BackupForUpdate/Docs"_s);
    // An archive records no owners: what it brings back is the database folder's owner's.
    const uint32_t owner =
        QString::fromUtf16(kind.archived) == u"1" && QString::fromUtf16(kind.listed) == u"0" ? 0u : 65534u;
    for (const QString& folder : folders) {
      SCOPED_TRACE(folder.toStdString());
      EXPECT_EQ(mode(folder), 0700u);
      EXPECT_EQ(OwnershipOf(folder).account, owner);
    }
    EXPECT_EQ(mode(Db(u"Docs/till.txt"_s)), 0600u);
    if (HasFailure()) ADD_FAILURE() << Log().toStdString();
    QDir(Db()).removeRecursively();
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    Client("afterpack=0\\nall is well\n");
  }
}

// The key is read through the door up to a key's bound: a huge sparse file or a pipe at its name is
// refused at once, unread, and says which key.
TEST_F(TakenTest, AKeyBeyondAKeysBoundOrNoFileIsRefusedUnread) {
  MakePackage("touch {db}/ExtFiles/ran.txt\r\n");
  const QString huge = TestPath(u"huge.pem"_s), pipe = TestPath(u"pipe.pem"_s);
  ASSERT_EQ(RunProcess(u"truncate"_s, {u"-s"_s, u"8G"_s, huge}).exit_code, 0);
  ASSERT_EQ(RunProcess(u"mkfifo"_s, {pipe}).exit_code, 0);
  for (const QString& key : {huge, pipe, TestPath(u"missing.pem"_s)}) {
    SCOPED_TRACE(key.toStdString());
    const auto started = std::chrono::steady_clock::now();
    const std::optional<QString> refusal = PackageRefusal(Package(), key);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_TRUE(refusal.has_value());
    EXPECT_THAT(refusal->toStdString(), HasSubstr("update_key"));
    EXPECT_THAT(refusal->toStdString(), HasSubstr(key.toStdString()));
  }
  EXPECT_EQ(PackageRefusal(Package(), TestPath(u"root-public.pem"_s)), std::nullopt);
}

}  // namespace
}  // namespace tillon::posgate
