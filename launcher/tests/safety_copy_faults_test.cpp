// The database file put back from its safety copy while its system calls fail under strace (a read, a
// write, a sync, a rename or a link, at each point, alone or with every later one of its kind) or
// while the launcher is killed at a random moment. Afterwards the database file is the old one or the
// copy whole, and the copy is gone only once the database file is it and on the disk: a put-back that
// any of those calls failed keeps the copy for the next start. A run takes a sample of the points,
// every one with TILLON_SOAK=1.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <thread>

#include "launcher/flow.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::posgate {
namespace {

QString Db(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }
QString Database() { return Db(u"1Cv8.1CD"_s); }
QString Copy() { return Db(u"1Cv8.CSt"_s); }
// Several pieces of the copy's reads and writes each.
QByteArray Old() { return QByteArray("the day's information base\n").repeated(12000); }
QByteArray Copied() { return QByteArray("the safety copy of the base\n").repeated(12000); }

void Prepare() {
  QDir(Db()).removeRecursively();
  MakeFolders(Db());
  ReplaceFile(Database(), Old());
  ReplaceFile(Copy(), Copied());
}

bool PutBackAcknowledged() {
  Acknowledge("putting back");
  const bool done = PutBackSafetyCopy(Copy(), Database(), GetLauncherLogger(u"Main"_s));
  Acknowledge(done ? "done" : "failed");
  return done;
}

TILLON_TEST_CHILD(SafetyCopyPutBack) { return PutBackAcknowledged() ? 0 : 1; }

// The same, waiting to be killed once it has said how the put-back ended.
TILLON_TEST_CHILD(SafetyCopyPutBackToBeKilled) {
  PutBackAcknowledged();
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// What the put-back left wrong; empty when nothing. `failed` tells that a call of the put-back failed
// before the copy was removed, `done` that the put-back said that it held.
std::string Damage(bool failed, bool done) {
  const auto database = TryReadFile(Database());
  const bool copy = FileExists(Copy());
  if (!database) return "no database file is left";
  if (*database != Old() && *database != Copied())
    return "the database file is neither the old one nor the copy";
  if (copy && ReadFile(Copy()) != Copied()) return "the copy was changed";
  if (!copy && *database != Copied()) return "the copy is gone, and the database file is not it";
  if (done && *database != Copied())
    return "the put-back said that it held, and the database file is the old one";
  if (!copy && failed) return "a call of the put-back failed, and the copy was removed all the same";
  return {};
}

struct Fault {
  const char* call;
  const char* error;
};
constexpr Fault kFaults[] = {{"read", "EIO"},      {"write", "ENOSPC"}, {"fsync", "EIO"},
                             {"fdatasync", "EIO"}, {"renameat", "EIO"}, {"linkat", "EIO"}};

ProcessResult PutBack(const QStringList& strace) {
  return RunProcess(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s} + StraceChildOptions() + strace +
                                     QStringList{ProgramPath()} + ChildArguments("SafetyCopyPutBack"));
}

// The lines that strace wrote, in order.
QByteArrayList Traced(const QString& trace) {
  QByteArrayList lines = ReadFile(trace).split('\n');
  lines.removeAll(QByteArray());
  return lines;
}

bool BeginsThePutBack(const QByteArray& line) { return line.contains("\"putting back\\n\""); }

// The traced calls of the put-back itself, from the child's first line on, up to the copy's removal.
QByteArrayList OfThePutBack(const QByteArrayList& lines) {
  QByteArrayList calls;
  bool begun = false;
  for (const QByteArray& line : lines) {
    if ((line.contains("unlink(") || line.contains("unlinkat(")) && line.contains("1Cv8.CSt")) break;
    if (begun) calls << line;
    begun = begun || BeginsThePutBack(line);
  }
  return calls;
}

// Whether a call that the put-back cannot do without failed: a read of the copy, a write or a sync
// of the new file or of the folder, the rename. A call that has another way (a link that names the
// new file, which is then written again under a hidden name) may fail and the put-back still hold.
bool FailedOnTheWay(const QByteArrayList& calls) {
  QByteArrayList descriptors;  // "(N," and "(N)" of what the put-back opened in the database folder
  for (const QByteArray& line : calls) {
    if (line.startsWith('<') || !line.contains(" = ")) continue;
    const QByteArray result = line.mid(line.lastIndexOf(" = ") + 3).split(' ').first();
    // Opened by its path, or beneath the database folder held (the only folder that the put-back
    // opens beneath).
    if (((line.contains("openat(") && line.contains("/db")) || line.contains("openat2(")) &&
        result.toInt() >= 0) {
      descriptors << "(" + result + ","
                  << "(" + result + ")";
    }
    if (!line.contains("(INJECTED)")) continue;
    const QByteArray call = line.split(' ').value(1).split('(').first();
    if (call == "renameat") return true;
    if (call == "read" || call == "write" || call == "fsync" || call == "fdatasync") {
      for (const QByteArray& descriptor : descriptors)
        if (line.contains(call + descriptor)) return true;
    }
  }
  return false;
}

TEST(SafetyCopyFaults, AFailedCallOrAKillKeepsTheOldBaseOrTheCopyAndTheCopyGoesOnlyAfterAPutBackThatHeld) {
  const QString trace = TestPath(u"calls.txt"_s);
  QStringList names;
  for (const Fault& fault : kFaults) names << QString::fromLatin1(fault.call);
  Prepare();
  const ProcessResult clean =
      PutBack({u"-o"_s, trace, u"-e"_s, u"trace=openat,openat2,unlink,unlinkat,"_s + names.join(u',')});
  ASSERT_EQ(clean.exit_code, 0) << clean.error_output.toStdString();
  ASSERT_EQ(ReadFile(Database()), Copied());
  ASSERT_FALSE(FileExists(Copy()));
  // Each call is failed at the points of the put-back: those of the program's start come first.
  std::map<std::string, int> calls, before;
  bool begun = false;
  for (const QByteArray& line : Traced(trace)) {
    const QString call = QString::fromUtf8(line).section(u' ', 1).section(u'(', 0, 0).trimmed();
    if (call.isEmpty() || call.startsWith(u'<')) continue;
    ++(begun ? calls : before)[call.toStdString()];
    begun = begun || BeginsThePutBack(line);
  }
  for (const char* call : {"read", "write", "fsync", "renameat"})
    ASSERT_TRUE(calls.contains(call)) << "a put-back makes no " << call;
  std::string swept;
  for (const auto& [call, count] : calls) swept += " " + call + " " + std::to_string(count);

  SweepSample sample("safety copy faults", 3);
  int series = 0, points = 0, kept = 0;
  std::vector<std::string> damaged;
  for (const Fault& fault : kFaults) {
    for (const bool onwards : {false, true}) {
      const int count = calls.contains(fault.call) ? calls.at(fault.call) : 0;
      for (int point = 1; point <= count; ++point) {
        if (!sample.Takes(point - 1, series)) continue;
        ++points;
        Prepare();
        const QString call = QString::fromLatin1(fault.call);
        const int at = (before.contains(fault.call) ? before.at(fault.call) : 0) + point;
        const QString when = QString::number(at) + (onwards ? u"+" : u"");
        const ProcessResult run = PutBack(
            {u"-o"_s, trace, u"-e"_s, u"trace=openat,openat2,unlink,unlinkat,write,"_s + call, u"-e"_s,
             u"inject=%1:error=%2:when=%3"_s.arg(call, QString::fromLatin1(fault.error), when)});
        const bool failed = FailedOnTheWay(OfThePutBack(Traced(trace)));
        const bool done = run.output.contains("done");
        if (FileExists(Copy())) ++kept;
        if (const std::string damage = Damage(failed, done); !damage.empty())
          damaged.push_back(std::string(fault.call) + (onwards ? " from " : " at ") + std::to_string(point) +
                            " of " + std::to_string(count) + ": " + damage);
      }
      ++series;
    }
  }

  // Killed at a moment.
  KillSeries kills;
  const int runs = Soaking() ? 400 : 60;
  int done_runs = 0;
  for (int run = 0; run < runs; ++run) {
    Prepare();
    const QByteArrayList lines = kills.Run("SafetyCopyPutBackToBeKilled", std::chrono::microseconds(4000));
    const bool done = lines.contains("done");
    done_runs += done;
    if (const std::string damage = Damage(false, done); !damage.empty())
      damaged.push_back("killed in run " + std::to_string(run) + ": " + damage);
  }
  RecordProperty("calls", swept);
  RecordProperty("points, copies kept", std::to_string(points) + ", " + std::to_string(kept));
  RecordProperty("kills, after the put-back", std::to_string(runs) + ", " + std::to_string(done_runs));
  EXPECT_GT(kept, 0) << "no fault kept the copy";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points + runs << " (" << swept << "):\n"
                               << [&] {
                                    std::string all;
                                    for (const std::string& one : damaged) all += one + "\n";
                                    return all;
                                  }();
}

// A launcher that runs as root over the cashier's database folder gives the database file back to
// the cashier with the permissions it had, and reads no file of root's through a link that the
// cashier put at the copy's name.
TEST(SafetyCopyPutBack, ByRootKeepsTheCashiersBaseAndFollowsNoLinkAtTheCopy) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can give files to another account";
  constexpr uint32_t kCashier = 4242, kShop = 4343;
  Prepare();
  ASSERT_EQ(chown(Database().toUtf8().constData(), kCashier, kShop), 0);
  ASSERT_EQ(chmod(Database().toUtf8().constData(), 0660), 0);
  ASSERT_TRUE(PutBackSafetyCopy(Copy(), Database(), GetLauncherLogger(u"Main"_s)));
  EXPECT_EQ(ReadFile(Database()), Copied());
  EXPECT_EQ(OwnershipOf(Database()), (Ownership{.account = kCashier, .group = kShop}));
  struct stat status {};
  ASSERT_EQ(stat(Database().toUtf8().constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0660u);
  EXPECT_FALSE(FileExists(Copy()));

  const QString secret = TestPath(u"roots-own"_s);
  ReplaceFile(secret, "root's secret", FileAccess::kOwnerOnly);
  ASSERT_TRUE(QFile::link(secret, Copy()));
  ASSERT_EQ(lchown(Copy().toUtf8().constData(), kCashier, kShop), 0);
  EXPECT_FALSE(PutBackSafetyCopy(Copy(), Database(), GetLauncherLogger(u"Main"_s)));
  EXPECT_EQ(ReadFile(Database()), Copied()) << "root's file was copied into the cashier's database";
  EXPECT_TRUE(QFileInfo(Copy()).isSymLink());
}

}  // namespace
}  // namespace tillon::posgate
