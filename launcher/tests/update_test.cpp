// Update packages as the configuration leaves them in the database folder, installed by whole
// launches against the 1C client stand.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "launcher/folder_swap.h"
#include "launcher/tests/launch_fixture.h"
#include "launcher/update_manager.h"
#include "launcher/zip_archiver.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class UpdateTest : public LaunchTest {
 protected:
  UpdateTest() {
    RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                              u"ec_paramgen_curve:P-256"_s, u"-out"_s, TestPath(u"update-private.pem"_s)});
    RunProcess(u"openssl"_s, {u"pkey"_s, u"-in"_s, TestPath(u"update-private.pem"_s), u"-pubout"_s, u"-out"_s,
                              TestPath(u"update-public.pem"_s)});
    Set(u"advancedparams"_s, u"update_key"_s, TestPath(u"update-public.pem"_s));
    Set(u"backup"_s, u"backupdir"_s, TestPath(u"bck"_s));
    MakeFolders(TestPath(u"bck"_s));
    ReplaceFile(App(u"Posgate"_s), "the launcher of today");
    MakeFolders(Db(u"ExtFiles/SelfUpdateEx"_s));
    ReplaceFile(Db(u"ExtFiles/data.txt"_s), "old data");
    Client({});
  }

  QString Package(const QString& name = {}) const { return Db(u"ExtFiles/SelfUpdateEx/Pack1/"_s + name); }
  QString Lists(const QString& name) const { return Db(u"ExtFiles/SelfUpdateEx/"_s + name); }

  // A package folder with its script and its start semaphore, signed unless told otherwise.
  void MakePackage(const QString& folder, const QByteArray& script, const QByteArray& phase = "BEFORE") {
    MakeFolders(folder);
    ReplaceFile(JoinPath(folder, u"update.run"), script);
    ReplaceFile(JoinPath(folder, u"start.sem"), phase + "\r\n");
    Sign(folder);
  }
  // With `sizes`, the list gives each file's size as well, in a comment that sha256sum passes over.
  void Sign(const QString& folder, bool sizes = false) {
    QByteArray manifest;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      const QString name = QDir(folder).relativeFilePath(path);
      if (name.startsWith(u"manifest.sha256")) continue;
      manifest += QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex() + "  " +
                  name.toUtf8() + "\n";
      if (sizes)
        manifest += "#size " + QByteArray::number(QFileInfo(path).size()) + ' ' + name.toUtf8() + "\n";
    }
    ReplaceFile(JoinPath(folder, u"manifest.sha256"), manifest);
    ReplaceFile(JoinPath(folder, u"manifest.sha256.sig"),
                SignSha256(ReadFile(TestPath(u"update-private.pem"_s)), manifest));
  }
  int Run(const QStringList& arguments = {}) {
    CLauncherFlow flow(arguments, {.workstation = workstation_,
                                   .status = status_,
                                   .program_folder = App(),
                                   .program = App(u"Posgate"_s)});
    return flow.FinishCode();
  }
  // The box that tells the cashier that no client starts while the restore after the run in
  // `folder` is due.
  void ExpectStartRefusedOverDueRestore(const QString& folder) {
    user_.ExpectMessage(
        u"Каталог БД не восстановлен из резервной копии после незавершённого обновления из папки "_s +
        folder + u"!\nЗапуск 1С отменён: восстановление будет повторено при следующем запуске.");
  }
  // The built program, as the cashier starts it, on a machine without a display: its boxes write to
  // the error output. A client that it starts is waited for a second. `before` goes ahead of the
  // program on the command line: a tracer that starts it.
  ProcessResult Start(const QStringList& arguments = {}, const QStringList& before = {}) {
    QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
    if (!FileExists(App(u"Posgate"_s)) || FileSize(App(u"Posgate"_s)) < 1000) {
      ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
      QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return RunProcess(u"env"_s, QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s} + before +
                                    QStringList{App(u"Posgate"_s)} + arguments);
  }
  static std::string Text(const nlohmann::json& run, const char* key) {
    return run.at(key).get<std::string>();
  }
};

TEST_F(UpdateTest, ListedPackageRunsItsScriptThenTheClientChecksIt) {
  MakePackage(Package(),
              "; the new data\r\ntouch {db}/ExtFiles/data.txt \"new data\\nline 2\"\r\n"
              "cp {updt}/payload.txt {db}/ExtFiles\r\nrm {updt}/begin-au.sem\r\n");
  ReplaceFile(Package(u"payload.txt"_s), "payload");
  Sign(Package());
  ReplaceFile(Lists(u"UpdateList.txt"_s), "  Pack1 \r\n\r\n");
  ReplaceFile(Lists(u"UpdateListFin.txt"_s), "01.05.24 10:00:00:000 Pack0\r\n");
  Client("afterpack=0\\nall is well\n");
  Run();

  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new data\r\nline 2");
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/payload.txt"_s)), "payload");
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_THAT(Text(runs[0], "C"), HasSubstr(R"(+AFTERPACK="2,2")"));
  EXPECT_THAT(Text(runs[1], "C"), ::testing::Not(HasSubstr("AFTERPACK")));
  EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateListFin.txt"_s))).toStdString(), HasSubstr(":000 Pack1\r\n"));
  EXPECT_FALSE(FileExists(Lists(u"UpdateError.txt"_s)));
  EXPECT_FALSE(FileExists(Package(u"start.sem"_s)));
  const QString backup = TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s);
  ASSERT_TRUE(FileExists(backup));
  EXPECT_EQ(RunProcess(u"unzip"_s, {u"-tq"_s, backup}).exit_code, 0);
  EXPECT_TRUE(FileExists(Lists(u"Journals/Pack1.jnl"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"Journals/Pack1.jnl"_s))).toStdString(),
              HasSubstr("Self update: success"));
}

// The built program, run as root through update starts under strace (a package whose script works
// in the database folder, after an archived, a copied and a listed backup, and one whose script fails
// and whose backup is restored): of its own calls (not those of the programs it starts), none names a
// path beneath the database folder or the backup folder; what lies there is reached beneath the
// folders held.
TEST_F(UpdateTest, UpdateStartsNameNoPathBeneathTheDatabaseOrBackupFolder) {
  ASSERT_TRUE(RunsAsRoot());
  struct Kind {
    const char* name;
    int archived, listed;
    bool fails;
  };
  // The list of a listed backup lies in the cashier's folder, which root takes nothing from: that
  // update is refused for want of a backup, its calls traced all the same.
  const Kind kinds[] = {{"archived", 1, 0, false},
                        {"copied", 0, 0, false},
                        {"listed", 0, 1, true},
                        {"archived, failing", 1, 0, true}};
  const QString trace = TestPath(u"calls.txt"_s);
  const QByteArray beneath_db = (Db() + u"/").toUtf8(), beneath_backup = (TestPath(u"bck"_s) + u"/").toUtf8();
  int calls = 0;
  std::vector<std::string> named;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Set(u"cassier"_s, u"archbckupupdate"_s, QString::number(kind.archived));
    Set(u"backup"_s, u"backup_upgrade_type"_s, QString::number(kind.listed));
    ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "ExtFiles\r\n");
    MakePackage(Package(), kind.fails ? "cp {updt}/missing.txt {db}/ExtFiles\r\n"
                                      : "touch {db}/ExtFiles/data.txt \"new data\"\r\n"
                                        "cp {updt}/update.run {db}/ExtFiles/copied.run\r\n"
                                        "mv {db}/ExtFiles/copied.run {db}/ExtFiles/moved.run\r\n"
                                        "rm {db}/ExtFiles/moved.run\r\n");
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\n");
    RemoveFile(Lists(u"UpdateError.txt"_s));
    Client("afterpack=0\\nall is well\n");
    // The folders are the cashier's, as on a till where root starts the launcher over them: the
    // platform names a whole path only where no other account may change anything on its way.
    for (const QString& folder : {Db(), TestPath(u"bck"_s)})
      ASSERT_EQ(system(("chown -R 65534:65534 '" + folder.toStdString() + "'").c_str()), 0);
    const ProcessResult run = Start({}, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                                            QStringList{u"-o"_s, trace, u"-e"_s, u"trace=%file"_s});
    ASSERT_TRUE(FileExists(Lists(kind.fails ? u"UpdateError.txt"_s : u"UpdateListFin.txt"_s)))
        << run.error_output.toStdString();
    EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), kind.fails ? "old data" : "new data");
    std::set<QByteArray> others;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      const QByteArray pid = line.left(line.indexOf(' '));
      if (line.isEmpty() || others.contains(pid)) continue;
      if (line.contains(" execve(") && !line.contains("Posgate\"")) {
        others.insert(pid);
        continue;
      }
      ++calls;
      // What a link read says is its answer, not a path that the call names: only the link's own
      // name counts.
      QByteArray asked = line;
      if (line.contains(" readlink(") || line.contains(" readlinkat(")) {
        const qsizetype open = line.indexOf('"');
        asked = line.left(line.indexOf('"', open + 1) + 1);
      }
      if (asked.contains("\"" + beneath_db) || asked.contains("\"" + beneath_backup))
        named.push_back(std::string(kind.name) + ": " + line.toStdString());
    }
    ReplaceFile(Db(u"ExtFiles/data.txt"_s), "old data");
    RemoveFile(Lists(u"UpdateListFin.txt"_s));
  }
  RecordProperty("calls traced, calls at a path beneath",
                 std::to_string(calls) + ", " + std::to_string(named.size()));
  std::string all;
  for (size_t index = 0; index < named.size() && index < 30; ++index) all += named[index] + "\n";
  EXPECT_TRUE(named.empty()) << named.size() << " of " << calls << " calls:\n" << all;
}

TEST_F(UpdateTest, PackageThatIsNotTheSignedOneNeverRuns) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"a file added", [&] { ReplaceFile(Package(u"evil.sh"_s), "x"); },
       "!\nФайла нет в подписанном списке: evil.sh"},
      {"the script changed", [&] { ReplaceFile(Package(u"update.run"_s), "touch {db}/evil y\r\n"); },
       "!\nФайл не совпадает с подписанным списком: update.run"},
      {"no signature", [&] { RemoveFile(Package(u"manifest.sha256.sig"_s)); },
       "!\nВ пакете нет подписанного списка файлов (manifest.sha256 и manifest.sha256.sig)."},
      {"signed by another", [&] { ReplaceFile(Package(u"manifest.sha256.sig"_s), QByteArray(71, 'x')); },
       "!\nПодпись списка файлов неверна."},
      {"no key set", [&] { Set(u"advancedparams"_s, u"update_key"_s, {}); },
       "!\nВ настройке update_key не указан открытый ключ для проверки пакетов обновления."},
      // A pipe that nobody writes would hold the start of the till for ever.
      {"a pipe in place of a listed file",
       [&] {
         ReplaceFile(Package(u"payload.txt"_s), "payload");
         Sign(Package());
         RemoveFile(Package(u"payload.txt"_s));
         ASSERT_EQ(RunProcess(u"mkfifo"_s, {Package(u"payload.txt"_s)}).exit_code, 0);
       },
       "payload.txt"},
      // Another account could put a copy of its own in place of the one that was checked.
      {"a checking folder that others may write",
       [&] {
         MakeFolders(TestPath(u"posgate"_s));
         QFile::setPermissions(TestPath(u"posgate"_s), QFile::Permissions(0x7777));
       },
       "!\nПапку для проверки пакета может изменить другая учётная запись: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (FolderExists(TestPath(u"posgate"_s)))
      QFile::setPermissions(TestPath(u"posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RemoveFile(Lists(u"UpdateError.txt"_s));
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\nPack2");
    QDir(Package()).removeRecursively();
    Set(u"advancedparams"_s, u"update_key"_s, TestPath(u"update-public.pem"_s));
    MakePackage(Package(), "touch {db}/evil x\r\n");
    c.spoil();
    user_.ExpectMessage(QString::fromUtf8(c.why));
    Run();
    EXPECT_FALSE(FileExists(Db(u"evil"_s)));
    EXPECT_TRUE(FileExists(Lists(u"UpdateError.txt"_s)));
    EXPECT_FALSE(FolderExists(TestPath(u"bck/BackupForUpdate"_s)))
        << "no backup is made for a refused package";
    EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack2");
  }
}

// The package's list is read and checked before anything else of it: a package of another account
// with no list, or with a file that its list does not name, beside a sparse file of 4 GiB that takes
// no room on its disk, is refused with nothing written into the launcher's state folder.
TEST_F(UpdateTest, HugeFileOfAPackageThatIsNotTheSignedOneIsNeverCopied) {
  const auto state_size = [] {
    int64_t size = 0;
    QDirIterator files(StateFolder(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) size += files.nextFileInfo().size();
    return size;
  };
  struct Case {
    const char* name;
    bool signed_list;
    const char* why;
  };
  for (const Case& c :
       {Case{"no list", false, "!\nВ пакете нет подписанного списка файлов"},
        Case{"a file the list does not name", true, "!\nФайла нет в подписанном списке: big.bin"}}) {
    SCOPED_TRACE(c.name);
    RemoveFile(Lists(u"UpdateError.txt"_s));
    QDir(Package()).removeRecursively();
    MakePackage(Package(), "touch {db}/evil x\r\n");
    if (!c.signed_list) {
      RemoveFile(Package(u"manifest.sha256"_s));
      RemoveFile(Package(u"manifest.sha256.sig"_s));
    }
    {
      QFile big(Package(u"big.bin"_s));
      ASSERT_TRUE(big.open(QIODevice::WriteOnly));
      ASSERT_TRUE(big.resize(int64_t{4} << 30));  // holes: no disk is taken
    }
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1");
    const int64_t before = state_size();
    user_.ExpectMessage(QString::fromUtf8(c.why));
    Run();
    EXPECT_LT(state_size() - before, 1 << 20) << "the launcher wrote into its state folder";
    EXPECT_FALSE(FolderExists(JoinPath(StateFolder(), u"posgate/checked-package")));
    EXPECT_FALSE(FileExists(Db(u"evil"_s)));
    EXPECT_TRUE(FileExists(Lists(u"UpdateError.txt"_s)));
  }
}

// A listed file that another account grows after signing, into a sparse file of 4 GiB, is refused
// by its size before a byte of it is read; as signed, with the same list, it runs.
TEST_F(UpdateTest, ListedFileGrownAfterSigningIsRefusedUnreadByItsListedSize) {
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown ? "grown" : "as signed");
    RemoveFile(Lists(u"UpdateError.txt"_s));
    RemoveFile(Db(u"ExtFiles/payload.txt"_s));
    QDir(Package()).removeRecursively();
    MakePackage(Package(), "cp {updt}/payload.txt {db}/ExtFiles\r\n");
    ReplaceFile(Package(u"payload.txt"_s), "payload");
    Sign(Package(), true);
    if (grown) {
      QFile payload(Package(u"payload.txt"_s));
      ASSERT_TRUE(payload.open(QIODevice::ReadWrite));
      ASSERT_TRUE(payload.resize(int64_t{4} << 30));  // holes: no disk is taken
      user_.ExpectMessage(u"!\nФайл не совпадает с подписанным списком: payload.txt"_s);
    } else {
      Client("afterpack=0\n");
    }
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1");
    const auto started = std::chrono::steady_clock::now();
    Run();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    RecordProperty(grown ? "grown_ms" : "signed_ms", static_cast<int>(took.count()));
    EXPECT_EQ(FileExists(Db(u"ExtFiles/payload.txt"_s)), !grown);
    EXPECT_EQ(FileExists(Lists(u"UpdateError.txt"_s)), grown);
    EXPECT_LT(took, std::chrono::seconds(10)) << "the file was read";
  }
}

// A root launcher adds a package's line to a list of the cashier's package area only in a regular
// file there: a pipe or a device that the cashier put at the list's name is neither opened, nor
// waited on, nor written, and the package whose line could not be added stays first in the pending
// list, in no list, and the pass stops at it. What root makes there is the cashier's.
TEST_F(UpdateTest, ListLinesGoOnlyIntoRegularFilesOfTheCashiersAndAPackageNotRecordedIsNotDone) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can give files to another account";
  constexpr uint32_t kCashier = 4242, kShop = 4343;
  // A backup of what its list names, which the lists are not. The list is root's, in root's folders,
  // as root takes a list only there: the package area is the cashier's.
  Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
  ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "ExtFiles/data.txt\r\n");
  struct Case {
    const char* name;
    bool script_fails;
    const char* planted_at;  // nothing planted when empty
    char kind;               // 'p' a pipe, 'r' a pipe with a reader, 'd' a device
  };
  for (const Case& c : {Case{"done", false, "", 0}, Case{"failed", true, "", 0},
                        Case{"a pipe at the finished list", false, "UpdateListFin.txt", 'p'},
                        Case{"a pipe with a reader at the error list", true, "UpdateError.txt", 'r'},
                        Case{"a device at the error list", true, "UpdateError.txt", 'd'}}) {
    SCOPED_TRACE(c.name);
    for (const QString& name :
         {u"UpdateListFin.txt"_s, u"UpdateError.txt"_s, u"LastResult.urs"_s, u".posgate-package.sem"_s})
      RemoveFile(Lists(name));
    QDir(Lists(u"Journals"_s)).removeRecursively();
    QDir(Package()).removeRecursively();
    MakePackage(Package(), c.script_fails ? "fails\r\n" : "touch {db}/ExtFiles/data.txt new\r\n");
    Client("afterpack=0\n");
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\nPack2");
    for (const QString& level : {Lists(u""_s), Lists(u"UpdateList.txt"_s)})
      ASSERT_EQ(lchown(level.toUtf8().constData(), kCashier, kShop), 0);
    const QString planted = c.planted_at[0] ? Lists(QString::fromUtf8(c.planted_at)) : QString();
    const QByteArray at = planted.toUtf8();
    int reader = -1;
    if (c.kind == 'd') {
      ASSERT_EQ(mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
    } else if (c.kind) {
      ASSERT_EQ(mkfifo(at.constData(), 0666), 0);
      if (c.kind == 'r') reader = open(at.constData(), O_RDONLY | O_NONBLOCK);
    }
    const auto close_reader = ScopeGuard([&] {
      if (reader >= 0) close(reader);
    });
    // A writer that waits on the pipe is let go after a while, so that the run ends and says so.
    std::atomic<bool> ended = false;
    std::jthread release([&] {
      for (int i = 0; i < 200 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!ended && c.kind == 'p') close(open(at.constData(), O_RDONLY | O_NONBLOCK));
    });
    const auto started = std::chrono::steady_clock::now();
    Run();
    ended = true;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "the run waited";
    if (!planted.isEmpty()) {
      struct stat status {};
      ASSERT_EQ(lstat(at.constData(), &status), 0);
      EXPECT_EQ(c.kind == 'd' ? S_ISCHR(status.st_mode) : S_ISFIFO(status.st_mode), true);
      if (reader >= 0) {
        char byte = 0;
        EXPECT_LE(read(reader, &byte, 1), 0) << "root wrote into the pipe";
      }
      EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack1\r\nPack2")
          << "a package in no list was taken off the pending one";
      for (const QString& name : {u"UpdateListFin.txt"_s, u"UpdateError.txt"_s}) {
        if (Lists(name) == planted) continue;
        EXPECT_FALSE(TryReadFile(Lists(name)).value_or("").contains("Pack1")) << name.toStdString();
      }
      // Once the cashier's account has taken away what it put there, the next start writes the
      // package's lines, each once, and runs nothing of it again.
      ASSERT_TRUE(RemoveFile(planted));
      Run();
      EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack2");
      for (const QString& name : {u"UpdateListFin.txt"_s, u"UpdateError.txt"_s}) {
        const bool listed = name == u"UpdateListFin.txt" || c.script_fails;
        EXPECT_EQ(TryReadFile(Lists(name)).value_or("").count("Pack1"), listed ? 1 : 0) << name.toStdString();
      }
      EXPECT_EQ(ReadFile(Lists(u"Journals/Pack1.jnl"_s)).count("Self update: starting update script"), 1);
      continue;
    }
    EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack2");
    QStringList made = {u"UpdateList.txt"_s, u"UpdateListFin.txt"_s, u"Journals"_s, u"Journals/Pack1.jnl"_s};
    if (c.script_fails) made << u"UpdateError.txt"_s;
    // The lists, and the journals' folder and journal that root makes beside them, are the package
    // area's owner's, as everything root makes in a folder of another account's.
    for (const QString& name : made) {
      struct stat status {};
      ASSERT_EQ(lstat(Lists(name).toUtf8().constData(), &status), 0) << name.toStdString();
      EXPECT_EQ(status.st_uid, kCashier) << name.toStdString();
      EXPECT_EQ(status.st_gid, kShop) << name.toStdString();
    }
    EXPECT_THAT(ReadFile(Lists(c.script_fails ? u"UpdateError.txt"_s : u"UpdateListFin.txt"_s)).toStdString(),
                HasSubstr(":000 Pack1\r\n"));
  }
}

TEST_F(UpdateTest, FailedScriptRestoresTheDatabaseOnce) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s),
              "touch {db}/ExtFiles/data.txt broken\r\nrm {db}/1Cv8.1CD\r\nCp x y\r\n");
  MakePackage(Package(), "touch {db}/package x\r\n");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1");
  Run();
  // The package's script, which the backup does not hold, is still there after the restore: the
  // pass after the cashier's run takes the package up.
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_THAT(runs[0].at("files"), ::testing::Not(::testing::Contains("package")))
      << "no package is installed after the fixed folder's step failed";
  EXPECT_THAT(Text(runs[0], "C"), ::testing::Not(HasSubstr("AFTERPACK")));
  EXPECT_THAT(Text(runs[1], "C"), HasSubstr(R"(+AFTERPACK="1,1")"));
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base");
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/update.run"_s)))
      << "the restore leaves no script to run again";
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));

  // The cashier's work after the restore is not taken back by the next start.
  ReplaceFile(Db(u"ExtFiles/data.txt"_s), "today's sales");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "today's sales");
}

TEST_F(UpdateTest, WithNoKeyTheFixedFolderIsRefusedAtEachStartAndTheListStopsAtItsFirstPackage) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/fixed x\r\n");
  MakePackage(Package(), "touch {db}/package x\r\n");
  MakePackage(Db(u"ExtFiles/SelfUpdateEx/Pack2"_s), "touch {db}/package x\r\n");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\nPack2");
  Set(u"advancedparams"_s, u"update_key"_s, {});
  const QString no_key =
      u" отклонён!\nВ настройке update_key не указан открытый ключ для проверки пакетов обновления."_s;
  // The fixed folder before the client's run, the first listed package after it.
  user_.ExpectMessage(u"Пакет обновления из папки "_s + Db(u"ExtFiles/SelfUpdate"_s) + no_key);
  user_.ExpectMessage(u"Пакет обновления из папки "_s + Db(u"ExtFiles/SelfUpdateEx/Pack1"_s) + no_key);
  Run();
  // The next start finds the error list: only the fixed folder is tried, and refused again.
  user_.ExpectMessage(u"Пакет обновления из папки "_s + Db(u"ExtFiles/SelfUpdate"_s) + no_key);
  Run();
  EXPECT_FALSE(FileExists(Db(u"fixed"_s)));
  EXPECT_FALSE(FileExists(Db(u"package"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateError.txt"_s))).toStdString(), HasSubstr("Pack1"));
  EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack2");
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/start.sem"_s)));
}

TEST_F(UpdateTest, FinishedRunTakesItsBeginMarkerAndOnlyAnUnfinishedOneIsRestored) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new");
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new") << "a finished update is not taken back";

  // A run that never finished leaves its marker, dated a day back, and the backup it made.
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt newer\r\n");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  EXPECT_EQ(
      RunProcess(u"unzip"_s, {u"-l"_s, TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)}).exit_code, 0);
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
}

// Whatever lies under the new launcher's name before the script runs (a backup's copy of an older
// launcher that a failed removal left) is never swapped in for the launcher; what a script leaves
// there is.
TEST_F(UpdateTest, OnlyTheLauncherThatTheScriptLeftIsSwappedIn) {
  Set(u"cassier"_s, u"archbckupupdate"_s, u"0"_s);  // a copied backup, which never makes the name
  ReplaceFile(App(u"Posgate.bck"_s), "the launcher of last year");
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new");
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "the launcher of today");
  EXPECT_FALSE(FileExists(App(u"Posgate.bck"_s)));

  ReplaceFile(TestPath(u"bring-launcher"_s),
              "#!/bin/sh\nprintf tomorrow > " + App(u"Posgate.bck"_s).toUtf8() + "\n");
  QFile::setPermissions(TestPath(u"bring-launcher"_s), QFile::ReadOwner | QFile::ExeOwner);
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "sh " + TestPath(u"bring-launcher"_s).toUtf8() + "\r\n");
  Run();
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "tomorrow");
  EXPECT_EQ(ReadFile(App(u"Posgate.old"_s)), "the launcher of today");
}

// The built launcher runs a finished update while each sync of the update folder fails in turn, and
// the archived backup's removal of its launcher copy fails: a run whose markers' removal is not on
// the disk is never told a success and starts no client, one whose copy stays runs no script, and
// the next start leaves no marker and no copy, with the update done or the install restored.
TEST_F(UpdateTest, NoSuccessIsToldNorClientStartedUntilTheMarkersRemovalIsOnTheDisk) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString update = Db(u"ExtFiles/SelfUpdate"_s), trace = TestPath(u"calls.txt"_s);
  const auto prepare = [&] {
    RemoveFile(Db(u"posgate.log"_s));
    ReplaceFile(Db(u"ExtFiles/data.txt"_s), "old data");
    MakeFolders(update);
    MakePackage(update, "touch {db}/ExtFiles/data.txt new\r\n");
  };
  const auto traced = [&](const QString& path, const QString& call, const QString& inject) {
    QStringList tracer = {
        u"strace"_s, u"-f"_s, u"-qq"_s, u"-o"_s, trace, u"-e"_s, u"trace=unlinkat,"_s + call, u"-P"_s, path};
    if (!inject.isEmpty()) tracer << u"-e"_s << inject;
    return Start({u"-d"_s}, tracer + StraceChildOptions());
  };
  const auto log = [&] {
    return FromAnsi(TryReadFile(Db(u"posgate.log"_s)).value_or(QByteArray())).toStdString();
  };
  // The calls of `call` on `path` in a run with no fault, and the first of them after an unlink of a
  // marker there.
  const auto count = [&](const QString& path, const QString& call) {
    prepare();
    const ProcessResult clean = traced(path, call, {});
    EXPECT_THAT(log(), HasSubstr("Self update: success")) << clean.error_output.toStdString();
    int calls = 0, after = 0;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      if (line.contains("unlinkat(") && (line.contains("start.sem") || line.contains("begin-au.sem")) &&
          !after)
        after = calls + 1;
      if (line.contains(call.toLatin1() + '(')) ++calls;
    }
    return std::pair(calls, after);
  };
  std::vector<std::string> damaged;
  int points = 0, refused = 0;
  const auto settle = [&](const std::string& where) {
    const size_t runs = Runs().size();
    Run();
    if (Runs().size() != runs + 1) damaged.push_back(where + ": the next start ran no client");
    const QByteArray data = ReadFile(Db(u"ExtFiles/data.txt"_s));
    if (data != "new" && data != "old data") damaged.push_back(where + ": the data is " + data.toStdString());
    if (FileExists(JoinPath(update, u"begin-au.sem")))
      damaged.push_back(where + ": the restore is still due after the next start");
    if (FileExists(App(u"Posgate.bck"_s))) damaged.push_back(where + ": the launcher's copy stays");
  };

  const auto [syncs, first_after] = count(update, u"fsync"_s);
  ASSERT_GT(first_after, 0) << "no sync after the markers' removal";
  for (int n = 1; n <= syncs; ++n) {
    ++points;
    const std::string where = "sync " + std::to_string(n) + " of " + std::to_string(syncs);
    prepare();
    const size_t runs = Runs().size();
    const ProcessResult run = traced(update, u"fsync"_s, u"inject=fsync:error=EIO:when=%1"_s.arg(n));
    const bool success = log().find("Self update: success") != std::string::npos;
    if (n >= first_after) {
      refused += Runs().size() == runs;
      if (success) damaged.push_back(where + ": told a success");
      if (Runs().size() != runs) damaged.push_back(where + ": a client started");
      if (!run.error_output.contains("Запуск 1С отменён"))
        damaged.push_back(where + ": the cashier was not told: " + run.error_output.toStdString());
    }
    settle(where);
  }

  // The archived backup's copy of the launcher, whose removals fail: the unlinks in the launcher's
  // folder that name it.
  prepare();
  traced(App(), u"unlinkat"_s, {});
  std::vector<int> removals;
  int unlinks = 0;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    if (!line.contains("unlinkat(")) continue;
    ++unlinks;
    if (line.contains("Posgate.bck")) removals.push_back(unlinks);
  }
  settle("the run with no fault");
  ASSERT_GE(removals.size(), 2u) << "the copy is not removed before it is made and after the archive";
  for (const int n : removals) {
    ++points;
    const std::string where = "unlink " + std::to_string(n) + " in the launcher's folder";
    prepare();
    traced(App(), u"unlinkat"_s, u"inject=unlinkat:error=EIO:when=%1"_s.arg(n));
    if (FileExists(App(u"Posgate.bck"_s)) &&
        log().find("Self update: starting update script") != std::string::npos)
      damaged.push_back(where + ": the script ran while the copy stayed");
    settle(where);
  }
  RecordProperty("fault points, starts refused", std::to_string(points) + ", " + std::to_string(refused));
  std::string listed;
  for (const std::string& damage : damaged) listed += damage + "\n";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << listed;
}

// A restore that did not come off stays due in the database folder that the launch holds: a folder
// moved in at its name once the run has begun, with no begin marker of its own, never has the
// step's answer say that the interrupted run was restored.
TEST_F(UpdateTest, ARestoreStillDueIsToldOfTheHeldDatabaseFolderNotOfTheOneNowAtItsName) {
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");  // and no backup to restore
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  const HeldFolder held = HeldFolder::Open(Db());
  paths.held_database = &held;
  ASSERT_TRUE(QDir().rename(Db(), TestPath(u"db.moved"_s)));
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  CUpdateManager manager({.paths = paths,
                          .workstation = workstation_,
                          .status = status_,
                          .program = App(u"Posgate"_s),
                          .update_key = TestPath(u"update-public.pem"_s)});
  EXPECT_EQ(manager.RunBeforeStep(Db(u"ExtFiles/SelfUpdate"_s), 3, false), kRestoreStillDue);
  EXPECT_TRUE(FileExists(TestPath(u"db.moved/ExtFiles/SelfUpdate/begin-au.sem"_s)));
}

// The backup of an interrupted run is found in the backup folder as the launch holds it: one moved
// away once the run has begun, with an empty folder put at its name, is still restored from.
TEST_F(UpdateTest, AnInterruptedRunIsRestoredFromTheHeldBackupFolderNotFromTheOneNowAtItsName) {
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
  Run();
  ASSERT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.archive_backup_before_update = 1;  // as the launch made it
  const HeldFolder database = HeldFolder::Open(Db()), backup = HeldFolder::Open(TestPath(u"bck"_s));
  paths.held_database = &database;
  paths.held_backup = &backup;
  ASSERT_TRUE(QDir().rename(TestPath(u"bck"_s), TestPath(u"bck.moved"_s)));
  MakeFolders(TestPath(u"bck"_s));
  CUpdateManager manager({.paths = paths,
                          .workstation = workstation_,
                          .status = status_,
                          .program = App(u"Posgate"_s),
                          .update_key = TestPath(u"update-public.pem"_s)});
  EXPECT_EQ(manager.RunBeforeStep(Db(u"ExtFiles/SelfUpdate"_s), 3, false), kInterruptedRunRestored);
  EXPECT_EQ(TryReadFile(Db(u"ExtFiles/data.txt"_s)).value_or("none"), "old data");
}

// A launcher killed while it wrote its begin marker, before the script ran, leaves the marker's
// hidden draft in the package: the next start runs the package. A hidden file of any other name is
// still one that the list does not vouch for.
TEST_F(UpdateTest, DraftOfAMarkerThatAKilledRunLeftDoesNotStopThePackage) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/.tillon-9f3c01d2e4b5a687.tmp"_s), "x");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new");
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/.tillon-9f3c01d2e4b5a687.tmp"_s)));

  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt newer\r\n");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/.tillon-evil.tmp"_s), "x");
  user_.ExpectMessage(u"!\nФайла нет в подписанном списке: .tillon-evil.tmp");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "new");
}

TEST_F(UpdateTest, PackageOfTheAfterPhaseEndsOnceAsDone) {
  MakePackage(Package(), "touch {db}/ExtFiles/data.txt after\r\n", "AFTER_FINISH");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\n");
  Client("afterpack=0\n");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "after");
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u) << "the cashier's run, then the package's self-check";
  EXPECT_THAT(Text(runs[1], "C"), HasSubstr(R"(+AFTERPACK="1,1")"));
  EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s)));
  EXPECT_FALSE(FileExists(Lists(u"UpdateError.txt"_s)));
  const QString finished = FromAnsi(ReadFile(Lists(u"UpdateListFin.txt"_s)));
  EXPECT_EQ(finished.count(u"Pack1"), 1) << finished.toStdString();
  EXPECT_FALSE(FileExists(Package(u"begin-au.sem"_s)));
}

TEST_F(UpdateTest, LauncherIsReplacedFromItsPackageAndStartedAgain) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/Posgate.new"_s), "the launcher of tomorrow");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/StrtUpBeg.sem"_s), "{updt}/Posgate.new\r\n");
  Sign(Db(u"ExtFiles/SelfUpdate"_s));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "the launcher of tomorrow");
  EXPECT_EQ(ReadFile(App(u"Posgate.old"_s)), "the launcher of today");
  EXPECT_TRUE(QFileInfo(App(u"Posgate"_s)).isExecutable());
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/StrtUpBeg.sem"_s)));
  EXPECT_THAT(workstation_.actions, ElementsAre(u"start Posgate -rau -d -lrs3"_s));
  EXPECT_TRUE(Runs().empty()) << "the new launcher runs the client";

  // A flag that names a program outside its package installs nothing.
  ReplaceFile(TestPath(u"elsewhere"_s), "a program of no package");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/StrtUpBeg.sem"_s), TestPath(u"elsewhere"_s).toUtf8());
  Sign(Db(u"ExtFiles/SelfUpdate"_s));
  user_.ExpectMessage(u"Новый стартер из папки "_s + Db(u"ExtFiles/SelfUpdate"_s) +
                      u" отклонён!\nФайл стартера лежит вне папки обновления: " + TestPath(u"elsewhere"_s));
  Run();
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "the launcher of tomorrow");
}

// The new launcher that a flag names is looked for in the update folder as the launch holds it: a
// database folder moved in at its name once the run has begun is never looked at, and the
// launcher is installed from the package that was held.
TEST_F(UpdateTest, TheNewLauncherIsFoundInTheHeldUpdateFolderNotInTheOneNowAtItsName) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/Posgate.new"_s), "the launcher of tomorrow");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/StrtUpBeg.sem"_s), "{updt}/Posgate.new\r\n");
  Sign(Db(u"ExtFiles/SelfUpdate"_s));
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.update_folder = Db(u"ExtFiles/SelfUpdate"_s);
  const HeldFolder held = HeldFolder::Open(Db());
  paths.held_database = &held;
  ASSERT_TRUE(QDir().rename(Db(), TestPath(u"db.moved"_s)));
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  CUpdateManager manager({.paths = paths,
                          .workstation = workstation_,
                          .status = status_,
                          .program = App(u"Posgate"_s),
                          .update_key = TestPath(u"update-public.pem"_s)});
  EXPECT_EQ(manager.RunBeforeStep(Db(u"ExtFiles/SelfUpdate"_s), 3, false), kRestartUnderWay);
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "the launcher of tomorrow");
}

// Another account that may write the database folder changes the package after its check, while
// the backup is made: what runs is what was checked.
TEST_F(UpdateTest, PackageChangedAfterItsCheckRunsAsItWasChecked) {
  MakePackage(Package(), "cp {updt}/payload.txt {db}/ExtFiles\r\nrm {updt}/begin-au.sem\r\n");
  ReplaceFile(Package(u"payload.txt"_s), "payload");
  Sign(Package());
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\n");
  Client("afterpack=0\n");
  status_.on_show = [&](const QString& text) {
    if (text != u"Создание резервной копии") return;
    ReplaceFile(Package(u"update.run"_s), "touch {db}/evil x\r\ncp {updt}/payload.txt {db}/ExtFiles\r\n");
    ReplaceFile(Package(u"payload.txt"_s), "planted");
  };
  Run();
  EXPECT_FALSE(FileExists(Db(u"evil"_s)));
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/payload.txt"_s)), "payload");
  EXPECT_FALSE(FileExists(Lists(u"UpdateError.txt"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateListFin.txt"_s))).toStdString(), HasSubstr(" Pack1\r\n"));
  EXPECT_FALSE(FileExists(Package(u"begin-au.sem"_s)));
}

// The same for the launcher's own replacement: the new program is swapped after the check, while the
// launcher keeps its old one.
TEST_F(UpdateTest, LauncherChangedAfterItsCheckIsInstalledAsItWasChecked) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/Posgate.new"_s), "the launcher of tomorrow");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/StrtUpBeg.sem"_s), "{updt}/Posgate.new\r\n");
  Sign(Db(u"ExtFiles/SelfUpdate"_s));
  bool swapped = false;
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (swapped || step != "copy" || path != App(u"Posgate.old"_s)) return;
    ReplaceFile(Db(u"ExtFiles/SelfUpdate/Posgate.new"_s), "#!/bin/sh\ntouch \"$TILLON_HOME/evil\"\n");
    swapped = true;
  });
  const auto stop = ScopeGuard([] { SetStepWatcher({}); });
  Run({u"-d"_s});
  EXPECT_TRUE(swapped) << "the launcher kept its old program";
  EXPECT_EQ(ReadFile(App(u"Posgate"_s)), "the launcher of tomorrow");
  EXPECT_EQ(ReadFile(App(u"Posgate.old"_s)), "the launcher of today");
  EXPECT_THAT(workstation_.actions, ElementsAre(u"start Posgate -rau -d -lrs3"_s));
}

TEST_F(UpdateTest, PackageNameThatLeadsOutOfThePackageAreaIsRefused) {
  MakePackage(Db(u"ExtFiles/Outside"_s), "touch {db}/evil x\r\n");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "../Outside\r\n");
  Run();
  EXPECT_FALSE(FileExists(Db(u"evil"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateError.txt"_s))).toStdString(), HasSubstr(" ../Outside\r\n"));
  EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s)));
  EXPECT_TRUE(QDir(Lists(u"Journals"_s)).isEmpty());
}

TEST_F(UpdateTest, VerdictOfTheSelfCheckFailsThePackage) {
  MakePackage(Package(), "rm {updt}/begin-au.sem\r\n");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\nPack2\r\n");
  Client("afterpack=1\\nКонфигурация не прошла проверку\nafterpack_utf8=1\n");
  user_.ExpectMessage(u"Ошибка обновления:\nКонфигурация не прошла проверку"_s);
  Run();
  EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "Pack2");
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateError.txt"_s))).toStdString(), HasSubstr(" Pack1\r\n"));
}

TEST_F(UpdateTest, VerdictLeftByAnEarlierCheckIsNoVerdict) {
  MakePackage(Package(), "touch {db}/ExtFiles/data.txt new\r\n");
  ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\n");
  ReplaceFile(Lists(u"LastResult.urs"_s), "0\r\n");  // the check of an earlier package
  Client({});                                        // this check writes nothing
  Run();
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateError.txt"_s))).toStdString(), HasSubstr(" Pack1\r\n"));
  EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s)));
}

}  // namespace
}  // namespace tillon::posgate

namespace tillon::posgate {
namespace {

class BackupKindTest : public UpdateTest {};

TEST_F(BackupKindTest, CopiedAndListedBackupsComeBackAsTheyWereMade) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"other.txt"_s), "not in the list");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s),
              "touch {db}/ExtFiles/data.txt broken\r\ntouch {db}/other.txt broken\r\nfails\r\n");
  Set(u"cassier"_s, u"archbckupupdate"_s, u"0"_s);  // a copy, no archive
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "not in the list");
  EXPECT_TRUE(FileExists(TestPath(u"bck/BackupForUpdate/1Cv8.1CD"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/ExtFiles/SelfUpdate/update.run"_s)));

  // A listed backup copies only what its list names, and a restore empties the folder first.
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s),
              "touch {db}/ExtFiles/data.txt broken\r\ntouch {db}/other.txt broken\r\nfails\r\n");
  ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "1Cv8.1CD\r\nExtFiles/data.txt\r\n");
  Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base");
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "broken")
      << "what the backup does not hold is neither restored nor lost";
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));

  // A listed entry that cannot be copied leaves no whole backup, and the script does not run.
  ASSERT_TRUE(QFile::link(Db(u"gone"_s), Db(u"dangling"_s)));
  ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
              "ExtFiles/data.txt\r\ndangling\r\nnot-there\r\n");
  ReplaceFile(Db(u"other.txt"_s), "kept");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/start.sem"_s)));
  EXPECT_THAT(ReadFile(Db(u"posgate.log"_s)).toStdString(), HasSubstr("Self update: can't create backup"));
}

// Lists that begin with a UTF-8 byte order mark are UTF-8 on every line, not only on the first: a
// name in Cyrillic further down is backed up, or left out, as the list says.
TEST_F(BackupKindTest, ListsWithAByteOrderMarkAreReadAsUtf8Whole) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakeFolders(Db(u"Docs"_s));
  ReplaceFile(Db(u"чек.txt"_s), "old check");
  ReplaceFile(Db(u"Docs/keep.txt"_s), "old keep");
  ReplaceFile(Db(u"Docs/квитанция.txt"_s), "old receipt");
  ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
              "\xEF\xBB\xBF"
              "1Cv8.1CD\r\n" +
                  u"чек.txt"_s.toUtf8() + "\r\nDocs\r\n");
  ReplaceFile(Db(u"ExtFiles/posgateer_exclude_backuplist.lst"_s),
              "\xEF\xBB\xBF*.bak\r\n" + u"квитанция.txt"_s.toUtf8() + "\r\n");
  MakePackage(
      Db(u"ExtFiles/SelfUpdate"_s),
      ("\xEF\xBB\xBFtouch {db}/" + u"чек.txt"_s.toUtf8() + " broken\r\ntouch {db}/Docs/keep.txt broken\r\n" +
       "touch {db}/Docs/" + u"квитанция.txt"_s.toUtf8() + " broken\r\nfails\r\n"));
  Set(u"cassier"_s, u"archbckupupdate"_s, u"0"_s);
  Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
  Run({u"-d"_s});
  const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
  EXPECT_TRUE(FileExists(TestPath(u"bck/BackupForUpdate/чек.txt"_s))) << log;
  EXPECT_TRUE(FileExists(TestPath(u"bck/BackupForUpdate/Docs/keep.txt"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/Docs/квитанция.txt"_s)))
      << "an excluded name was backed up";
  EXPECT_EQ(ReadFile(Db(u"чек.txt"_s)), "old check");
  EXPECT_EQ(ReadFile(Db(u"Docs/keep.txt"_s)), "old keep");
  EXPECT_EQ(ReadFile(Db(u"Docs/квитанция.txt"_s)), "broken")
      << "what the backup does not hold stays as it is";
}

// The backup lists keep every letter of their names, also those that code page 1251 lacks (Kazakh
// names, say), in a list that the settings dialog saved as in one written as UTF-8 with its mark: each
// named file is backed up and put back, an excluded one is left out, and a file whose name only
// looks like one of them with "?" for its letters is not taken for it. A line that is no UTF-8 text
// makes no backup and runs no script.
TEST_F(BackupKindTest, ListNamesKeepEveryLetterAndALineThatIsNoTextMakesNoBackup) {
  Set(u"cassier"_s, u"archbckupupdate"_s, u"0"_s);
  Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
  const QStringList kept = {u"Қазақ.txt"_s, u"Ѳита.txt"_s, u"Docs/Өмір.txt"_s};
  const QString excluded = u"Docs/Ғ.txt"_s, lookalike = u"?аза?.txt"_s;
  const QStringList all = QStringList(kept) << excluded << lookalike;
  struct Case {
    const char* name;
    std::function<void()> write_lists;
    bool made;
  };
  const QString include = Db(u"ExtFiles/posgateer_include_backuplist.lst"_s);
  const QString exclude = Db(u"ExtFiles/posgateer_exclude_backuplist.lst"_s);
  const std::vector<Case> cases = {
      {"saved by the settings dialog",
       [&] {
         ASSERT_EQ(SaveListToFile({kept[0], kept[1], u"Docs"_s}, include), u""_s);
         ASSERT_EQ(SaveListToFile({FileNameOf(excluded)}, exclude), u""_s);
         ASSERT_TRUE(ReadFile(include).startsWith("\xEF\xBB\xBF")) << "the list lost its letters";
       },
       true},
      {"UTF-8 with its mark",
       [&] {
         ReplaceFile(include, "\xEF\xBB\xBF" + (kept[0] + u"\r\n" + kept[1] + u"\r\nDocs\r\n").toUtf8());
         ReplaceFile(exclude, "\xEF\xBB\xBF" + FileNameOf(excluded).toUtf8() + "\r\n");
       },
       true},
      {"a line that is no UTF-8",
       [&] {
         ReplaceFile(include, "\xEF\xBB\xBF" + kept[0].toUtf8() + "\r\n\xD2\r\nDocs\r\n");
         RemoveFile(exclude);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolders(Db(u"Docs"_s));
    for (const QString& name : all) ReplaceFile(Db(name), "old");
    c.write_lists();
    MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
    QByteArray script;
    for (const QString& name : all) script += "touch {db}/" + name.toUtf8() + " broken\r\n";
    MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "\xEF\xBB\xBF" + script + "touch {db}/ran yes\r\nfails\r\n");
    QDir(TestPath(u"bck/BackupForUpdate"_s)).removeRecursively();
    Run();
    if (!c.made) {
      EXPECT_FALSE(FileExists(Db(u"ran"_s))) << "the script ran without its backup";
      EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate"_s + kept[0]))) << "a backup was made";
      for (const QString& name : kept) EXPECT_EQ(ReadFile(Db(name)), "old") << name.toStdString();
      continue;
    }
    for (const QString& name : kept) {
      EXPECT_TRUE(FileExists(TestPath(u"bck/BackupForUpdate/"_s + name))) << name.toStdString();
      EXPECT_EQ(ReadFile(Db(name)), "old") << name.toStdString() << " was not put back";
    }
    EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/"_s + excluded)))
        << "an excluded name was backed up";
    EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/"_s + lookalike))) << "another name was backed up";
    EXPECT_EQ(ReadFile(Db(excluded)), "broken") << "what the backup does not hold stays as it is";
    EXPECT_EQ(ReadFile(Db(lookalike)), "broken");
    RemoveFile(Db(u"ran"_s));
  }
}

// A launcher that runs as root over a database folder of the cashier's account restores it as that
// account's, so that the client, started as the cashier, may still write its database: a copy gives
// each file back the owner and the permissions that it had, an archive, which keeps no owners, gives
// all it unpacks to the database folder's owner with permissions no wider than it ever gave.
TEST_F(BackupKindTest, ARestoreByRootLeavesEachFileToTheAccountThatHadIt) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can give files to another account";
  constexpr uint32_t kCashier = 4242, kShop = 4343, kClerk = 4444;
  struct Entry {
    const char* name;
    uint32_t account, group;
    mode_t mode;
  };
  const std::vector<Entry> entries = {
      {"1Cv8.1CD", kCashier, kShop, 0660},          {"ExtFiles", kCashier, kShop, 0770},
      {"ExtFiles/data.txt", kCashier, kShop, 0640}, {"Docs", kCashier, kShop, 0750},
      {"Docs/till.txt", kClerk, kShop, 0600},
  };
  struct Kind {
    const char* name;
    QString archived, type;
  };
  for (const Kind& kind :
       {Kind{"archive", u"1"_s, u"0"_s}, Kind{"copy", u"0"_s, u"0"_s}, Kind{"list", u"0"_s, u"1"_s}}) {
    SCOPED_TRACE(kind.name);
    Set(u"cassier"_s, u"archbckupupdate"_s, kind.archived);
    Set(u"backup"_s, u"backup_upgrade_type"_s, kind.type);
    if (kind.type == u"1") {
      ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
                  "1Cv8.1CD\r\nExtFiles/data.txt\r\nDocs\r\n");
    }
    MakeFolders(Db(u"Docs"_s));
    ReplaceFile(Db(u"Docs/till.txt"_s), "the clerk's notes");
    ASSERT_EQ(chown(Db().toUtf8().constData(), kCashier, kShop), 0);
    for (const Entry& entry : entries) {
      const QByteArray path = Db(QString::fromUtf8(entry.name)).toUtf8();
      ASSERT_EQ(lchown(path.constData(), entry.account, entry.group), 0) << entry.name;
      ASSERT_EQ(chmod(path.constData(), entry.mode), 0) << entry.name;
    }
    MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
    MakePackage(Db(u"ExtFiles/SelfUpdate"_s),
                "touch {db}/ExtFiles/data.txt broken\r\nrm {db}/1Cv8.1CD\r\n"
                "rm {db}/Docs/till.txt\r\nfails\r\n");
    Run();
    EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base");
    EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
    EXPECT_EQ(ReadFile(Db(u"Docs/till.txt"_s)), "the clerk's notes");
    for (const Entry& entry : entries) {
      struct stat status {};
      ASSERT_EQ(lstat(Db(QString::fromUtf8(entry.name)).toUtf8().constData(), &status), 0) << entry.name;
      const mode_t mode = status.st_mode & 07777;
      // Each file and folder comes back with the mode it had, whatever the backup's kind. An archive
      // keeps no owner, so what it restores is the database folder's owner's; a copy keeps each.
      EXPECT_EQ(mode, entry.mode) << entry.name << " " << std::oct << mode;
      if (kind.archived == u"1" && !S_ISDIR(status.st_mode)) {
        EXPECT_EQ(status.st_uid, kCashier) << entry.name;
        EXPECT_EQ(status.st_gid, kShop) << entry.name;
      } else {
        EXPECT_EQ(status.st_uid, entry.account) << entry.name;
        EXPECT_EQ(status.st_gid, entry.group) << entry.name;
      }
    }
  }
}

// A database that another program writes cannot be backed up whole: the update waits for a start
// at which nothing holds it, and then its backup is the database as it stands.
TEST_F(BackupKindTest, DatabaseThatAnotherProgramHoldsOpenIsNotArchivedAndTheUpdateWaits) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"other.txt"_s), "kept");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  auto writer = std::make_unique<ChildProcess>(
      u"sh"_s, QStringList{u"-c"_s, u"exec 3>>\"$0\"; while :; do echo record >&3; sleep 0.01 3>&-; done"_s,
                           Db(u"1Cv8.1CD"_s)});
  ASSERT_TRUE(Eventually([&] { return FileSize(Db(u"1Cv8.1CD"_s)) > 100; }));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/start.sem"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));
  EXPECT_TRUE(status_.shown.contains(u"Обновление не выполнено: Не удалось создать резервную копию."_s))
      << status_.shown.join(u" | ").toStdString();
  const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
  EXPECT_THAT(log, HasSubstr("1Cv8.1CD\" открыт другой программой"));
  EXPECT_THAT(log, HasSubstr("Self update: can't create backup"));

  writer.reset();
  Run();
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");
  MakeFolders(TestPath(u"restored"_s));
  CZipZh unzip(nullptr);
  ASSERT_TRUE(unzip.Unzip(TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s), TestPath(u"restored"_s)));
  const QByteArray database = ReadFile(Db(u"1Cv8.1CD"_s));
  EXPECT_TRUE(database.startsWith("the information baserecord\n"));
  EXPECT_TRUE(ReadFile(TestPath(u"restored/db/1Cv8.1CD"_s)) == database);
}

// The database folder is the cashier's to write, and a link there may name any file of the launcher's
// account: its archive is never packed through it, since a restore would unpack that file into the
// folder, open to every account. No backup is made and the script does not run while the link is
// there; once it is gone, the update goes ahead.
TEST_F(BackupKindTest, ALinkInTheDatabaseFolderIsNeverPackedThrough) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"other.txt"_s), "kept");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  ReplaceFile(TestPath(u"launchers-own.key"_s), "the launcher's secret", FileAccess::kOwnerOnly);
  ASSERT_TRUE(QFile::link(TestPath(u"launchers-own.key"_s), Db(u"planted"_s)));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/start.sem"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));
  const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
  EXPECT_THAT(log, HasSubstr("planted\": "));
  EXPECT_THAT(log, HasSubstr("Self update: can't create backup"));

  RemoveFile(Db(u"planted"_s));
  Run();
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");
  EXPECT_TRUE(FileExists(TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));
}

// A restore meets a database that a client holds open, for reading or for writing: it leaves the
// client's file as it is and in its place, says that it failed, and restores at the next start at
// which nobody holds it. Of an archive and of a copy alike.
TEST_F(BackupKindTest, RestoreOverADatabaseThatAnotherProgramHoldsOpenFailsAndLeavesIt) {
  for (const char* archived : {"1", "0"}) {
    for (const char* how : {"<", ">>"}) {
      SCOPED_TRACE(std::string("archive ") + archived + ", held with " + how);
      Set(u"cassier"_s, u"archbckupupdate"_s, QString::fromLatin1(archived));
      ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
      ReplaceFile(Db(u"other.txt"_s), "kept");
      MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
      Run();
      ASSERT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");

      // The run counts as unfinished, and a client works on the database meanwhile.
      ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base and the day's sales");
      ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
      RemoveFile(Db(u"posgate.log"_s));
      auto client = std::make_unique<ChildProcess>(
          u"sh"_s, QStringList{u"-c"_s, u"exec 3%1\"$0\"; echo held; exec sleep 60"_s.arg(QLatin1String(how)),
                               Db(u"1Cv8.1CD"_s)});
      ASSERT_EQ(client->ReadLine(Deadline::After(10s)), "held");
      const size_t runs = Runs().size();
      ExpectStartRefusedOverDueRestore(Db(u"ExtFiles/SelfUpdate"_s));
      Run({u"-d"_s});
      EXPECT_EQ(Runs().size(), runs) << "no client starts over a folder whose restore is due";
      const auto held = VersionOfFile(u"/proc/%1/fd/3"_s.arg(client->Id()));
      const auto named = VersionOfFile(Db(u"1Cv8.1CD"_s));
      ASSERT_TRUE(held && named);
      EXPECT_EQ(held->inode, named->inode) << "the client's database lost its name";
      EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base and the day's sales");
      const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
      EXPECT_THAT(log, HasSubstr("1Cv8.1CD\" открыт другой программой"));
      EXPECT_THAT(log, HasSubstr("Восстановление из бэкап не выполнено"));
      EXPECT_THAT(log, ::testing::Not(HasSubstr("Self update: database restored")));
      EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));

      client.reset();
      Run({u"-d"_s});
      EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base");
      EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
      EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
      EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString(),
                  HasSubstr("Self update: database restored"))
          << "the launcher's log was copied over while it wrote to it";
    }
  }

  // An archive that another program holds open is not unpacked, and nothing is cleaned away for it.
  Set(u"cassier"_s, u"archbckupupdate"_s, u"1"_s);
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  Run();
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  // Told by the holder once its open is done: the child has descriptors of its own before that.
  ChildProcess other(u"sh"_s, QStringList{u"-c"_s, u"exec 3<\"$0\"; echo held; exec sleep 60"_s,
                                          TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)});
  ASSERT_EQ(other.ReadLine(Deadline::After(10s)), "held");
  ExpectStartRefusedOverDueRestore(Db(u"ExtFiles/SelfUpdate"_s));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");
  EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString(),
              HasSubstr("BackupForUpdate.zip\" открыт другой программой"));
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
}

// Every file under `folder` with its content, by its path within; the launcher's logs and the
// client stand's record of its runs, which each run writes, left out.
std::map<QString, QByteArray> FilesIn(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    const QString name = QDir(folder).relativeFilePath(path);
    if (!name.startsWith(u"posgate") && !name.startsWith(u"1cv8-stand")) files[name] = ReadFile(path);
  }
  return files;
}

// A file that another program holds open anywhere in the folder fails the restore before anything
// is taken away or replaced, wherever the file falls in the order of the cleaning and the copy: the
// folder is left exactly as it was, not part backup and part the day's work, and the next start at
// which nobody holds it restores it whole. Of an archive, a copy and a listed copy alike.
TEST_F(BackupKindTest, AFileHeldOpenAnywhereFailsTheWholeRestoreAndLeavesEveryFileAsItWas) {
  struct Kind {
    const char* name;
    const char16_t* archive;
    const char16_t* type;
  };
  for (const Kind kind :
       {Kind{"archive", u"1", u"0"}, Kind{"copy", u"0", u"0"}, Kind{"listed", u"1", u"1"}}) {
    for (const char16_t* held : {u"zz.txt", u"ExtFiles/data.txt", u"0first.txt"}) {
      SCOPED_TRACE(std::string(kind.name) + ", held " + QString::fromUtf16(held).toStdString());
      Set(u"cassier"_s, u"archbckupupdate"_s, QString::fromUtf16(kind.archive));
      Set(u"backup"_s, u"backup_upgrade_type"_s, QString::fromUtf16(kind.type));
      MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
      ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
                  "0first.txt\r\n1Cv8.1CD\r\nExtFiles/data.txt\r\nExtFiles/zz.txt\r\nzz.txt\r\n");
      RemoveFile(Db(u"new.txt"_s));
      for (const char16_t* name :
           {u"0first.txt", u"1Cv8.1CD", u"ExtFiles/data.txt", u"ExtFiles/zz.txt", u"zz.txt"}) {
        ReplaceFile(Db(QString::fromUtf16(name)), "backed up");
      }
      MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/zz.txt ran\r\n");
      Run();
      ASSERT_EQ(ReadFile(Db(u"zz.txt"_s)), "ran");

      // The run counts as unfinished, a client works on the folder meanwhile and holds one file.
      for (const char16_t* name :
           {u"0first.txt", u"1Cv8.1CD", u"ExtFiles/data.txt", u"ExtFiles/zz.txt", u"zz.txt"}) {
        ReplaceFile(Db(QString::fromUtf16(name)), "the day's work");
      }
      ReplaceFile(Db(u"new.txt"_s), "the day's work");
      ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
      RemoveFile(Db(u"posgate.log"_s));
      auto client = std::make_unique<ChildProcess>(
          u"sh"_s,
          QStringList{u"-c"_s, u"exec 3<\"$0\"; echo held; exec sleep 60"_s, Db(QString::fromUtf16(held))});
      ASSERT_EQ(client->ReadLine(Deadline::After(10s)), "held");
      const auto before = FilesIn(Db());
      const size_t runs = Runs().size();
      ExpectStartRefusedOverDueRestore(Db(u"ExtFiles/SelfUpdate"_s));
      Run({u"-d"_s});
      EXPECT_EQ(FilesIn(Db()), before);
      EXPECT_FALSE(FolderExists(Db(u".posgate-restore"_s)));
      const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
      EXPECT_THAT(log, HasSubstr("\" открыт другой программой"));
      EXPECT_THAT(log, HasSubstr("Восстановление из бэкап не выполнено"));
      EXPECT_THAT(log, ::testing::Not(HasSubstr("Self update: database restored")));
      EXPECT_EQ(Runs().size(), runs) << "no client starts over a folder whose restore is due";

      client.reset();
      Run({u"-d"_s});
      for (const char16_t* name :
           {u"0first.txt", u"1Cv8.1CD", u"ExtFiles/data.txt", u"ExtFiles/zz.txt", u"zz.txt"}) {
        EXPECT_EQ(ReadFile(Db(QString::fromUtf16(name))), "backed up")
            << QString::fromUtf16(name).toStdString();
      }
      EXPECT_EQ(FileExists(Db(u"new.txt"_s)), kind.type != std::u16string_view(u"0"))
          << "only a listed restore keeps what its backup does not hold";
      EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
      EXPECT_FALSE(FolderExists(Db(u".posgate-restore"_s)));
      EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString(),
                  HasSubstr("Self update: database restored"));
    }
  }
}

// A program that opens a file after the check, before the swap reaches it: the swap stops there, and
// what it did so far is undone, so that every file is back under its own name, the same file that a
// program may hold, and nothing of the backup is left in the folder.
TEST(FolderSwapTest, AFileHeldOpenMidwayPutsBackEverythingTheSwapDid) {
  const QString root = TestPath(u"db"_s);
  const QString staged = TestPath(u"staged"_s);
  for (const char16_t* name : {u"1Cv8.1CD", u"ExtFiles/data.txt", u"Old/gone.txt", u"zz.txt"}) {
    MakeFolders(FolderOf(JoinPath(root, QString::fromUtf16(name))));
    ReplaceFile(JoinPath(root, QString::fromUtf16(name)), "the day's work");
  }
  MakeFolders(staged);
  ReplaceFile(JoinPath(staged, u"1Cv8.1CD"), "backed up");
  ReplaceFile(JoinPath(staged, u"data.txt"), "backed up");
  const auto before = FilesIn(root);
  const auto database = VersionOfFile(JoinPath(root, u"1Cv8.1CD"));
  MakeFolders(TestPath(u"held"_s));
  const HeldFolder db = HeldFolder::Open(root), held = HeldFolder::Open(TestPath(u"held"_s));
  const HeldFolder staging = HeldFolder::Open(staged);
  {
    CFolderSwap check(db, held, CFolderSwap::Mode::kCheck);
    EXPECT_NO_THROW(check.TakeAway(u"zz.txt"_s));
  }
  ChildProcess client(
      u"sh"_s, QStringList{u"-c"_s, u"exec 3<\"$0\"; echo held; exec sleep 60"_s, JoinPath(root, u"zz.txt")});
  ASSERT_EQ(client.ReadLine(Deadline::After(10s)), "held");
  {
    CFolderSwap swap(db, held, CFolderSwap::Mode::kSwap);
    swap.TakeAway(u"Old/gone.txt"_s);
    EXPECT_TRUE(swap.RemoveFolder(u"Old"_s));
    swap.TakeAway(u"1Cv8.1CD"_s);
    swap.MoveIn(staging, u"1Cv8.1CD"_s, u"1Cv8.1CD"_s);
    swap.MakeFolders(u"New/Sub"_s);
    swap.TakeAway(u"ExtFiles/data.txt"_s);
    swap.Bringing(u"ExtFiles/data.txt"_s);
    swap.Brought(u"ExtFiles/data.txt"_s,
                 CopyFileBeneath(staging, u"data.txt"_s, db, u"ExtFiles/data.txt"_s).copy);
    ASSERT_EQ(ReadFile(JoinPath(root, u"1Cv8.1CD")), "backed up");
    EXPECT_THROW(swap.TakeAway(u"zz.txt"_s), SystemError);
  }
  EXPECT_EQ(FilesIn(root), before);
  EXPECT_EQ(VersionOfFile(JoinPath(root, u"1Cv8.1CD"))->inode, database->inode);
  EXPECT_FALSE(FolderExists(JoinPath(root, u"New")));
  EXPECT_EQ(ReadFile(JoinPath(staged, u"1Cv8.1CD")), "backed up")
      << "the backup goes back where it came from";
}

// An undo that fails part-way is told: what it could not put back stays where it was set aside,
// which the owner must then keep, and every other step is still undone.
TEST(FolderSwapTest, AnUndoThatFailsLeavesWhatItCouldNotPutBackSetAside) {
  const QString root = TestPath(u"db"_s);
  const QString holding = TestPath(u"held"_s);
  MakeFolders(JoinPath(root, u"Old"));
  ReplaceFile(JoinPath(root, u"Old/gone.txt"), "the day's work");
  ReplaceFile(JoinPath(root, u"zz.txt"), "the day's work");
  MakeFolders(holding);
  const HeldFolder db = HeldFolder::Open(root), held = HeldFolder::Open(holding);
  CFolderSwap swap(db, held, CFolderSwap::Mode::kSwap);
  swap.TakeAway(u"Old/gone.txt"_s);
  swap.TakeAway(u"zz.txt"_s);
  // Another program puts a file where the folder of the first one stood.
  ASSERT_TRUE(QDir(JoinPath(root, u"Old")).removeRecursively());
  ReplaceFile(JoinPath(root, u"Old"), "another program's");
  EXPECT_FALSE(swap.Rollback());
  EXPECT_EQ(ReadFile(JoinPath(holding, u"Old/gone.txt")), "the day's work");
  EXPECT_EQ(ReadFile(JoinPath(root, u"zz.txt")), "the day's work");
  EXPECT_TRUE(swap.Rollback()) << "nothing is left to undo";
}

// The owner of the folder swaps a folder of its own for another while a swap works in it: a file that
// the swap never set aside, found at a name that it moved into or brought to, is not what came in,
// and its undo neither moves nor removes it.
TEST(FolderSwapTest, AnUndoTakesBackOnlyWhatCameInNeverAFileFoundAtItsName) {
  const QString root = TestPath(u"db"_s);
  for (const bool brought : {false, true}) {
    SCOPED_TRACE(brought ? "brought" : "moved in");
    for (const QString& folder : {root, TestPath(u"held"_s), TestPath(u"staged"_s)}) {
      QDir(folder).removeRecursively();
      MakeFolders(folder);
    }
    MakeFolders(JoinPath(root, u"ExtFiles"));
    ReplaceFile(JoinPath(root, u"ExtFiles/data.txt"), "the day's work");
    ReplaceFile(TestPath(u"staged/data.txt"_s), "backed up");
    const HeldFolder db = HeldFolder::Open(root), held = HeldFolder::Open(TestPath(u"held"_s));
    const HeldFolder staging = HeldFolder::Open(TestPath(u"staged"_s));
    CFolderSwap swap(db, held, CFolderSwap::Mode::kSwap);
    // The owner puts an empty folder in place of its own just before the swap looks.
    ASSERT_TRUE(QDir().rename(JoinPath(root, u"ExtFiles"), JoinPath(root, u"ExtFiles.day")));
    MakeFolders(JoinPath(root, u"ExtFiles"));
    swap.TakeAway(u"ExtFiles/data.txt"_s);
    if (brought) {
      swap.Bringing(u"ExtFiles/data.txt"_s);
      swap.Brought(u"ExtFiles/data.txt"_s,
                   CopyFileBeneath(staging, u"data.txt"_s, db, u"ExtFiles/data.txt"_s).copy);
    } else {
      swap.MoveIn(staging, u"data.txt"_s, u"ExtFiles/data.txt"_s);
    }
    // And its own back before the undo.
    ASSERT_TRUE(QDir().rename(JoinPath(root, u"ExtFiles"), JoinPath(root, u"ExtFiles.new")));
    ASSERT_TRUE(QDir().rename(JoinPath(root, u"ExtFiles.day"), JoinPath(root, u"ExtFiles")));
    swap.Rollback();
    ASSERT_TRUE(FileExists(JoinPath(root, u"ExtFiles/data.txt"))) << "the day's file stays";
    EXPECT_EQ(ReadFile(JoinPath(root, u"ExtFiles/data.txt")), "the day's work");
  }
}

// A swap is committed only once what it moved in and brought lies under its names as it came: one
// that another program took away or replaced meanwhile leaves every step to the undo, which puts the
// day's files back; what a whole swap set aside stays for its owner to remove.
TEST(FolderSwapTest, ACommitFindsWhatCameInInPlaceOrLeavesEveryStepToTheUndo) {
  for (const char* change : {"none", "moved in, then removed", "brought, then replaced"}) {
    SCOPED_TRACE(change);
    const QString root = TestPath(u"db"_s);
    const QString holding = TestPath(u"held"_s);
    QDir(root).removeRecursively();
    QDir(holding).removeRecursively();
    MakeFolders(root);
    MakeFolders(TestPath(u"staged"_s));
    ReplaceFile(JoinPath(root, u"a.txt"), "the day's work");
    ReplaceFile(JoinPath(root, u"b.txt"), "the day's work");
    ReplaceFile(TestPath(u"staged/a.txt"_s), "backed up");
    ReplaceFile(TestPath(u"staged/b.txt"_s), "backed up");
    MakeFolders(holding);
    const HeldFolder db = HeldFolder::Open(root), held = HeldFolder::Open(holding);
    const HeldFolder staging = HeldFolder::Open(TestPath(u"staged"_s));
    CFolderSwap swap(db, held, CFolderSwap::Mode::kSwap);
    swap.TakeAway(u"a.txt"_s);
    swap.MoveIn(staging, u"a.txt"_s, u"a.txt"_s);
    swap.TakeAway(u"b.txt"_s);
    swap.Bringing(u"b.txt"_s);
    swap.Brought(u"b.txt"_s, CopyFileBeneath(staging, u"b.txt"_s, db, u"b.txt"_s).copy);
    if (change == std::string_view("none")) {
      EXPECT_TRUE(swap.Commit());
      EXPECT_TRUE(swap.Rollback()) << "nothing is left to undo";
      EXPECT_EQ(ReadFile(JoinPath(root, u"a.txt")), "backed up");
      EXPECT_EQ(ReadFile(JoinPath(root, u"b.txt")), "backed up");
      EXPECT_EQ(ReadFile(JoinPath(holding, u"a.txt")), "the day's work");
      continue;
    }
    if (change == std::string_view("moved in, then removed")) {
      RemoveFile(JoinPath(root, u"a.txt"));
    } else {
      ReplaceFile(JoinPath(root, u"b.txt"), "backed up");
    }
    EXPECT_FALSE(swap.Commit());
    EXPECT_TRUE(swap.Rollback());
    EXPECT_EQ(ReadFile(JoinPath(root, u"a.txt")), "the day's work");
    EXPECT_EQ(ReadFile(JoinPath(root, u"b.txt")), "the day's work");
    EXPECT_FALSE(FileExists(JoinPath(holding, u"a.txt")) || FileExists(JoinPath(holding, u"b.txt")));
  }
}

// A restore that was killed in the middle of its swap, or whose undo failed, left files set aside
// that exist nowhere else: the next restore, which the begin marker starts, keeps them and sets
// aside into a folder of its own.
TEST_F(BackupKindTest, FilesThatAnEarlierRestoreSetAsideAreKept) {
  for (const char16_t* archive : {u"1", u"0"}) {
    SCOPED_TRACE(std::string("archive ") + (archive == std::u16string_view(u"1") ? "1" : "0"));
    Set(u"cassier"_s, u"archbckupupdate"_s, QString::fromUtf16(archive));
    MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
    ReplaceFile(Db(u"zz.txt"_s), "backed up");
    MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/zz.txt ran\r\n");
    Run();
    ASSERT_EQ(ReadFile(Db(u"zz.txt"_s)), "ran");

    const QString held = Db(u".posgate-restore/db.held/zz.txt"_s);
    MakeFolders(FolderOf(held));
    ReplaceFile(held, "set aside by the restore that was killed");
    ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
    RemoveFile(Db(u"posgate.log"_s));
    Run({u"-d"_s});
    EXPECT_EQ(ReadFile(Db(u"zz.txt"_s)), "backed up");
    EXPECT_EQ(ReadFile(held), "set aside by the restore that was killed");
    EXPECT_FALSE(FolderExists(Db(u".posgate-restore/db"_s)));
    EXPECT_FALSE(FolderExists(Db(u".posgate-restore/db.held.2"_s))) << "this restore's own is removed";
    const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
    EXPECT_THAT(log, HasSubstr("Self update: database restored"));
    EXPECT_THAT(log, HasSubstr("Files that an earlier restore set aside are kept in "));
    QDir(Db(u".posgate-restore"_s)).removeRecursively();
  }
}

// An archive that does not unpack whole leaves the database folder as it was: nothing is cleaned
// away before the whole archive has come out.
TEST_F(BackupKindTest, ArchiveThatDoesNotUnpackWholeLeavesTheDatabaseFolderAsItWas) {
  Set(u"cassier"_s, u"archbckupupdate"_s, u"1"_s);
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"other.txt"_s), "kept");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  Run();
  ASSERT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");

  // The database's entry reads back with another checksum.
  const QString archive = TestPath(u"bck/BackupForUpdate/BackupForUpdate.zip"_s);
  QByteArray bytes = ReadFile(archive);
  const qsizetype central = bytes.lastIndexOf("db\\1Cv8.1CD") - 46;
  ASSERT_GT(central, 0);
  ASSERT_EQ(bytes.mid(central, 4), QByteArray("PK\x01\x02", 4));
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0x55);
  ReplaceFile(archive, bytes);
  ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base and the day's sales");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  RemoveFile(Db(u"posgate.log"_s));
  ExpectStartRefusedOverDueRestore(Db(u"ExtFiles/SelfUpdate"_s));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base and the day's sales");
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "ran");
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_FALSE(FolderExists(Db(u".posgate-restore"_s)));
  EXPECT_TRUE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
  const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
  EXPECT_THAT(log, HasSubstr("Восстановление из бэкап не выполнено"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("Self update: database restored")));
}

// The files that the cleaning keeps, such as the backup lists, are in the archive too: the restore
// goes over them, as unpacking into the folder did, and restores what comes after them whole.
TEST_F(BackupKindTest, AFileThatTheCleaningKeepsDoesNotStopTheRestoreFromTheArchive) {
  Set(u"cassier"_s, u"archbckupupdate"_s, u"1"_s);
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(Db(u"ExtFiles/posgateer_exclude_backuplist.lst"_s), "");
  ReplaceFile(Db(u"ExtFiles/zz.txt"_s), "kept");
  ReplaceFile(Db(u"zz.txt"_s), "kept");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/zz.txt ran\r\n");
  Run();
  ASSERT_EQ(ReadFile(Db(u"zz.txt"_s)), "ran");

  ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base and the day's sales");
  ReplaceFile(Db(u"ExtFiles/zz.txt"_s), "changed");
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  RemoveFile(Db(u"posgate.log"_s));
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"1Cv8.1CD"_s)), "the information base");
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/zz.txt"_s)), "kept");
  EXPECT_EQ(ReadFile(Db(u"zz.txt"_s)), "kept");
  EXPECT_FALSE(FolderExists(Db(u".posgate-restore"_s)));
  EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
  EXPECT_THAT(FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString(),
              HasSubstr("Self update: database restored"));
}

// A backup list that is there but cannot be read is not taken for a missing one, which would pack
// other entries than it names: there is no backup and the script does not run. The memory of a
// process reads back as an input-output error, for root too.
TEST_F(BackupKindTest, AListThatCannotBeReadLeavesNoBackupAndRunsNoScript) {
  for (const char16_t* list : {u"posgateer_include_backuplist.lst", u"posgateer_exclude_backuplist.lst"}) {
    SCOPED_TRACE(QString::fromUtf16(list).toStdString());
    const QString path = Db(u"ExtFiles/"_s + QString::fromUtf16(list));
    MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
    RemoveFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s));
    RemoveFile(Db(u"ExtFiles/posgateer_exclude_backuplist.lst"_s));
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, path));
    ReplaceFile(Db(u"other.txt"_s), "kept");
    MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
    Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
    Run({u"-d"_s});
    EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
    const std::string log = ReadFile(Db(u"posgate.log"_s)).toStdString();
    EXPECT_THAT(log, HasSubstr(QString::fromUtf16(list).toStdString() + " cannot be read"));
    EXPECT_THAT(log, HasSubstr("Self update: can't create backup"));
    EXPECT_EQ(QFile::symLinkTarget(path), u"/proc/self/mem");
  }
}

// The list lies where other accounts may write; an entry may not lead the launcher out of the folder.
TEST_F(BackupKindTest, AListEntryThatLeadsOutOfTheDatabaseFolderLeavesNoBackupAndRunsNoScript) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  ReplaceFile(TestPath(u"secret.txt"_s), "another account's");
  ReplaceFile(Db(u"other.txt"_s), "kept");
  ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
              "other.txt\r\nExtFiles/../../secret.txt\r\n");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/other.txt ran\r\n");
  Set(u"backup"_s, u"backup_upgrade_type"_s, u"1"_s);
  Run({u"-d"_s});
  EXPECT_EQ(ReadFile(Db(u"other.txt"_s)), "kept");
  const std::string log = ReadFile(Db(u"posgate.log"_s)).toStdString();
  EXPECT_THAT(log, HasSubstr("leads out of the database folder"));
  EXPECT_THAT(log, HasSubstr("Self update: can't create backup"));
  EXPECT_FALSE(FileExists(TestPath(u"bck/secret.txt"_s)));
}

TEST_F(BackupKindTest, ArchivedRestoreKeepsTheEventLogAndAFailedOneSaysSo) {
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
  MakeFolders(Db(u"1cv8log"_s));
  ReplaceFile(Db(u"1cv8log/1Cv8.lgf"_s), "the event log");
  MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt broken\r\nfails\r\n");
  Run();
  EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data");
  EXPECT_EQ(ReadFile(Db(u"1cv8log/1Cv8.lgf"_s)), "the event log")
      << "the archive does not hold the event log";

  // A marker of an unfinished run with no backup to restore from.
  QDir(TestPath(u"bck/BackupForUpdate"_s)).removeRecursively();
  ReplaceFile(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s), "x");
  const size_t runs = Runs().size();
  ExpectStartRefusedOverDueRestore(Db(u"ExtFiles/SelfUpdate"_s));
  Run({u"-d"_s});
  EXPECT_EQ(Runs().size(), runs);
  const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
  EXPECT_THAT(log, HasSubstr("Восстановление из бэкап не выполнено"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("Self update: database restored")));
}

}  // namespace
}  // namespace tillon::posgate

namespace tillon::posgate {
namespace {

// Updates on a disk that has only some KB left, at each few KB of room in turn: the install of
// twelve files and an update whose script replaces six of them and then fails.
class FullDiskTest : public UpdateTest {
 protected:
  static constexpr int kFiles = 12;

  static QByteArray Content(int file, const char* version) {
    // Bytes that do not deflate, so that the backup archive is as large as the install.
    QRandomGenerator random(static_cast<quint32>(file * 2 + (version[0] == 'n')));
    QByteArray bytes(20'000, '\0');
    for (char& c : bytes) c = static_cast<char>(random.bounded(256));
    return QByteArray(version) + ' ' + QByteArray::number(file) + '\n' + bytes;
  }
  // "old", "new", or what the folder is when it is neither.
  static QString Install(const QString& db) {
    QString found;
    for (int i = 0; i < kFiles; ++i) {
      const auto bytes = TryReadFile(JoinPath(db, u"f%1.dat"_s.arg(i)));
      const QString version = !bytes                        ? u"missing"_s
                              : *bytes == Content(i, "old") ? u"old"_s
                              : *bytes == Content(i, "new") ? u"new"_s
                                                            : u"torn"_s;
      if (found.isEmpty()) found = version;
      if (version != found) return u"a mix: f%1 is %2, f0 is %3"_s.arg(i).arg(version, found);
    }
    return found;
  }
  void MakeOldInstall(const QString& db) {
    QDir(db).removeRecursively();
    QDir(TestPath(u"bck/BackupForUpdate"_s)).removeRecursively();
    MakeFolders(JoinPath(db, u"ExtFiles/SelfUpdate"));
    MakeFolders(JoinPath(db, u"ExtFiles/SelfUpdateEx"));
    for (int i = 0; i < kFiles; ++i) ReplaceFile(JoinPath(db, u"f%1.dat"_s.arg(i)), Content(i, "old"));
    ReplaceFile(JoinPath(db, u"1Cv8.1CD"), "the information base");
    ReplaceFile(JoinPath(db, u"1cv8-stand.ini"), "[run]\nfinish=EXIT\n");
    const QString update = JoinPath(db, u"ExtFiles/SelfUpdate");
    QByteArray script;
    for (int i = 0; i < kFiles / 2; ++i) {
      ReplaceFile(JoinPath(update, u"f%1.dat"_s.arg(i)), Content(i, "new"));
      script += "cp {updt}/f" + QByteArray::number(i) + ".dat {db}\r\n";
    }
    MakePackage(update, script + "fails\r\n");
  }
  static int RunsIn(const QString& db) {
    return static_cast<int>(TryReadFile(JoinPath(db, u"1cv8-stand.runs")).value_or(QByteArray()).count('\n'));
  }
};

// The backup archive lies on the full disk, and the built launcher makes it: where it does not fit
// it is not made and the script does not run, and where it was made it reads back whole and restores
// the install once the script has failed.
TEST_F(FullDiskTest, ABackupThatDoesNotFitRunsNoScriptAndOneMadeRestoresTheInstall) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  Set(u"backup"_s, u"backupdir"_s, disk.Path());
  const QString archive = disk.Path(u"BackupForUpdate/BackupForUpdate.zip"_s);
  // From no room to a few pages more than the archive needs.
  MakeOldInstall(Db());
  CZipZh sizing(nullptr);
  ASSERT_TRUE(sizing.Zip(Db(), TestPath(u"size.zip"_s)));
  const int64_t needed = FileSize(TestPath(u"size.zip"_s));
  // Each start waits a second for its client: a run takes every sixth room in turn.
  SweepSample sample("the room left for the backup", 6);
  int made = 0, refused = 0;
  for (int64_t room = 0, index = 0; room <= needed + 16 * 1024; room += Soaking() ? 1024 : 4096, ++index) {
    // The rooms just enough and just too little for the archive, each run.
    if (!sample.Takes(index) && std::abs(room - needed) > 8 * 1024) continue;
    SCOPED_TRACE(std::to_string(room) + " bytes left");
    RemoveFile(disk.Path(u"filler"_s));
    QDir(disk.Path(u"BackupForUpdate"_s)).removeRecursively();
    MakeOldInstall(Db());
    disk.Fill(room);
    const size_t runs = Runs().size();
    const ProcessResult started = Start({u"-d"_s});
    RemoveFile(disk.Path(u"filler"_s));
    const std::string log = FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
    EXPECT_EQ(Install(Db()), u"old");
    EXPECT_EQ(Runs().size(), runs + 1) << "the client runs on the old install\n"
                                       << started.error_output.toStdString();
    EXPECT_FALSE(FileExists(Db(u"ExtFiles/SelfUpdate/begin-au.sem"_s)));
    if (log.find("Self update: can't create backup") == std::string::npos) {
      ++made;
      EXPECT_THAT(log, HasSubstr("Self update: database restored"));
      ASSERT_TRUE(FileExists(archive)) << "the script ran with no backup";
      const ProcessResult tested = RunProcess(u"unzip"_s, {u"-tqq"_s, archive});
      EXPECT_EQ(tested.exit_code, 0) << tested.output.toStdString();
    } else {
      ++refused;
      EXPECT_THAT(log, ::testing::Not(HasSubstr("Self update: starting update script")));
      EXPECT_FALSE(FileExists(archive)) << "a backup that failed left an archive";
    }
  }
  RecordProperty("backed up, refused", std::to_string(made) + ", " + std::to_string(refused));
  EXPECT_GT(made, 0);
  if (RoomOnTheDisk(disk.Path()) == INT64_MAX) {
    EXPECT_GT(refused, 0) << "no room was too small";
  }
}

// The database folder lies on the full disk, and the restore after the failed script may find no
// room to unpack the backup. The client then does not start over the half-updated folder: were it
// to, the next start's restore would put the backup over what it did. Once there is room, a start
// restores the install and every later run of the client stays recorded in the folder.
TEST_F(FullDiskTest, NoClientRunsBeforeADueRestoreSoItsWorkIsNeverRestoredOver) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  const QString db = disk.Path(u"db"_s);
  Set(u"1c"_s, u"bdfolder"_s, db);
  SweepSample sample("the room left for the restore", 4);
  int refused = 0, restored = 0;
  for (int64_t room = 0, index = 0; room <= 480 * 1024; room += 4096, ++index) {
    if (!sample.Takes(index)) continue;
    SCOPED_TRACE(std::to_string(room) + " bytes left");
    RemoveFile(disk.Path(u"filler"_s));
    MakeOldInstall(db);
    disk.Fill(room);
    const ProcessResult first = Start();
    RemoveFile(disk.Path(u"filler"_s));
    if (FileExists(JoinPath(db, u"ExtFiles/SelfUpdate/begin-au.sem"))) {
      ++refused;
      EXPECT_EQ(RunsIn(db), 0) << "a client started over a folder whose restore is due";
      EXPECT_TRUE(
          QString::fromUtf8(first.error_output)
              .contains(u"Каталог БД не восстановлен из резервной копии после незавершённого обновления"))
          << first.error_output.toStdString();
    } else {
      ++restored;
    }
    // The next starts in this process, with a clock that the client's wait moves on.
    const int runs = RunsIn(db);
    Run();
    Run();
    EXPECT_EQ(Install(db), u"old");
    EXPECT_EQ(RunsIn(db), runs + 2) << "a run of the client was taken back by a restore";
    EXPECT_FALSE(FileExists(JoinPath(db, u"ExtFiles/SelfUpdate/begin-au.sem")));
  }
  RecordProperty("restore due, not due", std::to_string(refused) + ", " + std::to_string(restored));
  if (RoomOnTheDisk(disk.Path()) == INT64_MAX) {
    EXPECT_GT(refused, 0) << "no room was too small for the restore";
  }
}

// A pass of the built launcher over two listed packages, run as root over a database folder of
// another account, killed at each call of a kind that puts a step on the disk; then the starts that
// follow, with the configuration clearing the error list once it has read it, until nothing is
// pending. Whatever the kill cut short, no script ran twice, a package counted done ran its script
// once and kept its work, each package has one line in the finished list and one more in the error
// list when it failed, and the second package is reached.
class PackagePassKillTest : public UpdateTest {
 protected:
  static constexpr uint32_t kCashier = 65534;
  QString Ran() const { return TestPath(u"scripts.ran"_s); }

  void MakePass() {
    QDir(Db()).removeRecursively();
    QDir(TestPath(u"bck/BackupForUpdate"_s)).removeRecursively();
    RemoveFile(Ran());
    MakeFolders(Lists(u"Journals"_s));
    ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
    ReplaceFile(Db(u"ExtFiles/data.txt"_s), "old data");
    // Each script notes its run where no restore takes it back.
    ReplaceFile(TestPath(u"note-run"_s), "#!/bin/sh\necho \"$1\" >> " + Ran().toUtf8() + "\n");
    QFile::setPermissions(TestPath(u"note-run"_s), QFile::ReadOwner | QFile::ExeOwner);
    for (const QString& name : {u"Pack1"_s, u"Pack2"_s}) {
      MakePackage(Lists(name), "sh " + TestPath(u"note-run"_s).toUtf8() + ' ' + name.toUtf8() +
                                   "\r\ntouch {db}/ExtFiles/" + name.toUtf8() + ".txt done\r\n");
    }
    ReplaceFile(Lists(u"UpdateList.txt"_s), "Pack1\r\nPack2\r\n");
    Client("afterpack=0\n");
    QDirIterator entries(Db(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    QStringList all = {Db()};
    while (entries.hasNext()) all << entries.next();
    for (const QString& entry : all) ASSERT_EQ(lchown(entry.toUtf8().constData(), kCashier, kCashier), 0);
  }
  // The lines of a list that name `name`.
  static int Lines(const QByteArray& list, const QString& name) {
    int count = 0;
    for (const QByteArray& line : list.split('\n')) count += line.trimmed().endsWith(" " + name.toUtf8());
    return count;
  }
};

// A kill at each rename of a begin marker's draft, in the package and in its checked copy in the
// launcher's state folder: the next start, which replaces nothing there, leaves no draft behind.
TEST_F(PackagePassKillTest, TheNextStartTakesAwayTheDraftOfAMarkerThatAKillLeft) {
  ASSERT_TRUE(RunsAsRoot()) << "the launcher runs as root over another account's folder";
  MakePass();
  ASSERT_EQ(Start().exit_code, 0);
  MakePass();
  const QString trace = TestPath(u"calls.txt"_s);
  const QString calls = u"rename,renameat,renameat2"_s;
  ASSERT_EQ(Start({}, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                          QStringList{u"-o"_s, trace, u"-e"_s, u"trace="_s + calls})
                .exit_code,
            0);
  std::vector<std::pair<QString, int>> onto_marker;  // the call, and which of its kind
  std::map<QString, int> counted;
  QByteArray launcher;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    const QByteArray pid = line.left(line.indexOf(' '));
    if (launcher.isEmpty()) launcher = pid;
    const QByteArray simple = line.simplified();
    const QString call = QString::fromLatin1(simple.mid(simple.indexOf(' ') + 1).split('(').first());
    if (pid != launcher || !calls.split(u',').contains(call)) continue;
    const int n = ++counted[call];
    if (line.contains("\"begin-au.sem\"")) onto_marker.emplace_back(call, n);
  }
  ASSERT_GE(onto_marker.size(), 4u) << "each package's marker and its checked copy's";
  const auto drafts = [] {
    QStringList found;
    for (QDirIterator entry(TestPath(), {u".tillon-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
         entry.hasNext();)
      found << entry.next();
    return found;
  };
  int left = 0;
  for (const auto& [call, at] : onto_marker) {
    SCOPED_TRACE((u"killed at %1 %2"_s.arg(call).arg(at)).toStdString());
    MakePass();
    const ProcessResult killed =
        Start({}, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                      QStringList{u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + call, u"-e"_s,
                                  u"inject=%1:signal=KILL:when=%2"_s.arg(call).arg(at)});
    EXPECT_NE(killed.exit_code, 0) << "not killed";
    left += !drafts().isEmpty();
    ASSERT_EQ(Start().exit_code, 0);
    EXPECT_EQ(drafts(), QStringList()) << "a draft that the kill left stays after the next start";
  }
  RecordProperty("kills at a marker's rename", static_cast<int>(onto_marker.size()));
  EXPECT_EQ(left, static_cast<int>(onto_marker.size())) << "a kill left no draft to take away";
}

TEST_F(PackagePassKillTest, AKillAnywhereInThePassEndsWithEachPackageRunOnceAndListedOnce) {
  ASSERT_TRUE(RunsAsRoot()) << "the launcher runs as root over another account's folder";
  const QStringList calls = {u"fsync"_s,     u"fdatasync"_s, u"rename"_s,
                             u"renameat2"_s, u"unlink"_s,    u"unlinkat"_s};
  // The calls of the launcher itself in a pass that nothing cuts short; its clients' are their own.
  // The first pass makes the launcher's own folders as well.
  MakePass();
  ASSERT_EQ(Start().exit_code, 0);
  MakePass();
  const QString trace = TestPath(u"calls.txt"_s);
  const ProcessResult plain =
      Start({}, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                    QStringList{u"-o"_s, trace, u"-e"_s, u"trace=execve,"_s + calls.join(u',')});
  ASSERT_EQ(plain.exit_code, 0) << plain.error_output.toStdString();
  ASSERT_EQ(Lines(ReadFile(Lists(u"UpdateListFin.txt"_s)), u"Pack2"_s), 1)
      << plain.error_output.toStdString();
  ASSERT_EQ(TryReadFile(Ran()).value_or(""), "Pack1\nPack2\n")
      << FromAnsi(ReadFile(Lists(u"Journals/Pack1.jnl"_s))).toStdString();
  std::map<QString, int> points;
  QByteArray launcher;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    const QByteArray pid = line.left(line.indexOf(' '));
    if (launcher.isEmpty()) launcher = pid;
    if (pid != launcher) continue;
    for (const QString& call : calls) points[call] += line.contains(" " + call.toUtf8() + "(");
  }
  ASSERT_GT(points[u"fsync"_s], 10) << ReadFile(trace).toStdString();
  SweepSample sample("kills of a package pass", 3);
  int kills = 0, passed = 0, done = 0, failed = 0, series = 0;
  for (const QString& call : calls) {
    RecordProperty(call.toStdString(), points[call]);
    for (int at = 1; at <= points[call]; ++at) {
      if (!sample.Takes(at - 1, series)) continue;
      SCOPED_TRACE((u"killed at %1 %2 of %3"_s.arg(call).arg(at).arg(points[call])).toStdString());
      MakePass();
      ++kills;
      const ProcessResult killed =
          Start({}, QStringList{u"strace"_s, u"-f"_s, u"-qq"_s} + StraceChildOptions() +
                        QStringList{u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + call, u"-e"_s,
                                    u"inject=%1:signal=KILL:when=%2"_s.arg(call).arg(at)});
      passed += killed.exit_code == 0;
      QByteArray errors;
      int starts = 0;
      for (;
           starts < 5 && (FileExists(Lists(u"UpdateList.txt"_s)) || FileExists(Lists(u"UpdateError.txt"_s)));
           ++starts) {
        if (FileExists(Lists(u"UpdateError.txt"_s))) {
          errors += ReadFile(Lists(u"UpdateError.txt"_s));
          ASSERT_TRUE(RemoveFile(Lists(u"UpdateError.txt"_s)));
        }
        const ProcessResult next = Start();
        ASSERT_EQ(next.exit_code, 0) << next.error_output.toStdString();
      }
      EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s))) << "pending after " << starts << " starts";
      // One start more finds nothing left to finish, and adds nothing.
      ASSERT_EQ(Start().exit_code, 0);
      EXPECT_FALSE(FileExists(Lists(u".posgate-package.sem"_s)));
      EXPECT_FALSE(FileExists(Lists(u"UpdateError.txt"_s)));
      QStringList drafts;
      for (QDirIterator entry(TestPath(), {u".tillon-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
           entry.hasNext();)
        drafts << entry.next();
      EXPECT_EQ(drafts, QStringList()) << "a draft that the kill left stays after the next starts";
      const QByteArray finished = TryReadFile(Lists(u"UpdateListFin.txt"_s)).value_or("");
      const QByteArray ran = TryReadFile(Ran()).value_or("");
      for (const QString& name : {u"Pack1"_s, u"Pack2"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Lines(finished, name), 1) << finished.toStdString();
        EXPECT_LE(Lines(errors, name), 1) << errors.toStdString();
        EXPECT_LE(ran.count(name.toUtf8()), 1) << "the script ran twice";
        EXPECT_FALSE(FileExists(JoinPath(Lists(name), u"begin-au.sem")));
        if (Lines(finished, name) == 1 && Lines(errors, name) == 0) {
          ++done;
          EXPECT_EQ(ran.count(name.toUtf8()), 1) << "a package counted done whose script never ran";
          EXPECT_EQ(TryReadFile(Db(u"ExtFiles/"_s + name + u".txt")).value_or("none"), "done");
        } else {
          ++failed;
        }
      }
    }
    ++series;
  }
  RecordProperty("kills", kills);
  RecordProperty("passes that were not killed", passed);
  EXPECT_LT(passed, 3) << "the kills fell past the pass";
  RecordProperty("packages done, failed", std::to_string(done) + ", " + std::to_string(failed));
}

}  // namespace
}  // namespace tillon::posgate

namespace tillon::posgate {
namespace {

class ManagerTest : public UpdateTest {
 protected:
  CUpdateManager Manager() {
    return CUpdateManager({.paths = paths_,
                           .workstation = workstation_,
                           .status = status_,
                           .program = App(u"Posgate"_s),
                           .update_key = {}});
  }
  CLauncherPaths paths_{.database_folder = Db()};
};

TEST_F(ManagerTest, StartSemaphoreNamesThePhase) {
  paths_.archive_backup_before_update = 1;
  paths_.backup_folder = TestPath(u"bck"_s);
  const UpdateContext context{.paths = paths_,
                              .workstation = workstation_,
                              .status = status_,
                              .program = App(u"Posgate"_s),
                              .update_key = TestPath(u"update-public.pem"_s)};
  MakePackage(Package(), "touch {db}/ran x\r\n", "AFTER_FINISH");
  EXPECT_EQ(CUpdateService(context, Package()).RunUpdate(false), kNothingRun);
  EXPECT_FALSE(FolderExists(TestPath(u"bck/BackupForUpdate"_s))) << "no backup for the other phase";
  MakePackage(Package(), "touch {db}/ran x\r\n",
              "\xEF\xBB\xBF"
              "AFTER_FINISH");
  EXPECT_EQ(CUpdateService(context, Package()).RunUpdate(true), kNothingRun)
      << "a marked line is no after phase";
  EXPECT_EQ(CUpdateService(context, Package()).RunUpdate(false), kScriptSucceeded);
  EXPECT_TRUE(FileExists(Db(u"ran"_s)));
  EXPECT_EQ(paths_.update_folder, Package()) << "{updt} is the step's folder";
  RemoveFile(Package(u"start.sem"_s));
  EXPECT_EQ(CUpdateService(context, Package()).RunUpdate(false), kNothingRun);
}

TEST_F(ManagerTest, ListsCountsAndTheVerdict) {
  ReplaceFile(Lists(u"UpdateList.txt"_s), "\r\n  P3 \r\nP4\r\n\r\nP5");
  ReplaceFile(Lists(u"UpdateListFin.txt"_s), "01.05.24 10:00:00:000 P1\r\n01.05.24 10:00:00:000 P2\r\n");
  ReplaceFile(Lists(u"UpdateError.txt"_s), "01.05.24 10:00:00:000 P2\r\n");
  CUpdateManager manager = Manager();
  EXPECT_EQ(manager.GetFirstPendingName(), u"P3");
  EXPECT_EQ(manager.GetAfterPackParam(), u"AFTERPACK=\"\"4,6\"\"");
  manager.CompleteFirstItem(false);
  EXPECT_EQ(ReadFile(Lists(u"UpdateList.txt"_s)), "P4\r\nP5");
  EXPECT_THAT(FromAnsi(ReadFile(Lists(u"UpdateListFin.txt"_s))).toStdString(),
              ::testing::EndsWith("17.05.24 09:30:00:000 P3\r\n"));
  manager.CompleteFirstItem(true);
  manager.CompleteFirstItem(true);
  EXPECT_FALSE(FileExists(Lists(u"UpdateList.txt"_s)));
  // A failed package counts in the finished list and in the error list.
  EXPECT_EQ(manager.GetAfterPackParam(), u"AFTERPACK=\"\"0,8\"\"");

  struct Case {
    QByteArray file;
    bool zero;
    QString message;
  };
  const std::vector<Case> cases = {
      {"0\r\nline 1\r\nline 2\r\n", true, u"line 1\nline 2"_s},
      {" 0\r\n", false, {}},
      {"0 \r\n", false, {}},
      {"\xEF\xBB\xBF"
       "0\n\xD0\xB3\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE\n",
       true, u"готово"_s},
      {"1\r\n\xE3\xEE\xF2\xEE\xE2\xEE", false, u"готово"_s},
  };
  for (const Case& c : cases) {
    ReplaceFile(Lists(u"LastResult.urs"_s), c.file);
    EXPECT_EQ(manager.IsResultZero(), c.zero) << c.file.toStdString();
    EXPECT_EQ(manager.ResultMessage(), c.message) << c.file.toStdString();
  }
}

TEST_F(ManagerTest, AFinishedPackageIsALineOfItsOwnAfterAListWithoutItsLastLineEnd) {
  ReplaceFile(Lists(u"UpdateList.txt"_s), "P2\r\nP3\r\n");
  ReplaceFile(Lists(u"UpdateListFin.txt"_s), "01.05.24 10:00:00:000 P1");
  ReplaceFile(Lists(u"UpdateError.txt"_s), "01.05.24 10:00:00:000 P1\r");
  CUpdateManager manager = Manager();
  EXPECT_EQ(manager.GetAfterPackParam(), u"AFTERPACK=\"\"3,4\"\"");
  manager.CompleteFirstItem(true);
  EXPECT_EQ(manager.GetAfterPackParam(), u"AFTERPACK=\"\"5,5\"\"") << "P2 was lost from the lists";
  EXPECT_EQ(ReadFile(Lists(u"UpdateListFin.txt"_s)),
            "01.05.24 10:00:00:000 P1\r\n17.05.24 09:30:00:000 P2\r\n");
  EXPECT_EQ(ReadFile(Lists(u"UpdateError.txt"_s)),
            "01.05.24 10:00:00:000 P1\r\r\n17.05.24 09:30:00:000 P2\r\n");
}

}  // namespace
}  // namespace tillon::posgate

namespace tillon::posgate {
namespace {

// Root's 0700 folder as it stands: each entry's kind and mode, owner and content, links not followed.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
  std::map<QString, QByteArray> all;
  QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  const auto look = [&](const QString& path) {
    struct stat status {};
    lstat(path.toUtf8().constData(), &status);
    QByteArray seen = QByteArray::number(status.st_mode, 8) + ' ' + QByteArray::number(status.st_uid);
    if (S_ISREG(status.st_mode)) seen += ' ' + ReadFile(path);
    all[QDir(folder).relativeFilePath(path)] = seen;
  };
  look(folder);
  while (entries.hasNext()) look(entries.next());
  return all;
}

// A full update start from the fixed folder, its backup archived or copied, with the cashier's
// backup folder replaced by the cashier's link to root's 0700 folder before the start, or swapped
// with it back and forth all through the run: root's folder stays as it was, and the package's
// script runs only once a whole backup of the database folder lies in the real backup folder.
TEST_F(UpdateTest, ABackupFolderSwappedForALinkToRootsFolderChangesNothingOfRootsAndRunsNoUnbackedScript) {
  ASSERT_TRUE(RunsAsRoot());
  constexpr uint32_t kCashier = 65534;
  const QString backups = TestPath(u"bck"_s), link = TestPath(u"bck.link"_s), roots = TestPath(u"roots"_s);
  MakeFolders(JoinPath(roots, u"BackupForUpdate/ExtFiles"_s));
  ReplaceFile(JoinPath(roots, u"BackupForUpdate/BackupForUpdate.zip"_s), "root's own archive",
              FileAccess::kOwnerOnly);
  ReplaceFile(JoinPath(roots, u"BackupForUpdate/ExtFiles/data.txt"_s), "root's own data",
              FileAccess::kOwnerOnly);
  for (const QString& folder :
       {roots, JoinPath(roots, u"BackupForUpdate"_s), JoinPath(roots, u"BackupForUpdate/ExtFiles"_s)})
    chmod(folder.toUtf8().constData(), 0700);
  const std::map<QString, QByteArray> before = Snapshot(roots);
  ASSERT_EQ(symlink(roots.toUtf8().constData(), link.toUtf8().constData()), 0);
  ASSERT_EQ(lchown(link.toUtf8().constData(), kCashier, kCashier), 0);
  const auto exchange = [&] {
    return syscall(SYS_renameat2, AT_FDCWD, backups.toUtf8().constData(), AT_FDCWD, link.toUtf8().constData(),
                   RENAME_EXCHANGE) == 0;
  };
  const auto settle = [&] {
    if (QFileInfo(backups).isSymLink()) {
      ASSERT_TRUE(exchange());
    }
  };
  // Whether the real backup folder holds the database folder as it was before the script.
  const auto backed_up = [&](bool archived) {
    if (!archived)
      return TryReadFile(JoinPath(backups, u"BackupForUpdate/ExtFiles/data.txt"_s)) == "old data";
    return RunProcess(u"unzip"_s, {u"-p"_s, JoinPath(backups, u"BackupForUpdate/BackupForUpdate.zip"_s),
                                   u"*ExtFiles?data.txt"_s})
               .output == "old data";
  };
  const auto prepare = [&] {
    settle();
    QDir(JoinPath(backups, u"BackupForUpdate"_s)).removeRecursively();
    QDir(Db(u"ExtFiles/SelfUpdate"_s)).removeRecursively();
    ReplaceFile(Db(u"ExtFiles/data.txt"_s), "old data");
    MakePackage(Db(u"ExtFiles/SelfUpdate"_s), "touch {db}/ExtFiles/data.txt new\r\n");
    ASSERT_EQ(system(("chown -R 65534:65534 " + backups.toStdString()).c_str()), 0);
  };
  std::atomic<bool> swapping = false, still = true;
  std::atomic<int> swaps = 0;
  std::jthread cashier([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      if (!swapping) {
        still = true;
        std::this_thread::yield();
        continue;
      }
      still = false;
      if (exchange()) ++swaps;
    }
  });
  // The cashier's swapping ends before the folders are put back at their names.
  const auto stop_swapping = [&] {
    swapping = false;
    while (!still) std::this_thread::yield();
  };
  int runs = 0, scripts = 0;
  for (const bool archived : {true, false}) {
    Set(u"cassier"_s, u"archbckupupdate"_s, archived ? u"1"_s : u"0"_s);
    SCOPED_TRACE(archived ? "archived" : "copied");
    // Replaced before the start: no backup, so no script.
    prepare();
    ASSERT_TRUE(exchange());
    Run();
    settle();
    EXPECT_EQ(ReadFile(Db(u"ExtFiles/data.txt"_s)), "old data") << "a script ran with no backup";
    EXPECT_EQ(Snapshot(roots), before);
    // Swapped all through the run.
    for (int round = 0; round < (Soaking() ? 40 : 8); ++round) {
      prepare();
      swapping = true;
      while (still) std::this_thread::yield();
      RemoveFile(Db(u"posgate.log"_s));
      Run({u"-d"_s});
      stop_swapping();
      settle();
      ++runs;
      EXPECT_EQ(Snapshot(roots), before) << "round " << round;
      if (ReadFile(Db(u"ExtFiles/data.txt"_s)) == "new") {
        ++scripts;
        EXPECT_TRUE(backed_up(archived))
            << "round " << round << ": the script ran with no whole backup: "
            << RunProcess(u"find"_s, {TestPath(), u"-path"_s, u"*BackupForUpdate*"_s}).output.toStdString()
            << FromAnsi(ReadFile(Db(u"posgate.log"_s))).toStdString();
      }
      if (HasFailure()) break;
    }
  }
  cashier.request_stop();
  cashier.join();
  RecordProperty("runs, scripts run, swaps",
                 std::to_string(runs) + ", " + std::to_string(scripts) + ", " + std::to_string(swaps.load()));
  EXPECT_GT(swaps.load(), runs);
}

}  // namespace
}  // namespace tillon::posgate
