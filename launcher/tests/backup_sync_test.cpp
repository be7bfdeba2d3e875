// A copied backup whose sync fails, at each sync of its files' data and of its folders in turn: the
// backup is failed, says so in the log, the step answers 5 and its script never runs over a database
// whose backup may not be on the disk.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>

#include "launcher/tests/launch_fixture.h"
#include "launcher/update_manager.h"
#include "launcher/update_service.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

QString Db(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }
QString Update(const QString& name = {}) { return JoinPath(Db(u"ExtFiles/SelfUpdate"_s), name); }
QString Kind() { return TestPath(u"listed"_s); }
QString Log() { return TestPath(u"posgate.log"_s); }

void MakeInstall() {
  QDir(Db()).removeRecursively();
  QDir(TestPath(u"bck"_s)).removeRecursively();
  MakeFolders(TestPath(u"bck"_s));
  MakeFolders(Update());
  MakeFolders(Db(u"Docs"_s));
  for (int i = 0; i < 8; ++i)
    ReplaceFile(Db(u"f%1.dat"_s.arg(i)), QByteArray(30'000, static_cast<char>('a' + i)));
  ReplaceFile(Db(u"1Cv8.1CD"_s), "the information base");
  ReplaceFile(Db(u"Docs/till.txt"_s), "the clerk's notes");
  if (FileExists(Kind()))
    ReplaceFile(Db(u"ExtFiles/posgateer_include_backuplist.lst"_s), "1Cv8.1CD\r\nf*.dat\r\nDocs\r\n");
  ReplaceFile(Update(u"update.run"_s), "touch {db}/script.ran yes\r\n");
  ReplaceFile(Update(u"start.sem"_s), "BEFORE\r\n");
  QByteArray manifest;
  QDirIterator files(Update(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    manifest += QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex() + "  " +
                QDir(Update()).relativeFilePath(path).toUtf8() + "\n";
  }
  ReplaceFile(Update(u"manifest.sha256"_s), manifest);
  ReplaceFile(Update(u"manifest.sha256.sig"_s), SignSha256(ReadFile(TestPath(u"private.pem"_s)), manifest));
}

// The update step of one start, with a copied backup (the whole folder, or what its list names); its
// answer is the exit code.
TILLON_TEST_CHILD(CopiedBackupStep) {
  SetLauncherLogPath(Log());
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.archive_backup_before_update = 0;
  paths.update_backup_kind = FileExists(Kind()) ? 1 : 0;
  Workstation workstation;
  RecordingStatus status;
  CUpdateService service({.paths = paths,
                          .workstation = workstation,
                          .status = status,
                          .program = TestPath(u"Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)},
                         Update());
  return service.RunUpdate(false);
}

// The before step of one start as the update manager takes it, on the fixed update folder.
TILLON_TEST_CHILD(BeforeStep) {
  SetLauncherLogPath(Log());
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.archive_backup_before_update = 0;
  Workstation workstation;
  RecordingStatus status;
  CUpdateManager manager({.paths = paths,
                          .workstation = workstation,
                          .status = status,
                          .program = TestPath(u"Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)});
  return manager.RunBeforeStep(Update(), 3, false);
}

ProcessResult StepUnder(const QStringList& strace, const char* child = "CopiedBackupStep") {
  return RunProcess(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-y"_s} + StraceChildOptions() + strace +
                                     QStringList{ProgramPath()} + ChildArguments(child));
}

void MakeKeys() {
  for (const char* step : {"genpkey", "pkey"}) {
    const QStringList arguments = step == std::string_view("genpkey")
                                      ? QStringList{u"genpkey"_s,
                                                    u"-algorithm"_s,
                                                    u"EC"_s,
                                                    u"-pkeyopt"_s,
                                                    u"ec_paramgen_curve:P-256"_s,
                                                    u"-out"_s,
                                                    TestPath(u"private.pem"_s)}
                                      : QStringList{u"pkey"_s,    u"-in"_s,  TestPath(u"private.pem"_s),
                                                    u"-pubout"_s, u"-out"_s, TestPath(u"public.pem"_s)};
    ASSERT_EQ(RunProcess(u"openssl"_s, arguments).exit_code, 0);
  }
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
}

TEST(CopiedBackupSync, AFailedSyncOfAnyFileOrFolderOfTheBackupFailsItAndRunsNoScript) {
  MakeKeys();
  SweepSample sample("failed syncs of a copied backup", 2);
  int series = 0, points = 0;
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "listed" : "whole folder");
    if (listed) ReplaceFile(Kind(), "1");
    // What the log says of a backup made.
    const QByteArray made = ToAnsi(listed ? u"--- Finish  BackUp list from file success"_s
                                          : u"Завершение копирование в каталог для BackUp : 1"_s);
    for (const char* call : {"fdatasync", "fsync"}) {
      SCOPED_TRACE(call);
      // Which syncs are the backup's: those of the files written into the backup folder, of its
      // folders, and of the folder that holds it, which its entry is synced in.
      MakeInstall();
      RemoveFile(Log());
      const QString trace = TestPath(u"syncs.txt"_s);
      const ProcessResult plain = StepUnder({u"-o"_s, trace, u"-e"_s, u"trace="_s + QLatin1String(call)});
      ASSERT_EQ(plain.exit_code, kScriptSucceeded) << plain.error_output.toStdString();
      ASSERT_TRUE(FileExists(Db(u"script.ran"_s)));
      ASSERT_TRUE(ReadFile(Log()).contains(made));
      std::vector<int> backups;
      int calls = 0;
      for (const QByteArray& line : ReadFile(trace).split('\n')) {
        if (!line.contains(QByteArray(call) + '(')) continue;
        ++calls;
        if (line.contains("/bck/BackupForUpdate") || line.contains("/bck>")) backups.push_back(calls);
      }
      ASSERT_GE(backups.size(), 3u) << "the backup is synced:\n" << ReadFile(trace).toStdString();
      RecordProperty(std::string(listed ? "listed_" : "whole_") + call, static_cast<int>(backups.size()));
      for (size_t index = 0; index < backups.size(); ++index) {
        if (!sample.Takes(static_cast<int64_t>(index), series)) continue;
        ++points;
        SCOPED_TRACE("the backup's " + std::string(call) + " " + std::to_string(index + 1) + " of " +
                     std::to_string(backups.size()));
        MakeInstall();
        RemoveFile(Log());
        const ProcessResult run =
            StepUnder({u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + QLatin1String(call), u"-e"_s,
                       u"inject=%1:error=EIO:when=%2"_s.arg(QLatin1String(call)).arg(backups[index])});
        EXPECT_EQ(run.exit_code, kStepFailed) << run.error_output.toStdString();
        EXPECT_FALSE(FileExists(Db(u"script.ran"_s)));
        EXPECT_FALSE(FileExists(Update(u"begin-au.sem"_s)));
        EXPECT_FALSE(ReadFile(Log()).contains(made)) << "the log tells of a backup made";
      }
      ++series;
    }
  }
  RecordProperty("points", points);
}

// A script that succeeded but whose start semaphore could not be taken away never runs a second
// time over the database it changed: its run stays unfinished, no client starts over it, and the
// next start restores the backup, as after a run cut short, and runs nothing more.
TEST(CopiedBackupSync, AStartSemaphoreThatStaysLeavesTheRestoreDueAndTheScriptNeverRunsTwice) {
  MakeKeys();
  MakeInstall();
  const QString trace = TestPath(u"removals.txt"_s);
  ASSERT_EQ(StepUnder({u"-o"_s, trace, u"-e"_s, u"trace=unlinkat"_s}, "BeforeStep").exit_code,
            kScriptSucceeded);
  int at = 0, calls = 0;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    if (!line.contains("unlinkat(")) continue;
    ++calls;
    // The update folder's semaphore, not the checked copy's, which goes with the copy at the end.
    if (line.contains("/SelfUpdate>, \"start.sem\"") && at == 0) at = calls;
  }
  ASSERT_GT(at, 0) << ReadFile(trace).toStdString();
  MakeInstall();
  const ProcessResult faulted = StepUnder({u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=unlinkat"_s, u"-e"_s,
                                           u"inject=unlinkat:error=EIO:when=%1"_s.arg(at)},
                                          "BeforeStep");
  EXPECT_EQ(faulted.exit_code, kRestoreStillDue) << faulted.error_output.toStdString();
  ASSERT_TRUE(FileExists(Update(u"start.sem"_s)));
  EXPECT_TRUE(FileExists(Db(u"script.ran"_s)));
  EXPECT_TRUE(FileExists(Update(u"begin-au.sem"_s)));
  const ProcessResult next = StepUnder({u"-o"_s, u"/dev/null"_s}, "BeforeStep");
  EXPECT_EQ(next.exit_code, kInterruptedRunRestored) << next.error_output.toStdString();
  EXPECT_FALSE(FileExists(Db(u"script.ran"_s))) << "the script's work is not undone";
  EXPECT_EQ(StepUnder({u"-o"_s, u"/dev/null"_s}, "BeforeStep").exit_code, kNothingRun);
  EXPECT_FALSE(FileExists(Db(u"script.ran"_s)));
}

}  // namespace
}  // namespace tillon::posgate
