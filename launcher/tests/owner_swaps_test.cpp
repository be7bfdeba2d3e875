// A root launcher over a database folder that the cashier's account owns, which the cashier changes
// at every step of a backup or a restore: a folder swapped for a link to root's folder, a file for a
// link to root's file, for a hard link of it or for a pipe. Whatever is swapped, root's folder and
// file stay as they were, nothing of root's is copied, and a backup or a restore that says it is done
// is whole.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "launcher/script_commands.h"
#include "launcher/tests/launch_fixture.h"
#include "launcher/update_manager.h"
#include "launcher/update_service.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/swaps.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

QString Db(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }
QString Backup(const QString& name = {}) { return JoinPath(TestPath(u"bck/BackupForUpdate"_s), name); }

const std::vector<QString>& Names() {
  static const std::vector<QString> names = {u"1Cv8.1CD"_s, u"f0.dat"_s, u"1cv8log/1Cv8.lgf"_s,
                                             u"ExtFiles/data.txt"_s, u"ExtFiles/Docs/till.txt"_s};
  return names;
}
QByteArray Content(const QString& name, const char* version) { return name.toUtf8() + ": " + version + '\n'; }

void MakeFolder(const char* version) {
  QDir(Db()).removeRecursively();
  for (const QString& name : Names()) {
    MakeFolders(FolderOf(Db(name)));
    ReplaceFile(Db(name), Content(name, version));
  }
  MakeFolders(Db(u"ExtFiles/SelfUpdate"_s));
}

bool Holds(const QString& path, const QByteArray& content) {
  struct stat status;
  return lstat(path.toUtf8().constData(), &status) == 0 && S_ISREG(status.st_mode) &&
         ReadFile(path) == content;
}

// Where `folder` has each of Names() with `version`'s content, as a file of its own; "" when so. A
// swap after the operation's last look at a file may have moved it, or a folder it lies in, aside:
// it counts where the swap put it.
std::string Whole(const QString& folder, const char* version, bool event_log = true) {
  std::string wrong;
  for (const QString& name : Names()) {
    if (!event_log && name.startsWith(u"1cv8log")) continue;
    bool found = Holds(JoinPath(folder, name), Content(name, version));
    const QStringList levels = name.split(u'/');
    for (qsizetype moved = 1; !found && moved <= levels.size(); ++moved) {
      QStringList aside = levels;
      aside[moved - 1] += u".swapped";
      found = Holds(JoinPath(folder, aside.join(u'/')), Content(name, version));
    }
    if (!found) wrong += " " + name.toStdString();
  }
  return wrong.empty() ? std::string() : "these are not the " + std::string(version) + " ones:" + wrong;
}

struct Service {
  explicit Service(bool archived, int kind = 0) {
    paths.database_folder = Db();
    paths.backup_folder = TestPath(u"bck"_s);
    paths.archive_backup_before_update = archived ? 1 : 0;
    paths.update_backup_kind = kind;
    service.emplace(UpdateContext{.paths = paths,
                                  .workstation = workstation,
                                  .status = status,
                                  .program = TestPath(u"Posgate"_s),
                                  .update_key = TestPath(u"public.pem"_s)},
                    Db(u"ExtFiles/SelfUpdate"_s));
  }
  CLauncherPaths paths;
  Workstation workstation;
  RecordingStatus status;
  std::optional<CUpdateService> service;
};

std::string Report(const std::vector<std::string>& damage, const SwapAtEveryStep& sweep) {
  std::string all = std::to_string(damage.size()) + " of " + std::to_string(sweep.Runs()) + " runs over " +
                    std::to_string(sweep.Steps()) + " steps:\n";
  for (size_t index = 0; index < damage.size() && index < 40; ++index) all += damage[index] + "\n";
  return all;
}

// The restore's staging and holding folders lie in the database folder too: every step of the
// restore, there as well as in the database's own folders, is a step at which the cashier may swap.
TEST(OwnerSwaps, ARestoreLeadsNothingOutOfTheCashiersFolder) {
  ASSERT_TRUE(RunsAsRoot());
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  SweepSample sample("restore with the owner's swaps", 3);
  for (const bool archived : {true, false}) {
    SCOPED_TRACE(archived ? "archived" : "copied");
    QDir(TestPath(u"bck"_s)).removeRecursively();
    MakeFolders(TestPath(u"bck"_s));
    SwapAtEveryStep sweep(Db());
    MakeFolder("backed up");
    ASSERT_EQ(chown(Db().toUtf8().constData(), 65534, 65534), 0);
    ASSERT_TRUE(Service(archived).service->CreateBackup());
    const auto damage =
        sweep.Run([] { MakeFolder("day's"); }, [&] { return Service(archived).service->Restore(); },
                  [&] { return Whole(Db(), "backed up", !archived); }, {TestPath(u"bck"_s)}, &sample);
    RecordProperty(archived ? "archived runs, swapped done, swapped failed"
                            : "copied runs, swapped done, swapped failed",
                   std::to_string(sweep.Runs()) + ", " + std::to_string(sweep.Done()) + ", " +
                       std::to_string(sweep.Failed()));
    EXPECT_GT(sweep.Steps(), 20);
    EXPECT_GT(sweep.Failed(), 0) << "a swap that leads out fails the restore";
    EXPECT_TRUE(damage.empty()) << Report(damage, sweep);
  }
}

// A copied backup of the whole folder reads the cashier's folder beneath it: a swapped folder or
// file is never copied through, and a backup that says done holds every file. (A listed backup
// takes its list from the cashier's folder, which root refuses before anything is copied.)
TEST(OwnerSwaps, ACopiedBackupCopiesNothingOfRootsThroughTheCashiersFolder) {
  ASSERT_TRUE(RunsAsRoot());
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  SweepSample sample("copied backup with the owner's swaps", 3);
  for (const int kind : {0}) {
    SCOPED_TRACE(kind == 0 ? "whole folder" : "listed");
    MakeFolders(TestPath(u"bck"_s));
    SwapAtEveryStep sweep(Db());
    const auto prepare = [&] {
      MakeFolder("day's");
      if (kind == 1) {
        ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s),
                    "1Cv8.1CD\r\nf0.dat\r\n1cv8log\r\nExtFiles/data.txt\r\nExtFiles/Docs\r\n");
      }
    };
    const auto damage = sweep.Run(
        prepare, [&] { return Service(false, kind).service->CreateBackup(); },
        [&] { return Whole(Backup(), "day's"); }, {TestPath(u"bck"_s)}, &sample);
    RecordProperty(
        kind == 0 ? "whole runs, swapped done, swapped failed" : "listed runs, swapped done, swapped failed",
        std::to_string(sweep.Runs()) + ", " + std::to_string(sweep.Done()) + ", " +
            std::to_string(sweep.Failed()));
    EXPECT_GT(sweep.Steps(), 10);
    EXPECT_GT(sweep.Failed(), 0) << "a swap that leads out fails the backup";
    EXPECT_TRUE(damage.empty()) << Report(damage, sweep);
  }
}

// The file commands of an update script run as root over the cashier's folder too: a folder that the
// cashier swaps for a link to root's folder while a removal, a copy or a move walks it is never
// removed or moved through, nor written into.
TEST(OwnerSwaps, AScriptsFileCommandsLeadNothingOutOfTheCashiersFolder) {
  ASSERT_TRUE(RunsAsRoot());
  struct Case {
    const char* line;
    QString swapped;  // the cashier's folder that is a link to root's once the first file is shown
  };
  for (const Case& one : {Case{"rm {db}/ExtFiles/cache/*", Db(u"ExtFiles/cache/sub"_s)},
                          Case{"rm {db}/ExtFiles/cache", Db(u"ExtFiles/cache/sub"_s)},
                          Case{"cp {updt}/pkg/* {db}/ExtFiles/dest", Db(u"ExtFiles/dest/sub"_s)},
                          Case{"mv {db}/ExtFiles/cache/* {updt}/out", Db(u"ExtFiles/cache/sub"_s)},
                          Case{"mv {updt}/pkg/* {db}/ExtFiles/dest", Db(u"ExtFiles/dest/sub"_s)}}) {
    SCOPED_TRACE(one.line);
    QDir(Db()).removeRecursively();
    const SwapAtEveryStep sweep(Db());  // root's folder, made anew
    const QString roots = sweep.RootsFolder();
    const QStringList roots_entries = QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir(TestPath(u"upd"_s)).removeRecursively();
    for (const QString& name : {u"ExtFiles/cache/a.txt"_s, u"ExtFiles/cache/sub/secret"_s}) {
      MakeFolders(FolderOf(Db(name)));
      ReplaceFile(Db(name), "the cashier's");
    }
    MakeFolders(Db(u"ExtFiles/dest"_s));
    for (const QString& name : {u"pkg/a.txt"_s, u"pkg/sub/planted"_s}) {
      MakeFolders(FolderOf(TestPath(u"upd/"_s + name)));
      ReplaceFile(TestPath(u"upd/"_s + name), "the package's");
    }
    ASSERT_EQ(system(("chown -R 65534:65534 " + Db().toStdString()).c_str()), 0);
    CLauncherPaths paths;
    paths.database_folder = Db();
    paths.update_folder = TestPath(u"upd"_s);
    Workstation workstation;
    RecordingStatus status;
    bool swapped = false;
    status.on_show = [&](const QString&) {
      if (swapped) return;
      swapped = true;
      QDir().rename(one.swapped, one.swapped + u".aside");
      ASSERT_TRUE(QFile::link(roots, one.swapped));
    };
    const auto command = ParseScriptLine(paths, workstation, QString::fromUtf8(one.line));
    ASSERT_FALSE(command->IsUnknown());
    EXPECT_FALSE(command->Execute(status)) << "a walk that met a link where it left a folder is not whole";
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(Holds(sweep.RootsFile(), SwapAtEveryStep::Secret())) << "root's file is as it was";
    EXPECT_EQ(QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), roots_entries)
        << "nothing of root's folder is removed, nothing is put into it";
  }
}

// A touch or a rename of a script, with the cashier swapping the folder it lies in for a link to
// root's folder and back, as fast as it can, all the while: root's folder never changes.
TEST(OwnerSwaps, AScriptsTouchAndRenameWriteNothingThroughASwappedFolder) {
  ASSERT_TRUE(RunsAsRoot());
  QDir(Db()).removeRecursively();
  const SwapAtEveryStep sweep(Db());
  const QString roots = sweep.RootsFolder();
  const QStringList roots_entries = QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  MakeFolders(Db(u"ExtFiles/t"_s));
  ReplaceFile(Db(u"ExtFiles/t/secret"_s), "the cashier's");
  ASSERT_TRUE(QFile::link(roots, Db(u"ExtFiles/t.link"_s)));
  ASSERT_EQ(system(("chown -R 65534:65534 " + Db().toStdString()).c_str()), 0);
  CLauncherPaths paths;
  paths.database_folder = Db();
  Workstation workstation;
  RecordingStatus status;
  std::atomic<int> swaps = 0;
  std::jthread cashier([&](std::stop_token stop) {
    const QByteArray folder = Db(u"ExtFiles/t"_s).toUtf8(), link = Db(u"ExtFiles/t.link"_s).toUtf8();
    while (!stop.stop_requested()) {
      if (syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) ==
          0)
        ++swaps;
    }
  });
  int runs = 0;
  for (; runs < 3000; ++runs) {
    for (const char* line : {"touch {db}/ExtFiles/t/secret \"the script's\"",
                             "rn {db}/ExtFiles/t/secret {db}/ExtFiles/t/renamed",
                             "rn {db}/ExtFiles/t/renamed {db}/ExtFiles/t/secret"})
      ParseScriptLine(paths, workstation, QString::fromUtf8(line))->Execute(status);
    if (!Holds(sweep.RootsFile(), SwapAtEveryStep::Secret()) ||
        QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != roots_entries)
      break;
  }
  cashier.request_stop();
  cashier.join();
  RecordProperty("runs, swaps", std::to_string(runs) + ", " + std::to_string(swaps.load()));
  EXPECT_GT(swaps.load(), 1000);
  EXPECT_TRUE(Holds(sweep.RootsFile(), SwapAtEveryStep::Secret())) << "after " << runs << " runs";
  EXPECT_EQ(QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), roots_entries)
      << "after " << runs << " runs";
}

// The package area of the update pass (its lists, its verdict and its journals) lies in the
// cashier's folder too: a link that the cashier put there in place of the area, or of one of its
// files, has root neither make, write nor read anything of its own.
TEST(OwnerSwaps, TheUpdateListsAndJournalsReadAndWriteNothingOfRootsThroughALink) {
  ASSERT_TRUE(RunsAsRoot());
  for (const char* planted : {"the package area", "its files"}) {
    SCOPED_TRACE(planted);
    QDir(Db()).removeRecursively();
    const SwapAtEveryStep sweep(Db());
    const QString roots = sweep.RootsFolder();
    const QStringList roots_entries = QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    MakeFolders(Db(u"ExtFiles"_s));
    if (planted == std::string_view("the package area")) {
      ASSERT_TRUE(QFile::link(roots, Db(u"ExtFiles/SelfUpdateEx"_s)));
    } else {
      MakeFolders(Db(u"ExtFiles/SelfUpdateEx/Journals"_s));
      for (const char16_t* name : {u"UpdateList.txt", u"UpdateListFin.txt", u"LastResult.urs"})
        ASSERT_TRUE(
            QFile::link(sweep.RootsFile(), Db(u"ExtFiles/SelfUpdateEx/"_s + QString::fromUtf16(name))));
      ASSERT_TRUE(QFile::link(sweep.RootsFile(), Db(u"ExtFiles/SelfUpdateEx/Journals/pkg.jnl"_s)));
    }
    ASSERT_EQ(system(("chown -R -h 65534:65534 " + Db().toStdString()).c_str()), 0);
    CLauncherPaths paths;
    paths.database_folder = Db();
    Workstation workstation;
    RecordingStatus status;
    {
      CUpdateManager manager(UpdateContext{.paths = paths,
                                           .workstation = workstation,
                                           .status = status,
                                           .program = TestPath(u"Posgate"_s),
                                           .update_key = TestPath(u"public.pem"_s)});
      EXPECT_FALSE(manager.GetFirstPendingName().contains(u"5c1e7a93")) << "root's file read as the list";
      manager.ReadLastResult();
      EXPECT_FALSE((manager.ResultMessage() + manager.ReadLastResult()).contains(u"root's own"))
          << "root's file read as the verdict";
      manager.SwitchJournal(u"pkg"_s);
      LogError(GetLauncherLogger(u"pkg"_s), u"a line of the package's journal");
      manager.CompleteFirstItem(false);
    }
    EXPECT_TRUE(Holds(sweep.RootsFile(), SwapAtEveryStep::Secret())) << "root's file is as it was";
    EXPECT_EQ(QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), roots_entries)
        << "nothing is made in root's folder";
  }
}

}  // namespace
}  // namespace tillon::posgate
