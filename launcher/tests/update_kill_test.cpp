// Update steps killed with SIGKILL at random moments: once the next start has dealt with what was
// left, the database folder is the old install or the new one, never a mix.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <thread>

#include "launcher/tests/launch_fixture.h"
#include "launcher/update_service.h"
#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::posgate {
namespace {

constexpr int kFiles = 12;
constexpr int kKills = 16;

QString Db(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }
QString Update(const QString& name = {}) { return JoinPath(Db(u"ExtFiles/SelfUpdate"_s), name); }

QByteArray Content(int file, const char* version) {
  return QByteArray(version) + ' ' + QByteArray::number(file) + '\n' + QByteArray(200'000, version[0]);
}

CLauncherPaths Paths() {
  CLauncherPaths paths;
  paths.database_folder = Db();
  paths.backup_folder = TestPath(u"bck"_s);
  paths.archive_backup_before_update = 1;
  return paths;
}

// "old", "new", or what the folder is when it is neither.
QString Install() {
  QString found;
  for (int i = 0; i < kFiles; ++i) {
    const auto bytes = TryReadFile(Db(u"f%1.dat"_s.arg(i)));
    const QString version = !bytes                        ? u"missing"_s
                            : *bytes == Content(i, "old") ? u"old"_s
                            : *bytes == Content(i, "new") ? u"new"_s
                                                          : u"torn"_s;
    if (found.isEmpty()) found = version;
    if (version != found) return u"a mix: f%1 is %2, f0 is %3"_s.arg(i).arg(version, found);
  }
  return found;
}

void MakeOldInstall() {
  QDir(Db()).removeRecursively();
  MakeFolders(Update());
  MakeFolders(Db(u"new"_s));
  for (int i = 0; i < kFiles; ++i) ReplaceFile(Db(u"f%1.dat"_s.arg(i)), Content(i, "old"));
  QByteArray script = "; every file of the install is replaced, one after another\r\n";
  for (int i = 0; i < kFiles; ++i) {
    ReplaceFile(Update(u"f%1.dat"_s.arg(i)), Content(i, "new"));
    script += "cp {updt}/f" + QByteArray::number(i) + ".dat {db}\r\n";
  }
  ReplaceFile(Update(u"update.run"_s), script);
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

// The step of one start: a restore when an earlier run never finished, else the update.
void Step() {
  CLauncherPaths paths = Paths();
  Workstation workstation;
  RecordingStatus status;
  CUpdateService service({.paths = paths,
                          .workstation = workstation,
                          .status = status,
                          .program = TestPath(u"Posgate"_s),
                          .update_key = TestPath(u"public.pem"_s)},
                         Update());
  if (service.CheckInterruptedRun()) service.RunUpdate(false);
}

TILLON_TEST_CHILD(UpdateStep) {
  Acknowledge("ready");
  Step();
  Acknowledge("done");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Starts a step and kills it the moment its begin marker appears, which is while its script runs:
// the moment that random kills may miss on a loaded machine. False when the step had got past its
// script by then, and took the marker away: seen as soon as the step says that it is done, which a
// step that lives on after its work does long before the minute given to one that never gets there.
bool KilledInsideTheScript() {
  ChildProcess child(ProgramPath(), ChildArguments("UpdateStep"), {.output = ChildStream::kPiped});
  if (!child.ReadLine(Deadline::After(std::chrono::minutes(1))))
    throw Error(u"The update step did not start"_s);
  const Milliseconds given_up = Ticks() + std::chrono::minutes(1);
  bool done = false;
  while (!FileExists(Update(u"begin-au.sem"_s)) && !done && Ticks() < given_up) {
    if (child.Wait(Deadline::After(Milliseconds(0)))) throw Error(u"The update step ended by itself"_s);
    done = child.ReadLine(Deadline::After(Milliseconds(0))) == "done";
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  child.Kill();
  return FileExists(Update(u"begin-au.sem"_s));
}

TEST(UpdateKill, KilledUpdateOrRestoreLeavesTheOldInstallOrTheNew) {
  // A step of this process that refuses the update says why in a message box: the test fails with
  // its text rather than wait for a user.
  ui::DialogDriver user;
  ASSERT_EQ(RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                                      u"ec_paramgen_curve:P-256"_s, u"-out"_s, TestPath(u"private.pem"_s)})
                .exit_code,
            0);
  ASSERT_EQ(RunProcess(u"openssl"_s, {u"pkey"_s, u"-in"_s, TestPath(u"private.pem"_s), u"-pubout"_s,
                                      u"-out"_s, TestPath(u"public.pem"_s)})
                .exit_code,
            0);
  ReplaceFile(TestPath(u"Posgate"_s), "the launcher");
  MakeFolders(TestPath(u"bck"_s));
  const uint32_t seed = KillSeed();
  SCOPED_TRACE(testing::Message() << "TILLON_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  std::map<QString, int> outcomes;
  int restores_cut = 0;
  // The kills fall within the time that a whole step takes on this machine now, so that a loaded
  // machine too sees kills inside the script; it goes on, twice as long at the most, until one has.
  MakeOldInstall();
  const Milliseconds started = Ticks();
  Step();
  const Milliseconds first_step = Ticks() - started;
  const auto longest = std::max<std::chrono::microseconds>(std::chrono::milliseconds(150), 2 * first_step);
  int inside_script = 0;
  const Milliseconds begun = Ticks();
  for (int kill = 0; kill < kKills || (restores_cut == 0 && kill < 2 * kKills); ++kill) {
    // Said before the test's time runs out, with what the time went on.
    ASSERT_LT(Ticks() - begun, std::chrono::minutes(4))
        << kill << " kills of a step that took " << first_step.count() << " ms at first";
    MakeOldInstall();
    bool done = false;
    if (kill == 0) {
      // The first kill falls inside the script in every run: one of these tries is bound to win.
      for (int attempt = 0; attempt < 20 && !KilledInsideTheScript(); ++attempt) MakeOldInstall();
      inside_script = FileExists(Update(u"begin-au.sem"_s)) ? 1 : 0;
    } else {
      const QByteArrayList lines = RunUntilKilled("UpdateStep", random, longest);
      done = !lines.isEmpty() && lines.last() == "done";
    }
    if (FileExists(Update(u"begin-au.sem"_s))) {
      // The next start's restore is cut short too.
      RunUntilKilled("UpdateStep", random, std::chrono::milliseconds(100));
      ++restores_cut;
    }
    // The start after that restores what the killed steps left.
    Step();
    const QString install = Install();
    ASSERT_TRUE(install == u"old" || install == u"new") << install.toStdString() << " after kill " << kill;
    ASSERT_FALSE(FileExists(Update(u"begin-au.sem"_s)));
    if (done) {
      EXPECT_EQ(install, u"new"_s);
    }
    ++outcomes[install];
  }
  RecordProperty(
      "outcomes",
      (u"old %1, new %2, restores cut %3"_s.arg(outcomes[u"old"_s]).arg(outcomes[u"new"_s]).arg(restores_cut))
          .toStdString());
  EXPECT_EQ(inside_script, 1) << "the kill at the begin marker came after the script";
  EXPECT_GT(restores_cut, 0) << "no kill fell inside a script";
}

}  // namespace
}  // namespace tillon::posgate
