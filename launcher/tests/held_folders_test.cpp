// A root launcher over the cashier's folders (the database folder, the backup folder, a folder that a
// task names), each of which the cashier replaces by a link to a folder of root's, before the start or
// back and forth all through it. Whatever flow runs (a start with and without a finish file, run
// flags locked and not, every task kind before and after the client, the safety copy put back on
// either answer, the regular archive), root's folder stays as it was and nothing of root's comes
// into the cashier's folders.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "launcher/launcher_log.h"
#include "launcher/tests/launch_fixture.h"
#include "launcher/update_service.h"
#include "launcher/zip_archiver.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/forked_child.h"
#include "platform/testing/swaps.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

constexpr uint32_t kCashier = 65534;

// A client that ends as soon as it starts and touches no file: only the launcher works in the
// folders, so that whatever changes there is its doing.
class EndingAtOnce final : public StartedProgram {
 public:
  uint32_t Id() const override { return 1; }
  std::optional<int> Wait(Deadline) override { return 0; }
  void Kill() override {}
};

class QuietWorkstation : public TestWorkstation {
 public:
  int started = 0;
  std::unique_ptr<StartedProgram> Start(const QString&, const QStringList&) override {
    ++started;
    return std::make_unique<EndingAtOnce>();
  }
};

struct Look {
  uint32_t mode, account;
  QByteArray content;
  int64_t modified;
  bool operator==(const Look&) const = default;
};

// Root's 0700 folder, holding a file at each name the launcher reads, removes or makes.
class RootsFolder {
 public:
  explicit RootsFolder(QString path) : path_(std::move(path)) {
    QDir(path_).removeRecursively();
    MakeFolders(JoinPath(path_, u"copies"_s));
    for (const QString& name : Names())
      ReplaceFile(JoinPath(path_, name), Content(name), FileAccess::kOwnerOnly);
    // An archive years old, which the regular archive's clean-up would take for an old backup.
    const QByteArray old = Native(JoinPath(path_, u"20_01_01_00_00_00_regularcopy.zip"_s));
    const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
    utimensat(AT_FDCWD, old.constData(), times, AT_SYMLINK_NOFOLLOW);
    for (const QString& folder : {path_, JoinPath(path_, u"copies"_s)})
      chmod(Native(folder).constData(), 0700);
    made_ = Now();
  }

  static QStringList Names() {
    return {u"1Cv8.1CD"_s,
            u"1Cv8.CSt"_s,
            u"2.zfn"_s,
            u"a.xfn"_s,
            u"script.txt"_s,
            u"x_regularcopy.tmp"_s,
            u"x_regularcopy.eon"_s,
            u"20_01_01_00_00_00_regularcopy.zip"_s,
            u"Posgate.sett"_s,
            u"copies/1Cv8.1CD"_s};
  }
  static QByteArray Content(const QString& name) {
    if (name == u"2.zfn") return "\xEF\xBB\xBFSHUTDOWN\r\n";
    if (name == u"script.txt") return "rm {db}/1Cv8.1CD\r\n";
    if (name == u"Posgate.sett") return "[1c]\r\n1cver=4\r\nexefile1c=/root/only\r\n";
    return "root's own " + name.toUtf8() + ", 0600: 7f3a91\n";
  }
  static QByteArray Mark() { return "7f3a91"; }

  const QString& Path() const { return path_; }

  // What changed since it was made; "" when nothing.
  std::string Changed() const {
    const auto now = Now();
    if (now == made_) return {};
    std::string changed;
    for (const auto& [name, look] : now)
      if (!made_.contains(name) || made_.at(name) != look) changed += " " + name.toStdString();
    for (const auto& [name, look] : made_)
      if (!now.contains(name)) changed += " " + name.toStdString() + " (gone)";
    return "root's folder changed:" + changed;
  }

  static QByteArray Native(const QString& path) { return path.toUtf8(); }

 private:
  std::map<QString, Look> Now() const {
    std::map<QString, Look> all;
    QDirIterator entries(path_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    const auto look = [&](const QString& path) {
      struct stat status {};
      lstat(Native(path).constData(), &status);
      QFile file(path);
      const QByteArray content =
          S_ISREG(status.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      all[QDir(path_).relativeFilePath(path)] = {status.st_mode, status.st_uid, content,
                                                 S_ISDIR(status.st_mode) ? 0 : status.st_mtim.tv_sec};
    };
    look(path_);
    while (entries.hasNext()) look(entries.next());
    return all;
  }

  QString path_;
  std::map<QString, Look> made_;
};

// Where something of root's lies beneath `folder` (links not followed): a file with root's mark, or
// a copy of the database file that root made its own.
std::string RootsWithin(const QString& folder) {
  std::string found;
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(RootsFolder::Mark()))
      found += " " + path.toStdString();
  }
  return found.empty() ? found : "root's in the cashier's folder:" + found;
}

class HeldFolders : public LaunchTest {
 protected:
  HeldFolders() : roots_(TestPath(u"roots"_s)) {
    QDir(Base()).removeRecursively();
    MakeFolders(Base(u"db/scripts"_s));
    MakeFolders(Base(u"bck/copies"_s));
    Set(u"1c"_s, u"bdfolder"_s, Base(u"db"_s));
    Set(u"backup"_s, u"backupdir"_s, Base(u"bck"_s));
    // Settings updates are looked for in the database folder, which the cashier replaces or swaps.
    Set(u"advancedparams"_s, u"upgrade_settings"_s, Base(u"db"_s));
  }

  static QString Base(const QString& name = {}) { return JoinPath(TestPath(u"cashier"_s), name); }

  // The cashier's folders as a till leaves them for a start: the base, an earlier run's finish file
  // and run flag, a script, and an archiver's leftovers in the backup folder.
  void Fill() {
    ReplaceFile(Base(u"db/1Cv8.1CD"_s), "the cashier's base");
    ReplaceFile(Base(u"db/2.zfn"_s),
                "\xEF\xBB\xBF"
                "EXIT\r\n");
    ReplaceFile(Base(u"db/a.xfn"_s), "Start at 16.05.2024 09:00:00");
    ReplaceFile(Base(u"db/scripts/script.txt"_s), "cp {db}/1Cv8.1CD {bck}/viascript\r\n");
    ReplaceFile(Base(u"bck/y_regularcopy.tmp"_s), "cut short");
    ASSERT_EQ(system(("chown -R -h " + std::to_string(kCashier) + ":" + std::to_string(kCashier) + " " +
                      Base().toStdString())
                         .c_str()),
              0);
  }

  // One maintenance task in the first slot, due at every pass of `phase`.
  void Task(int kind, int phase) {
    static const std::map<int, QString> commands = {
        {1, u"{db}/1Cv8.1CD {bck}/copies"_s}, {2, u"/bin/true"_s}, {8, Base(u"db/scripts/script.txt"_s)}};
    Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, QString::number(kind));
    Set(u"proc_shedule"_s, u"regtask_runtype_0"_s, QString::number(phase));
    Set(u"proc_shedule"_s, u"regtask_shedule_0"_s, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_cmdstr_0"_s, commands.contains(kind) ? commands.at(kind) : QString());
  }

  // Moves the cashier's folder aside and puts the cashier's link to root's folder at its name.
  void Replace(const QString& folder) {
    ASSERT_TRUE(QDir().rename(folder, folder + u".real"_s));
    ASSERT_EQ(
        symlink(RootsFolder::Native(roots_.Path()).constData(), RootsFolder::Native(folder).constData()), 0);
    ASSERT_EQ(lchown(RootsFolder::Native(folder).constData(), kCashier, kCashier), 0);
  }
  void PutBack(const QString& folder) {
    if (QFileInfo(folder).isSymLink()) {
      ASSERT_TRUE(QFile::remove(folder));
    } else {
      ASSERT_TRUE(QDir(folder).removeRecursively());  // a folder that the run made at the link's name
    }
    ASSERT_TRUE(QDir().rename(folder + u".real"_s, folder));
  }

  int LaunchQuietly() {
    CLauncherFlow flow({}, {.workstation = quiet_, .status = status_, .program_folder = App()});
    return flow.FinishCode();
  }

  RootsFolder roots_;
  QuietWorkstation quiet_;
};

struct Flow {
  const char* name;
  int kind, phase;  // the task, 0 for none
  bool locked;      // the run flag held by a running component
};

std::vector<Flow> Flows() {
  std::vector<Flow> flows = {{"plain start", 0, 0, false}, {"run flag locked", 0, 0, true}};
  for (int kind = 1; kind <= 9; ++kind)
    for (int phase : {0, 1}) flows.push_back({"task", kind, phase, false});
  return flows;
}

// (a) A folder replaced by a link before the start, no race needed.
TEST_F(HeldFolders, AFolderReplacedByALinkToRootsFolderChangesNothingOfRoots) {
  ASSERT_TRUE(RunsAsRoot());
  for (const QString& replaced :
       {Base(u"db"_s), Base(u"bck"_s), Base(u"bck/copies"_s), Base(u"db/scripts"_s)}) {
    for (const Flow& flow : Flows()) {
      SCOPED_TRACE(replaced.toStdString() + ": " + flow.name + " " + std::to_string(flow.kind) + "/" +
                   std::to_string(flow.phase));
      Fill();
      Task(flow.kind, flow.phase);
      std::optional<FileLock> component;
      if (flow.locked) {
        component.emplace(Base(u"db/a.xfn"_s));
        ASSERT_TRUE(component->TryLock());
      }
      Replace(replaced);
      if (replaced == Base(u"db"_s)) user_.ExpectMessage(u"Не найден каталог БД!"_s);
      quiet_.started = 0;
      LaunchQuietly();
      component.reset();
      PutBack(replaced);
      EXPECT_EQ(roots_.Changed(), "");
      EXPECT_EQ(RootsWithin(Base()), "");
      if (replaced == Base(u"db"_s)) {
        EXPECT_EQ(quiet_.started, 0) << "no client, no designer starts over a database folder not held";
      } else {
        EXPECT_FALSE(FileExists(Base(u"db/2.zfn"_s))) << "the earlier run's finish file is the cashier's";
        EXPECT_GE(quiet_.started, 1);
      }
    }
  }
}

// The safety copy, found at the start, put back on either answer into the database folder held,
// never into root's folder, and a draft that a killed put-back left is taken away at the next start.
TEST_F(HeldFolders, TheSafetyCopyIsPutBackBeneathTheHeldFolderOnEitherAnswer) {
  ASSERT_TRUE(RunsAsRoot());
  for (const char* answer : {"OK", "Отмена"}) {
    SCOPED_TRACE(answer);
    Fill();
    ReplaceFile(Base(u"db/1Cv8.CSt"_s), "the cashier's copy");
    ReplaceFile(Base(u"db/.posgate-5a17c0.tmp"_s), "a killed put-back's draft");
    ReplaceFile(Base(u"db/.posgate-notes.txt"_s), "not a draft");
    ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
    user_.ExpectMessage(u"Обнаружен прерванный процесс регламентного обслуживания БД."_s,
                        QString::fromUtf8(answer));
    LaunchQuietly();
    EXPECT_FALSE(FileExists(Base(u"db/.posgate-5a17c0.tmp"_s)));
    EXPECT_TRUE(FileExists(Base(u"db/.posgate-notes.txt"_s)));
    EXPECT_FALSE(FileExists(Base(u"db/1Cv8.CSt"_s)));
    if (answer == std::string_view("OK")) {
      EXPECT_EQ(ReadFile(Base(u"db/1Cv8.1CD"_s)), "the cashier's copy");
      EXPECT_EQ(OwnershipOf(Base(u"db/1Cv8.1CD"_s)), (Ownership{.account = kCashier, .group = kCashier}));
    } else {
      EXPECT_EQ(ReadFile(Base(u"db/1Cv8_2024_05_17_09_30.CSt"_s)), "the cashier's copy");
      QFile::remove(Base(u"db/1Cv8_2024_05_17_09_30.CSt"_s));
    }
    EXPECT_EQ(roots_.Changed(), "");
  }
}

// The update step's backup of each kind and its restore, with the database folder, the backup folder
// or the backup's own folder replaced by the cashier's link to root's folder: each refuses, and root's
// folder stays as it was.
TEST_F(HeldFolders, TheUpdatesBackupsAndRestoreThroughAReplacedFolderChangeNothingOfRoots) {
  ASSERT_TRUE(RunsAsRoot());
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  struct Kind {
    bool archived;
    int kind;
  };
  for (const QString& replaced : {Base(u"db"_s), Base(u"bck"_s), Base(u"bck/BackupForUpdate"_s)}) {
    for (const Kind& backup : {Kind{true, 0}, Kind{false, 0}, Kind{false, 1}}) {
      SCOPED_TRACE(replaced.toStdString() + (backup.archived ? " archived" : " copied") +
                   std::to_string(backup.kind));
      Fill();
      MakeFolders(Base(u"bck/BackupForUpdate"_s));
      MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
      ReplaceFile(Base(u"db/ExtFiles/posgateer_include_backuplist.lst"_s), "1Cv8.1CD\r\n");
      ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
      CLauncherPaths paths;
      paths.database_folder = Base(u"db"_s);
      paths.backup_folder = Base(u"bck"_s);
      paths.archive_backup_before_update = backup.archived ? 1 : 0;
      paths.update_backup_kind = backup.kind;
      Replace(replaced);
      bool made = false, restored = false;
      {
        CUpdateService service(UpdateContext{.paths = paths,
                                             .workstation = quiet_,
                                             .status = status_,
                                             .program = TestPath(u"Posgate"_s),
                                             .update_key = TestPath(u"public.pem"_s)},
                               Base(u"db/ExtFiles/SelfUpdate"_s));
        made = service.CreateBackup();
        restored = service.Restore();
      }
      PutBack(replaced);
      EXPECT_FALSE(made && replaced != Base(u"bck/BackupForUpdate"_s)) << "a backup through a link";
      EXPECT_FALSE(restored && replaced == Base(u"db"_s)) << "a restore through a link";
      EXPECT_EQ(roots_.Changed(), "");
      EXPECT_EQ(RootsWithin(Base()), "");
    }
  }
}

// What root packs or copies of the cashier's files is no more readable than they are: the regular
// archive, the update's archive and its copied backup, and every temporary of theirs while it is
// written, are closed to a third account; what root makes in the cashier's folders is the cashier's.
TEST_F(HeldFolders, WhatRootPacksOrCopiesOfTheCashiersFilesIsAsClosedAsTheyAreAndTheirs) {
  ASSERT_TRUE(RunsAsRoot());
  const Ownership cashier{.account = kCashier, .group = kCashier};
  // Root's files beneath the cashier's folders that a third account may read, at any step.
  std::set<std::string> open_to_others;
  const auto look_for_open = [&] {
    QDirIterator entries(Base(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      const QString path = entries.next();
      struct stat status {};
      if (lstat(path.toUtf8().constData(), &status) == 0 && status.st_uid == 0 &&
          (status.st_mode & 0044) != 0)
        open_to_others.insert(path.toStdString());
    }
  };
  const auto watching = [&](const std::function<void()>& work) {
    SetStepWatcher([&](std::string_view, QStringView) { look_for_open(); });
    const auto stop_watching = ScopeGuard([] { SetStepWatcher({}); });
    work();
  };
  const auto mode_of = [](const QString& path) {
    struct stat status {};
    lstat(path.toUtf8().constData(), &status);
    return status.st_mode & 0777;
  };
  {
    SCOPED_TRACE("the regular archive");
    Fill();
    ReplaceFile(Base(u"db/secret.txt"_s), "the cashier's own", FileAccess::kOwnerOnly);
    ASSERT_EQ(lchown(Base(u"db/secret.txt"_s).toUtf8().constData(), kCashier, kCashier), 0);
    Task(7, 0);
    watching([&] { LaunchQuietly(); });
    const QStringList archives = QDir(Base(u"bck"_s)).entryList({u"*_regularcopy.zip"_s});
    ASSERT_EQ(archives.size(), 1);
    const QString archive = Base(u"bck/"_s + archives.first());
    EXPECT_EQ(mode_of(archive), 0600u);
    EXPECT_EQ(OwnershipOf(archive), cashier);
  }
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  for (const bool archived : {true, false}) {
    SCOPED_TRACE(archived ? "the update's archive" : "the update's copy");
    Fill();
    ReplaceFile(Base(u"db/secret.txt"_s), "the cashier's own", FileAccess::kOwnerOnly);
    MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
    ReplaceFile(Base(u"db/ExtFiles/list.txt"_s), "the cashier's list");
    ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
    CLauncherPaths paths;
    paths.database_folder = Base(u"db"_s);
    paths.backup_folder = Base(u"bck"_s);
    paths.archive_backup_before_update = archived ? 1 : 0;
    CUpdateService service(UpdateContext{.paths = paths,
                                         .workstation = quiet_,
                                         .status = status_,
                                         .program = TestPath(u"Posgate"_s),
                                         .update_key = TestPath(u"public.pem"_s)},
                           Base(u"db/ExtFiles/SelfUpdate"_s));
    bool made = false;
    watching([&] { made = service.CreateBackup(); });
    ASSERT_TRUE(made);
    const QString backup = Base(u"bck/BackupForUpdate"_s);
    EXPECT_EQ(OwnershipOf(backup), cashier);
    if (archived) {
      EXPECT_EQ(mode_of(backup + u"/BackupForUpdate.zip"), 0600u);
      EXPECT_EQ(OwnershipOf(backup + u"/BackupForUpdate.zip"), cashier);
    } else {
      EXPECT_EQ(OwnershipOf(backup + u"/ExtFiles"), cashier);
      EXPECT_EQ(OwnershipOf(backup + u"/secret.txt"), cashier);
      EXPECT_EQ(mode_of(backup + u"/secret.txt"), 0600u);
    }
  }
  std::string found;
  for (const std::string& path : open_to_others) found += " " + path;
  EXPECT_TRUE(open_to_others.empty()) << "root's files open to a third account:" << found;
}

// What root's own task script writes in the cashier's folders stays the cashier's, and no more open
// than what it replaces: a touch over the cashier's closed file and of a new one, a copy into a
// folder that it makes in the backup folder and one over the cashier's closed copy, and the
// launcher's log beside the base. Nothing in the cashier's folders is left root's.
TEST_F(HeldFolders, WhatRootsTaskScriptWritesInTheCashiersFoldersIsTheCashiers) {
  ASSERT_TRUE(RunsAsRoot());
  Fill();
  ReplaceFile(Base(u"db/own.txt"_s), "the cashier's", FileAccess::kOwnerOnly);
  ReplaceFile(Base(u"db/notes.txt"_s), "open notes");
  MakeFolders(Base(u"bck/kept"_s));
  ReplaceFile(Base(u"bck/kept/notes.txt"_s), "kept closed", FileAccess::kOwnerOnly);
  ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
  ASSERT_EQ(chmod(Base(u"db/1Cv8.1CD"_s).toUtf8().constData(), 0600), 0);
  ASSERT_EQ(chmod(Base(u"db/notes.txt"_s).toUtf8().constData(), 0644), 0);
  // Root's script, in a folder of root's.
  WriteFile(TestPath(u"tasks/task.run"_s),
            "touch {db}/own.txt \"new text\"\r\ntouch {db}/fresh.txt made\r\n"
            "cp {db}/1Cv8.1CD {bck}/copy/\r\ncp {db}/notes.txt {bck}/kept\r\n");
  Task(8, 0);
  Set(u"proc_shedule"_s, u"regtask_cmdstr_0"_s, TestPath(u"tasks/task.run"_s));
  { CLauncherFlow flow({u"-d"_s}, {.workstation = quiet_, .status = status_, .program_folder = App()}); }
  SetLauncherLogPath({});
  struct Expected {
    const char* name;
    uint32_t mode;  // 0: any mode that no other account may write
    QByteArray content;
  };
  for (const Expected& expected :
       {Expected{"db/own.txt", 0600, "new text"}, Expected{"db/fresh.txt", 0, "made"},
        Expected{"bck/copy", 0, {}}, Expected{"bck/copy/1Cv8.1CD", 0600, "the cashier's base"},
        Expected{"bck/kept/notes.txt", 0600, "open notes"}, Expected{"db/posgate.log", 0, {}}}) {
    SCOPED_TRACE(expected.name);
    const QString path = Base(QString::fromUtf8(expected.name));
    struct stat status {};
    ASSERT_EQ(lstat(path.toUtf8().constData(), &status), 0);
    EXPECT_EQ(status.st_uid, kCashier);
    EXPECT_EQ(status.st_gid, kCashier);
    if (expected.mode != 0) {
      EXPECT_EQ(status.st_mode & 07777, expected.mode) << std::oct << status.st_mode;
    }
    EXPECT_EQ(status.st_mode & 0022, 0u) << std::oct << status.st_mode;
    if (!expected.content.isEmpty()) {
      EXPECT_EQ(ReadFile(path).trimmed(), expected.content);
    }
  }
  std::string roots;
  QDirIterator entries(Base(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    struct stat status {};
    if (lstat(path.toUtf8().constData(), &status) == 0 && status.st_uid != kCashier)
      roots += " " + path.toStdString();
  }
  EXPECT_EQ(roots, "") << "left another account's in the cashier's folders";
}

// Runs the built launcher as root once, without a display, against the client stand.
ProcessResult StartBuilt(const QString& app) {
  QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
  ReplaceFile(JoinPath(app, u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
  QFile::setPermissions(JoinPath(app, u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return RunProcess(
      u"env"_s, {u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s, JoinPath(app, u"Posgate"_s), u"-d"_s});
}

uint32_t ModeOf(const QString& path) {
  struct stat status {};
  if (lstat(path.toUtf8().constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// An interrupted update is restored at the start from the cashier's archive, and the restore fails
// once the cleaning has taken the cashier's closed folder away: a folder of the database stands where
// the archive has a file, kept by the journal in it. What comes back by the undo is as closed as it
// was and the cashier's.
TEST_F(HeldFolders, AFolderThatAFailedRestoreGivesBackIsAsClosedAsItWas) {
  ASSERT_TRUE(RunsAsRoot());
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  Fill();
  ReplaceFile(Base(u"db/1cv8-stand.ini"_s), "[run]\nfinish=EXIT\n");
  MakeFolders(Base(u"db/Docs"_s));
  MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
  ReplaceFile(Base(u"db/Docs/till.txt"_s), "the cashier's notes", FileAccess::kOwnerOnly);
  ReplaceFile(Base(u"db/Stuff"_s), "a file in the backup");
  MakeFolders(Base(u"bck/BackupForUpdate"_s));
  {
    CZipZh zip(nullptr);
    zip.Add(u"posgate.log"_s);
    ASSERT_TRUE(zip.Zip(Base(u"db"_s), Base(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));
  }
  RemoveFile(Base(u"db/Stuff"_s));
  MakeFolders(Base(u"db/Stuff"_s));
  ReplaceFile(Base(u"db/Stuff/kept.jnl"_s), "a journal that the cleaning keeps");
  ReplaceFile(Base(u"db/ExtFiles/SelfUpdate/begin-au.sem"_s), "begun");
  ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
  ASSERT_EQ(chmod(Base(u"db/Docs"_s).toUtf8().constData(), 0700), 0);
  const ProcessResult run = StartBuilt(App());
  ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  ASSERT_TRUE(ReadFile(Base(u"db/posgate.log"_s)).contains("The folder is put back as it was"));
  EXPECT_EQ(ReadFile(Base(u"db/Docs/till.txt"_s)), "the cashier's notes");
  EXPECT_EQ(ModeOf(Base(u"db/Docs"_s)), 0700u);
  EXPECT_EQ(OwnershipOf(Base(u"db/Docs"_s)).account, kCashier);
  EXPECT_EQ(ModeOf(Base(u"db/Docs/till.txt"_s)), 0600u);
}

// The cashier's archive says that an entry holds 1 KiB, but its data inflate to 4 MiB with the
// checksum of what they inflate to: the restore writes no more than the archive says, fails, and
// leaves the database folder as it was.
TEST_F(HeldFolders, ARestoreWritesNoMoreOfAnEntryThanTheArchiveSaysItHolds) {
  ASSERT_TRUE(RunsAsRoot());
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  Fill();
  ReplaceFile(Base(u"db/1cv8-stand.ini"_s), "[run]\nfinish=EXIT\n");
  ReplaceFile(Base(u"db/big.txt"_s), QByteArray(4 << 20, 'z'));
  const QString archive = Base(u"bck/BackupForUpdate/BackupForUpdate.zip"_s);
  MakeFolders(FolderOf(archive));
  {
    CZipZh zip(nullptr);
    zip.Add(u"posgate.log"_s);
    ASSERT_TRUE(zip.Zip(Base(u"db"_s), archive));
  }
  QByteArray bytes = ReadFile(archive);
  // The central entry of the file, whose name follows its 46 bytes.
  qsizetype central = -1;
  for (qsizetype at = bytes.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0 && central < 0;
       at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 1)) {
    if (bytes.mid(at + 46, 10) == "db\\big.txt") central = at;
  }
  ASSERT_GT(central, 0);
  const char lie[4] = {0, 4, 0, 0};  // 1024
  bytes.replace(central + 24, 4, QByteArray(lie, 4));
  ReplaceFile(archive, bytes);
  RemoveFile(Base(u"db/big.txt"_s));
  ReplaceFile(Base(u"db/1Cv8.1CD"_s), "changed since the backup");
  MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
  ReplaceFile(Base(u"db/ExtFiles/SelfUpdate/begin-au.sem"_s), "begun");
  ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
  const ProcessResult run = StartBuilt(App());
  ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  EXPECT_FALSE(FileExists(Base(u"db/big.txt"_s)));
  EXPECT_EQ(ReadFile(Base(u"db/1Cv8.1CD"_s)), "changed since the backup");
  EXPECT_TRUE(ReadFile(Base(u"db/posgate.log"_s)).contains("The backup archive could not be unpacked whole"));
}

// The cashier renames the database folder and makes another at its name between a reindex and a
// compression: the compression gets a safety copy of the database file it works on, beside it, and
// the copy of the one renamed away goes with the end of the pass, from where it was made.
TEST_F(HeldFolders, ASafetyCopyIsMadeBesideEachDatabaseThatATaskChanges) {
  ASSERT_TRUE(RunsAsRoot());
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  Fill();
  ReplaceFile(Base(u"db/1cv8-stand.ini"_s), "[run]\nfinish=EXIT\n");
  ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
  const QString db = Base(u"db"_s);
  WriteFile(TestPath(u"tasks/swap.sh"_s),
            ("#!/bin/sh\nmv '" + db + u"' '" + db + u".old' && mkdir '" + db + u"' && cp -p '" + db +
             u".old/1Cv8.1CD' '" + db + u".old/1cv8-stand.ini' '" + db + u"/' && chown -R 65534:65534 '" +
             db + u"'\n")
                .toUtf8());
  ASSERT_EQ(chmod(TestPath(u"tasks/swap.sh"_s).toUtf8().constData(), 0700), 0);
  const auto task = [&](int slot, int kind, const QString& command) {
    const QString at = QString::number(slot);
    Set(u"proc_shedule"_s, u"regtask_opertype_"_s + at, QString::number(kind));
    Set(u"proc_shedule"_s, u"regtask_runtype_"_s + at, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_shedule_"_s + at, u"0"_s);
    Set(u"proc_shedule"_s, u"regtask_cmdstr_"_s + at, command);
  };
  task(0, 4, {});
  task(1, 2, TestPath(u"tasks/swap.sh"_s));
  task(2, 5, {});
  const ProcessResult run = StartBuilt(App());
  ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  ASSERT_TRUE(QFileInfo::exists(db + u".old/1cv8-stand.runs"_s)) << "the reindex ran in the first folder";
  bool compressed = false;
  for (const QByteArray& line : ReadFile(db + u"/1cv8-stand.runs"_s).split('\n')) {
    if (line.isEmpty()) continue;
    const nlohmann::json one = nlohmann::json::parse(line.toStdString());
    if (one["options"].get<std::string>().find("IBCompression") == std::string::npos) continue;
    compressed = true;
    const auto files = one["files"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(files.begin(), files.end(), "1Cv8.CSt"), files.end())
        << "the compression ran without a safety copy of its database file";
  }
  EXPECT_TRUE(compressed);
  EXPECT_FALSE(QFileInfo::exists(db + u".old/1Cv8.CSt"_s)) << "the first folder's safety copy is left";
  EXPECT_FALSE(QFileInfo::exists(db + u"/1Cv8.CSt"_s));
  QDir(db + u".old"_s).removeRecursively();
}

// A drive mounted over the cashier's backup folder while the client runs, given to the cashier as
// its flash drive would be: the archive task after the end writes its archive onto the drive, where
// the log says it is, as the cashier's and closed, and nothing into the folder beneath the drive.
TEST_F(HeldFolders, TheArchiveAfterTheEndGoesOntoADriveMountedOverTheBackupFolder) {
  ASSERT_TRUE(RunsAsRoot());
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  Fill();
  ReplaceFile(Base(u"db/1cv8-stand.ini"_s), "[run]\nfinish=EXIT\nrun_ms=1500\n");
  ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
  Task(7, 1);
  std::optional<ProcessResult> run;
  std::thread launcher([&] { run = StartBuilt(App()); });
  bool mounted = false;
  for (int wait = 0; wait < 200 && !QFileInfo::exists(Base(u"db/1cv8-stand.runs"_s)); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (QFileInfo::exists(Base(u"db/1cv8-stand.runs"_s))) {
    mounted = RunProcess(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"uid=65534,gid=65534,mode=0700"_s,
                                      u"none"_s, Base(u"bck"_s)})
                  .exit_code == 0;
  }
  launcher.join();
  const auto unmount = ScopeGuard([&] {
    if (mounted) RunProcess(u"umount"_s, {u"-l"_s, Base(u"bck"_s)});
  });
  ASSERT_TRUE(mounted);
  ASSERT_TRUE(run && run->exit_code == 0);
  const QStringList made = QDir(Base(u"bck"_s)).entryList({u"*_regularcopy.zip"_s});
  ASSERT_EQ(made.size(), 1) << "the archive is on the drive";
  const QString archive = Base(u"bck/"_s + made[0]);
  EXPECT_TRUE(
      ReadFile(Base(u"db/posgate.log"_s)).contains(("Zip " + Base(u"db"_s) + u" " + archive).toUtf8()));
  EXPECT_EQ(OwnershipOf(archive).account, kCashier);
  EXPECT_EQ(ModeOf(archive), 0600u);
  ASSERT_EQ(RunProcess(u"umount"_s, {u"-l"_s, Base(u"bck"_s)}).exit_code, 0);
  mounted = false;
  EXPECT_TRUE(QDir(Base(u"bck"_s)).entryList({u"*_regularcopy.zip"_s}).isEmpty())
      << "an archive beneath the drive";
}

// What the process holds in memory now and at most so far, in bytes.
std::pair<int64_t, int64_t> ResidentAndPeak() {
  int64_t resident = 0, peak = 0;
  for (const QByteArray& line : ReadFile(u"/proc/self/status"_s).split('\n')) {
    const auto kib = [&] { return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024; };
    if (line.startsWith("VmRSS:")) resident = kib();
    if (line.startsWith("VmHWM:")) peak = kib();
  }
  return {resident, peak};
}

// A file that the cashier grew to 1 GiB, sparse, at a name that the launcher reads from the cashier's
// folders (the finish file, put there while the client runs; a task's script; the include list of a
// listed backup): read up to its bound and refused, so that the launcher grows by far less than the
// file. Each runs in a copy of the test process, whose peak is its own.
TEST_F(HeldFolders, AHugeFileAtANameTheLauncherReadsIsRefusedWithinItsBound) {
  ASSERT_TRUE(RunsAsRoot());
  constexpr int64_t kHuge = int64_t{1} << 30, kGrowth = 64 << 20;
  const auto huge = [](const QString& path) {
    ReplaceFile(path,
                "\xEF\xBB\xBF"
                "EXIT\r\n");
    ASSERT_EQ(truncate(path.toUtf8().constData(), kHuge), 0);
    ASSERT_EQ(lchown(path.toUtf8().constData(), kCashier, kCashier), 0);
  };
  // True when `work` returned and the copy grew by less than kGrowth.
  const auto within_bound = [&](const std::function<void()>& work) {
    return ForkedChild([&] {
             const int64_t before = ResidentAndPeak().first;
             work();
             if (ResidentAndPeak().second - before >= MemoryBound(kGrowth))
               throw Error(u"grew beyond the bound"_s);
           })
        .Succeeded();
  };
  {
    SCOPED_TRACE("the finish file");
    Fill();
    class GrowingFinish final : public QuietWorkstation {
     public:
      std::unique_ptr<StartedProgram> Start(const QString& program, const QStringList& arguments) override {
        const QString file = Base(u"db/2.zfn"_s);
        ReplaceFile(file,
                    "\xEF\xBB\xBF"
                    "SHUTDOWN\r\n");
        EXPECT_EQ(truncate(file.toUtf8().constData(), kHuge), 0);
        return QuietWorkstation::Start(program, arguments);
      }
    } growing;
    Set(u"cassier"_s, u"pos"_s, u"2"_s);
    EXPECT_TRUE(within_bound([&] {
      CLauncherFlow flow({}, {.workstation = growing, .status = status_, .program_folder = App()});
      if (flow.FinishCode() != kExit) throw Error(u"the finish file was taken for a word"_s);
    }));
    EXPECT_TRUE(FileExists(Base(u"db/2.zfn"_s))) << "a finish file refused stays";
    EXPECT_TRUE(growing.actions.empty()) << "no final action";
  }
  {
    SCOPED_TRACE("a task's script");
    Fill();
    huge(Base(u"db/scripts/script.txt"_s));
    Task(8, 0);
    EXPECT_TRUE(within_bound([&] { LaunchQuietly(); }));
  }
  {
    SCOPED_TRACE("the include list of a listed backup");
    Fill();
    MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
    huge(Base(u"db/ExtFiles/posgateer_include_backuplist.lst"_s));
    CLauncherPaths paths;
    paths.database_folder = Base(u"db"_s);
    paths.backup_folder = Base(u"bck"_s);
    paths.update_backup_kind = 1;
    EXPECT_TRUE(within_bound([&] {
      CUpdateService service(UpdateContext{.paths = paths,
                                           .workstation = quiet_,
                                           .status = status_,
                                           .program = TestPath(u"Posgate"_s),
                                           .update_key = TestPath(u"public.pem"_s)},
                             Base(u"db/ExtFiles/SelfUpdate"_s));
      if (service.CreateBackup()) throw Error(u"a backup from a list not read"_s);
    }));
  }
  {
    // Only a settings update file that no other account may change is read at all: root's own,
    // in root's own folder, grown all the same.
    SCOPED_TRACE("the settings update file");
    Fill();
    const QString drop = TestPath(u"drop"_s);
    QDir(drop).removeRecursively();
    MakeFolders(drop);
    ASSERT_EQ(chmod(drop.toUtf8().constData(), 0700), 0);
    const QString update = JoinPath(drop, u"Posgate.sett"_s);
    ReplaceFile(update, "[1c]\r\n1cver=4\r\n", FileAccess::kOwnerOnly);
    ASSERT_EQ(truncate(update.toUtf8().constData(), kHuge), 0);
    Set(u"advancedparams"_s, u"upgrade_settings"_s, drop);
    EXPECT_TRUE(within_bound([&] { LaunchQuietly(); }));
    EXPECT_TRUE(FileExists(update)) << "a settings update file refused stays";
    Set(u"advancedparams"_s, u"upgrade_settings"_s, u""_s);
  }
  EXPECT_EQ(roots_.Changed(), "");
}

// At each name that the launcher opens in the cashier's folders (the finish file, put there while the
// client runs; a run flag; a task's script; the settings update file of `upgrade_settings`; the
// include list of a listed backup) the cashier puts a pipe, a device of its own or a 1 GiB sparse
// file: the run never waits on the pipe, never opens the device, grows by far less than the file, and
// leaves root's folder as it was. Each run is a copy of the test process, ended by an alarm if it
// hangs, whose peak of memory is its own.
TEST_F(HeldFolders, APipeADeviceOrAHugeFileAtEachNameIsNeverWaitedOnOpenedOrReadWhole) {
  ASSERT_TRUE(RunsAsRoot());
  enum class Put { kPipe, kDevice, kHuge };
  const auto put = [](Put what, const QString& path) {
    const QByteArray at = path.toUtf8();
    unlink(at.constData());
    if (what == Put::kPipe) {
      ASSERT_EQ(mkfifo(at.constData(), 0666), 0);
    } else if (what == Put::kDevice) {
      ASSERT_EQ(mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
    } else {
      ReplaceFile(path,
                  "\xEF\xBB\xBF"
                  "SHUTDOWN\r\n");
      ASSERT_EQ(truncate(at.constData(), int64_t{1} << 30), 0);
    }
    ASSERT_EQ(lchown(at.constData(), kCashier, kCashier), 0);
  };
  struct Name {
    const char* name;
    QString path;
    std::function<void()> run;  // in the copy; raises when the run went wrong
  };
  class PuttingAtStart final : public QuietWorkstation {
   public:
    std::function<void()> at_start;
    std::unique_ptr<StartedProgram> Start(const QString& program, const QStringList& arguments) override {
      if (at_start) at_start();
      return QuietWorkstation::Start(program, arguments);
    }
  } putting;
  const auto launch = [&] {
    CLauncherFlow flow({}, {.workstation = putting, .status = status_, .program_folder = App()});
    if (flow.FinishCode() == kShutdown || !putting.actions.empty())
      throw Error(u"a final action was taken"_s);
  };
  const auto listed_backup = [&] {
    CLauncherPaths paths;
    paths.database_folder = Base(u"db"_s);
    paths.backup_folder = Base(u"bck"_s);
    paths.update_backup_kind = 1;
    CUpdateService service(UpdateContext{.paths = paths,
                                         .workstation = quiet_,
                                         .status = status_,
                                         .program = TestPath(u"Posgate"_s),
                                         .update_key = TestPath(u"public.pem"_s)},
                           Base(u"db/ExtFiles/SelfUpdate"_s));
    if (service.CreateBackup()) throw Error(u"a backup from a list not read"_s);
  };
  const std::vector<Name> names = {
      {"the finish file", Base(u"db/2.zfn"_s), launch},
      {"a run flag", Base(u"db/a.xfn"_s), launch},
      {"a task's script", Base(u"db/scripts/script.txt"_s), launch},
      {"the settings update file", Base(u"db/Posgate.sett"_s), launch},
      {"the include list", Base(u"db/ExtFiles/posgateer_include_backuplist.lst"_s), listed_backup},
  };
  std::string faults;
  for (const Name& name : names) {
    for (const Put what : {Put::kPipe, Put::kDevice, Put::kHuge}) {
      const std::string trace = std::string(name.name) + (what == Put::kPipe     ? " (pipe)"
                                                          : what == Put::kDevice ? " (device)"
                                                                                 : " (huge)");
      SCOPED_TRACE(trace);
      Fill();
      MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
      Task(name.path.endsWith(u"script.txt") ? 8 : 0, 0);
      Set(u"advancedparams"_s, u"upgrade_settings"_s,
          name.path.endsWith(u".sett") ? Base(u"db"_s) : QString());
      putting.at_start = {};
      if (name.path.endsWith(u".zfn")) {
        putting.at_start = [&] { put(what, name.path); };
      } else {
        put(what, name.path);
      }
      // A device's opens are told by a watch on its node, which a look by O_PATH does not set off.
      int watch = -1;
      if (what == Put::kDevice && !putting.at_start) {
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watch, name.path.toUtf8().constData(), IN_OPEN), 0);
      }
      const bool whole = ForkedChild([&] {
                           alarm(60);
                           const int64_t before = ResidentAndPeak().first;
                           name.run();
                           if (ResidentAndPeak().second - before >= MemoryBound(64 << 20))
                             throw Error(u"grew"_s);
                         }).Succeeded();
      int opened = 0;
      if (watch >= 0) {
        char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
          opened += static_cast<int>(got / sizeof(inotify_event));
        close(watch);
      }
      if (!whole) faults += " " + trace + " hung, grew or failed;";
      if (opened > 0) faults += " " + trace + " opened;";
      if (const std::string changed = roots_.Changed(); !changed.empty())
        faults += " " + trace + " " + changed;
      unlink(name.path.toUtf8().constData());
    }
  }
  EXPECT_EQ(faults, "");
}

// (b) The cashier swaps the database folder, the backup folder and a task's folder with a link to
// root's folder and back, as fast as it can, while every flow runs again and again.
TEST_F(HeldFolders, FoldersSwappedForALinkAllThroughTheRunChangeNothingOfRoots) {
  ASSERT_TRUE(RunsAsRoot());
  const QStringList swapped = {Base(u"db"_s), Base(u"bck"_s), Base(u"bck/copies"_s)};
  for (const QString& folder : swapped) {
    const QString link = folder + u".link"_s;
    ASSERT_EQ(symlink(RootsFolder::Native(roots_.Path()).constData(), RootsFolder::Native(link).constData()),
              0);
  }
  std::atomic<bool> swapping = false;
  std::atomic<bool> idle = true;  // the cashier has seen `swapping` false and swaps no more
  std::atomic<int> swaps = 0;
  std::jthread cashier([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      idle = false;
      if (!swapping) {
        idle = true;
        std::this_thread::yield();
        continue;
      }
      for (const QString& folder : swapped) {
        const QByteArray at = RootsFolder::Native(folder), link = RootsFolder::Native(folder + u".link"_s);
        if (syscall(SYS_renameat2, AT_FDCWD, at.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) ==
            0)
          ++swaps;
      }
    }
  });
  // Swapped from the moment the database folder is held, so that every start gets that far.
  SetStepWatcher([&](std::string_view step, QStringView path) {
    if (step == "list" && path.startsWith(Base(u"db"_s)) && !path.startsWith(Base(u"db."_s))) swapping = true;
  });
  // Each folder back at its name between two starts.
  const auto settle = [&] {
    swapping = false;
    // A round of swaps begun before may still be under way, however slow the run.
    while (!idle) std::this_thread::yield();
    for (const QString& folder : swapped) {
      QFileInfo info(folder);
      if (info.isSymLink()) {
        const QByteArray at = RootsFolder::Native(folder), link = RootsFolder::Native(folder + u".link"_s);
        syscall(SYS_renameat2, AT_FDCWD, at.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
      }
    }
  };
  const int rounds = Soaking() ? 20 : 3;
  int starts = 0;
  std::string damage;
  for (int round = 0; round < rounds && damage.empty(); ++round) {
    for (const Flow& flow : Flows()) {
      settle();
      Fill();
      ReplaceFile(Base(u"db/1Cv8.CSt"_s), "the cashier's copy");
      ASSERT_EQ(lchown(RootsFolder::Native(Base(u"db/1Cv8.CSt"_s)).constData(), kCashier, kCashier), 0);
      Task(flow.kind, flow.phase);
      std::optional<FileLock> component;
      if (flow.locked) {
        component.emplace(Base(u"db/a.xfn"_s));
        ASSERT_TRUE(component->TryLock());
      }
      user_.ExpectMessage(u"Обнаружен прерванный процесс регламентного обслуживания БД."_s,
                          starts % 2 == 0 ? u"OK"_s : u"Отмена"_s);
      LaunchQuietly();
      ++starts;
      settle();
      damage = roots_.Changed();
      if (damage.empty()) damage = RootsWithin(Base());
      if (!damage.empty()) {
        damage += " (" + std::string(flow.name) + " " + std::to_string(flow.kind) + "/" +
                  std::to_string(flow.phase) + ")";
        break;
      }
      for (const QString& name : QDir(Base(u"db"_s)).entryList({u"1Cv8_*.CSt"_s}))
        QFile::remove(Base(u"db/"_s + name));
    }
  }
  SetStepWatcher({});
  cashier.request_stop();
  cashier.join();
  RecordProperty("starts, swaps", std::to_string(starts) + ", " + std::to_string(swaps.load()));
  EXPECT_GT(swaps.load(), starts);
  EXPECT_EQ(damage, "") << "after " << starts << " starts and " << swaps.load() << " swaps";
}

// (c) The built program, run as root through the flows under strace: of its own calls (not those of
// the programs it starts), none names a path beneath the cashier's folders, not even to look at it;
// what lies there is reached by a name relative to a descriptor held of the folder.
TEST_F(HeldFolders, TheProgramNamesNoPathBeneathTheCashiersFolders) {
  ASSERT_TRUE(RunsAsRoot());
  QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
  ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
  QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Set(u"1c"_s, u"exefile1c"_s, BuildPath(u"bin/1cv8"_s));
  const QString trace = TestPath(u"calls.txt"_s);
  const QByteArray beneath = (Base() + u"/").toUtf8();
  // Calls that only look at a name (its kind, whether it is there, where a link points) and open,
  // change or make nothing; the rest act on what they name.
  static const std::set<QByteArray> kLooks = {"access", "faccessat", "faccessat2", "readlink", "readlinkat",
                                              "stat",   "lstat",     "newfstatat", "statx",    "statfs"};
  int starts = 0, calls = 0, looks = 0;
  std::vector<std::string> named;
  std::string looked;
  // Runs the built launcher once under strace and counts its calls at a path beneath the folders.
  const auto traced = [&] {
    const ProcessResult run = RunProcess(
        u"env"_s,
        QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"-u"_s, u"DISPLAY"_s, u"strace"_s, u"-f"_s, u"-qq"_s} +
            StraceChildOptions() +
            QStringList{u"-o"_s, trace, u"-e"_s, u"trace=%file"_s, App(u"Posgate"_s), u"-d"_s});
    ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
    ++starts;
    // The calls of the launcher's own processes: a process that became another program is left out
    // from then on.
    std::set<QByteArray> others;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      const QByteArray pid = line.left(line.indexOf(' '));
      if (line.isEmpty() || others.contains(pid)) continue;
      if (line.contains(" execve(") && !line.contains("Posgate\"")) {
        others.insert(pid);
        continue;
      }
      ++calls;
      if (!line.contains("\"" + beneath)) continue;
      const QByteArray call = line.mid(line.indexOf(' ')).trimmed().split('(').first();
      if (kLooks.contains(call)) {
        ++looks;
        if (looks <= 30) looked += line.toStdString() + "\n";
      } else {
        named.push_back(line.toStdString());
      }
    }
  };
  const auto prepare = [&] {
    Fill();
    ReplaceFile(Base(u"db/1cv8-stand.ini"_s), "[run]\nfinish=EXIT\n");
    // The cashier's settings update file, which would have root run the cashier's program.
    ReplaceFile(Base(u"db/Posgate.sett"_s),
                "[1c]\r\n1cver=4\r\nexefile1c=" + Base(u"db/mine"_s).toUtf8() + "\r\n");
    ASSERT_EQ(lchown(Base(u"db/Posgate.sett"_s).toUtf8().constData(), kCashier, kCashier), 0);
    Set(u"advancedparams"_s, u"upgrade_settings"_s, Base(u"db"_s));
  };
  for (const Flow& flow : Flows()) {
    SCOPED_TRACE(std::string(flow.name) + " " + std::to_string(flow.kind) + "/" + std::to_string(flow.phase));
    prepare();
    Task(flow.kind, flow.phase);
    std::optional<FileLock> component;
    if (flow.locked) {
      component.emplace(Base(u"db/a.xfn"_s));
      ASSERT_TRUE(component->TryLock());
    }
    traced();
    EXPECT_TRUE(QFile::exists(Base(u"db/1cv8-stand.runs"_s))) << "the client ran";
    EXPECT_TRUE(QFile::exists(Base(u"db/Posgate.sett"_s))) << "the cashier's settings are left in place";
  }
  {
    SCOPED_TRACE("root's own script writes in the cashier's folders");
    prepare();
    WriteFile(TestPath(u"tasks/task.run"_s),
              "touch {db}/own.txt \"new text\"\r\ntouch {db}/1Cv8.1CD over\r\n"
              "cp {db}/a.xfn {bck}/copy/\r\ncp {db}/2.zfn {bck}/copies\r\n");
    ReplaceFile(Base(u"bck/copies/2.zfn"_s), "the cashier's copy");
    ASSERT_EQ(lchown(Base(u"bck/copies/2.zfn"_s).toUtf8().constData(), kCashier, kCashier), 0);
    Task(8, 0);
    Set(u"proc_shedule"_s, u"regtask_cmdstr_0"_s, TestPath(u"tasks/task.run"_s));
    traced();
    EXPECT_EQ(ReadFile(Base(u"db/own.txt"_s)).trimmed(), "new text");
    EXPECT_EQ(OwnershipOf(Base(u"bck/copy/a.xfn"_s)).account, kCashier);
  }
  {
    SCOPED_TRACE("a begin marker and an archive in place restore the database at the start");
    Task(0, 0);
    prepare();
    MakeFolders(Base(u"bck/BackupForUpdate"_s));
    ASSERT_EQ(chmod(Base(u"db/1Cv8.1CD"_s).toUtf8().constData(), 0600), 0);
    {
      CZipZh zip(nullptr);
      zip.Add(u"posgate.log"_s);  // as the update's own archive leaves out the log that the launcher holds
      ASSERT_TRUE(zip.Zip(Base(u"db"_s), Base(u"bck/BackupForUpdate/BackupForUpdate.zip"_s)));
    }
    MakeFolders(Base(u"db/ExtFiles/SelfUpdate"_s));
    ReplaceFile(Base(u"db/ExtFiles/SelfUpdate/begin-au.sem"_s), "begun");
    ASSERT_EQ(system(("chown -R 65534:65534 " + Base().toStdString()).c_str()), 0);
    ReplaceFile(Base(u"db/1Cv8.1CD"_s), "changed since the backup");
    ASSERT_EQ(lchown(Base(u"db/1Cv8.1CD"_s).toUtf8().constData(), kCashier, kCashier), 0);
    traced();
    EXPECT_EQ(ReadFile(Base(u"db/1Cv8.1CD"_s)), "the cashier's base");
    EXPECT_EQ(OwnershipOf(Base(u"db/1Cv8.1CD"_s)).account, kCashier);
    struct stat base {};
    ASSERT_EQ(lstat(Base(u"db/1Cv8.1CD"_s).toUtf8().constData(), &base), 0);
    EXPECT_EQ(base.st_mode & 07777, 0600u) << "the base comes back as closed as it was";
  }
  RecordProperty("starts, calls traced, looks at a path beneath, other calls at a path beneath",
                 std::to_string(starts) + ", " + std::to_string(calls) + ", " + std::to_string(looks) + ", " +
                     std::to_string(named.size()));
  std::string all;
  for (size_t index = 0; index < named.size() && index < 30; ++index) all += named[index] + "\n";
  EXPECT_TRUE(named.empty()) << named.size() << " of " << calls << " calls:\n" << all;
  EXPECT_EQ(looks, 0) << "looks at a path beneath the cashier's folders:\n" << looked;
}

}  // namespace
}  // namespace tillon::posgate
