// A restore whose system calls fail, under strace: a sync, a rename, a write, a removal, a folder made
// or a folder opened fails at each point that a restore from an archive and one from a copy reach,
// alone or with every later one of its kind. Whatever fails, every file of the database folder is
// afterwards the day's version or the backup's, and a file whose day's version is no longer under its
// name has it set aside, never gone; a restore that says that it is done has the whole backup in place;
// and the next start restores it whole. A run takes a sample of the points, every one with TILLON_SOAK=1.
#include <QDir>
#include <QDirIterator>
#include <map>
#include <set>

#include "launcher/tests/launch_fixture.h"
#include "launcher/update_service.h"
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

using Files = std::map<QString, QByteArray>;

QString Db(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }
QString Update(const QString& name = {}) { return JoinPath(Db(u"ExtFiles/SelfUpdate"_s), name); }
QString Kind() { return TestPath(u"archived"_s); }

CLauncherPaths Paths() {
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.archive_backup_before_update = FileExists(Kind()) ? 1 : 0;
  return paths;
}

// One start of the launcher's update step: it restores the backup, as the begin marker asks.
TILLON_TEST_CHILD(InterruptedRunRestored) {
  CLauncherPaths paths = Paths();
  Workstation workstation;
  RecordingStatus status;
  CUpdateService service({.paths = paths,
                          .workstation = workstation,
                          .status = status,
                          .program = TestPath(u"Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)},
                         Update());
  service.CheckInterruptedRun();
  return 0;
}

// The files of the database: a few blocks each, so that a copy or an unpacking writes more than once.
const std::vector<QString>& Names() {
  static const std::vector<QString> names = {u"1Cv8.1CD"_s, u"f0.dat"_s,           u"f1.dat"_s,
                                             u"day.jnl"_s,  u"1cv8log/1Cv8.lgf"_s, u"ExtFiles/data.txt"_s};
  return names;
}
QByteArray Content(const QString& name, const char* version) {
  const QByteArray line = name.toUtf8() + ": " + version + '\n';
  return line.repeated(name == u"1Cv8.1CD" ? 3000 : 300);
}

void MakeFolder(const char* version) {
  QDir(Db()).removeRecursively();
  for (const QString& name : Names()) {
    MakeFolders(FolderOf(Db(name)));
    ReplaceFile(Db(name), Content(name, version));
  }
  MakeFolders(Update());
}

// What the database folder holds, but the restore's own folder and the update's, and the logs.
Files DatabaseFiles() {
  Files files;
  QDirIterator entries(Db(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString name = QDir(Db()).relativeFilePath(entries.next());
    if (name.startsWith(u".posgate-restore/") || name.startsWith(u"ExtFiles/SelfUpdate/") ||
        name.startsWith(u"posgate"))
      continue;
    files[name] = ReadFile(Db(name));
  }
  return files;
}

// The files that restores set aside and kept, by their names in the database folder.
std::multimap<QString, QByteArray> SetAside() {
  std::multimap<QString, QByteArray> files;
  const QString kept = Db(u".posgate-restore"_s);
  QDirIterator entries(kept, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    const QString name = QDir(kept).relativeFilePath(path);
    if (name.startsWith(u"db.held")) files.emplace(name.section(u'/', 1), ReadFile(path));
  }
  return files;
}

// What a restore that ended as it did lost or left half done; empty when nothing.
std::string Damage(const Files& day, const Files& whole) {
  const Files now = DatabaseFiles();
  if (!FileExists(Update(u"begin-au.sem"_s))) {
    if (now == whole) return {};
    std::string differ;
    for (const auto& [name, bytes] : whole) {
      if (!now.contains(name) || now.at(name) != bytes) differ += " " + name.toStdString();
    }
    return "the restore said that it was done, but these are not the backup's:" + differ;
  }
  // In place whole, with the marker left behind (a failed removal): the next start does it again.
  if (now == whole) return {};
  const auto aside = SetAside();
  for (const auto& [name, bytes] : now) {
    const bool days = day.contains(name) && day.at(name) == bytes;
    const bool backups = whole.contains(name) && whole.at(name) == bytes;
    if (!days && !backups) return name.toStdString() + " is neither the day's nor the backup's";
  }
  for (const auto& [name, bytes] : day) {
    if (now.contains(name) && now.at(name) == bytes) continue;
    const auto [first, last] = aside.equal_range(name);
    if (std::none_of(first, last, [&](const auto& held) { return held.second == bytes; }))
      return "the day's " + name.toStdString() + " is gone";
  }
  return {};
}

struct Fault {
  const char* call;
  const char* error;
};
// A copy writes with sendfile, syncs with fdatasync and names the file it wrote with linkat. The
// restore works beneath the database folder's descriptor: it opens there with openat2, renames with
// renameat2, removes with unlinkat and makes folders with mkdirat; the unpacking and the program's
// start use the plain calls, and a start that fails at its openat changes nothing. Run as root, a
// restore gives what it puts in place to its owner with fchown, a step that fails as any other.
constexpr Fault kFaults[] = {
    {"fsync", "EIO"},    {"fdatasync", "EIO"},   {"rename", "EIO"}, {"renameat2", "EIO"}, {"linkat", "EIO"},
    {"write", "ENOSPC"}, {"sendfile", "ENOSPC"}, {"unlink", "EIO"}, {"unlinkat", "EIO"},  {"rmdir", "EIO"},
    {"mkdir", "EIO"},    {"mkdirat", "EIO"},     {"openat", "EIO"}, {"openat2", "EIO"},   {"fchown", "EIO"}};

ProcessResult Restore(const QStringList& strace = {}) {
  if (strace.isEmpty()) return RunProcess(ProgramPath(), ChildArguments("InterruptedRunRestored"));
  return RunProcess(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s} + StraceChildOptions() + strace +
                                     QStringList{ProgramPath()} + ChildArguments("InterruptedRunRestored"));
}

// How many times a restore of the day's folder makes each call.
std::map<std::string, int> Calls() {
  MakeFolder("the day's work");
  ReplaceFile(Update(u"begin-au.sem"_s), "x");
  const QString trace = TestPath(u"calls.txt"_s);
  QStringList names;
  for (const Fault& fault : kFaults) names << QString::fromLatin1(fault.call);
  const ProcessResult run = Restore({u"-o"_s, trace, u"-e"_s, u"trace="_s + names.join(u',')});
  EXPECT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  std::map<std::string, int> calls;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    // "PID call(arguments) = result", or a call that another thread's began to interrupt.
    const QString call = QString::fromUtf8(line).section(u' ', 1).section(u'(', 0, 0).trimmed();
    if (!call.isEmpty() && !call.startsWith(u'<')) ++calls[call.toStdString()];
  }
  return calls;
}

TEST(RestoreFaults, AFailedSyncRenameOrWriteLosesNoFileAndADoneRestoreIsWhole) {
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  SweepSample sample("restore faults", 5);
  int series = 0, points = 0;
  std::string swept;  // the calls that each restore makes, by their count
  std::vector<std::string> damaged;
  for (const bool archived : {true, false}) {
    SCOPED_TRACE(archived ? "archived" : "copied");
    if (archived) ReplaceFile(Kind(), "1");
    if (!archived) RemoveFile(Kind());
    QDir(TestPath(u"bck"_s)).removeRecursively();
    MakeFolders(TestPath(u"bck"_s));
    MakeFolder("backed up");
    {
      CLauncherPaths paths = Paths();
      Workstation workstation;
      RecordingStatus status;
      CUpdateService service(
          {.paths = paths, .workstation = workstation, .status = status, .program = TestPath(u"Posgate"_s)},
          Update());
      ASSERT_TRUE(service.CreateBackup());
    }
    const std::map<std::string, int> calls = Calls();
    swept += archived ? "archived:" : "; copied:";
    for (const auto& [call, count] : calls) swept += " " + call + " " + std::to_string(count);
    ASSERT_FALSE(FileExists(Update(u"begin-au.sem"_s))) << "a restore with nothing failing is done";
    for (const char* call : {"fsync", "renameat2", "openat2", archived ? "write" : "sendfile"})
      ASSERT_TRUE(calls.contains(call)) << "a restore makes no " << call;
    const Files whole = DatabaseFiles();
    ASSERT_EQ(whole.at(u"1Cv8.1CD"_s), Content(u"1Cv8.1CD"_s, "backed up"));
    MakeFolder("the day's work");
    ReplaceFile(Db(u"new.txt"_s), "made since the backup");
    const Files day = DatabaseFiles();

    // One call fails, or every one from then on, as of a disk gone bad: then the undo fails too.
    for (const Fault& fault : kFaults) {
      for (const bool onwards : {false, true}) {
        const int count = calls.contains(fault.call) ? calls.at(fault.call) : 0;
        for (int point = 1; point <= count; ++point) {
          if (!sample.Takes(point - 1, series)) continue;
          ++points;
          const std::string where = std::string(archived ? "archived " : "copied ") + fault.call + " " +
                                    fault.error + (onwards ? " from " : " at ") + std::to_string(point) +
                                    " of " + std::to_string(count);
          MakeFolder("the day's work");
          ReplaceFile(Db(u"new.txt"_s), "made since the backup");
          ReplaceFile(Update(u"begin-au.sem"_s), "x");
          const QString call = QString::fromLatin1(fault.call);
          const QString when = QString::number(point) + (onwards ? u"+" : u"");
          const ProcessResult run =
              Restore({u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + call, u"-e"_s,
                       u"inject=%1:error=%2:when=%3"_s.arg(call, QString::fromLatin1(fault.error), when)});
          std::string damage = Damage(day, whole);
          if (damage.empty() && run.exit_code != 0 && DatabaseFiles() != day)
            damage = "the restore ended with " + std::to_string(run.exit_code) + " midway";
          // The next start, with nothing failing, restores the backup whole.
          if (damage.empty() && FileExists(Update(u"begin-au.sem"_s))) {
            Restore();
            if (FileExists(Update(u"begin-au.sem"_s))) {
              damage = "the next start did not restore";
            } else if (DatabaseFiles() != whole) {
              damage = "the next start's restore is not whole";
            }
          }
          if (!damage.empty()) damaged.push_back(where + ": " + damage);
        }
        ++series;
      }
    }
  }
  RecordProperty("calls", swept);
  RecordProperty("points", points);
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << " points (" << swept << "):\n"
                               << [&] {
                                    std::string all;
                                    for (const std::string& one : damaged) all += one + "\n";
                                    return all;
                                  }();
}

}  // namespace
}  // namespace tillon::posgate
