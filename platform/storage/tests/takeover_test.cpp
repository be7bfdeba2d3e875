// What an earlier till left beside a module, taken over into its data folder: by processes that
// start together, and from a folder that another account may have planted links and modes in.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr int kReceipts = 60;
constexpr uid_t kOtherAccount = 4242;

QByteArray Receipt(int n) { return "receipt " + QByteArray::number(n) + '\n' + QByteArray(2000, 'r'); }

// The journal that the earlier till kept: long enough that its copy takes a while.
QByteArray OldJournal() {
  QByteArray lines;
  for (int n = 0; n < 20'000; ++n) lines += "old " + QByteArray::number(n).rightJustified(95, '.') + '\n';
  return lines;
}

mode_t ModeOf(const QString& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.toUtf8().constData(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Drafts and unfinished copies anywhere under `folder`.
QStringList Leftovers(const QString& folder) {
  QStringList found;
  for (QDirIterator it(folder, {u".tillon-*.tmp"_s, u"*.copying"_s}, QDir::AllEntries | QDir::Hidden,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    found << it.next();
  }
  return found;
}

// What one process of the module does as it starts in the state folder `home`: takes its journal
// and appends to it, then takes its receipt folder, which must hold every receipt.
[[noreturn]] void StartModule(const QString& home, const QString& module, const QByteArray& record) {
  int code = 0;
  try {
    qputenv("TILLON_HOME", home.toUtf8());
    AppendToJournal(ModuleDataPath(module, u"Trans.txt"), record);
    const QString receipts = ModuleDataPath(module, u"Documents/DB");
    for (int n = 0; n < kReceipts && code == 0; ++n) {
      const auto content = TryReadFile(JoinPath(receipts, u"FS%1.db"_s.arg(n)));
      if (content != Receipt(n)) {
        std::fprintf(stderr, "receipt %d %s\n", n, content ? "differs" : "is missing");
        code = 2;
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", ErrorText(error).toUtf8().constData());
    code = 1;
  }
  std::fflush(stderr);
  _exit(code);
}

pid_t Fork(const std::function<void()>& child) {
  const pid_t pid = fork();
  if (pid < 0) throw SystemError(u"fork", errno);
  if (pid == 0) {
    alarm(60);
    child();
  }
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The second process starts at each few milliseconds into the first one's copy, and past its end;
// or the first is killed there and the second starts then. Either way the second finds the whole
// copy, nothing of an unfinished one is left, and no record appended to the journal is lost.
TEST(TakeOver, ASecondProcessStartingAtAnyPointOfTheFirstsCopyFindsItWhole) {
  const QString base = TestPath();
  const QString module = JoinPath(base, u"module");
  const QByteArray journal = OldJournal();
  WriteFile(module + u"/Trans.txt", journal);
  for (int n = 0; n < kReceipts; ++n) WriteFile(module + u"/Documents/DB/FS%1.db"_s.arg(n), Receipt(n));

  const auto started = std::chrono::steady_clock::now();
  const QString alone = JoinPath(base, u"alone");
  EXPECT_EQ(ExitCode(Fork([&] { StartModule(alone, module, "first\n"); })), 0);
  const auto copy_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
  // The disk's syncs set how long the copy takes: some sixty points across it, each few ms apart.
  const int step_ms = std::max<int>(1, static_cast<int>(copy_ms / 60));
  const SweepSample sample("the second process's start", 7);
  int trials = 0;
  for (const bool kill_first : {false, true}) {
    for (int offset_ms = 0, index = 0; offset_ms <= copy_ms + 10; offset_ms += step_ms, ++index) {
      if (!sample.Takes(index, kill_first)) continue;
      ++trials;
      SCOPED_TRACE("the second starts " + std::to_string(offset_ms) + " ms after the first" +
                   (kill_first ? ", which is killed then" : ""));
      const QString home = JoinPath(base, u"trial %1 %2"_s.arg(offset_ms).arg(kill_first));
      MakeFolders(home);
      const pid_t first = Fork([&] { StartModule(home, module, "first\n"); });
      std::this_thread::sleep_for(std::chrono::milliseconds(offset_ms));
      if (kill_first) kill(first, SIGKILL);
      const pid_t second = Fork([&] { StartModule(home, module, "second\n"); });
      const int first_code = ExitCode(first);
      if (!kill_first) {
        EXPECT_EQ(first_code, 0);
      }
      EXPECT_EQ(ExitCode(second), 0);

      qputenv("TILLON_HOME", home.toUtf8());
      const QByteArray taken = TryReadFile(ModuleDataFolder(module) + u"/Trans.txt").value_or("<none>");
      qputenv("TILLON_HOME", base.toUtf8());
      // A first killed before its append has added nothing.
      const bool whole = taken == journal + "first\nsecond\n" || taken == journal + "second\nfirst\n" ||
                         (first_code != 0 && taken == journal + "second\n");
      EXPECT_TRUE(whole) << "the journal ends in " << taken.right(40).toStdString();
      EXPECT_EQ(Leftovers(home), QStringList());
      QDir(home).removeRecursively();
    }
  }
  std::printf("%d trials, %d ms apart, over a copy of %lld ms\n", trials, step_ms,
              static_cast<long long>(copy_ms));
  EXPECT_GT(trials, 0);
}

TEST(TakeOver, KeepsTheModeExactlyAndMakesWhatHoldsSecretsTheOwnersAlone) {
  const QString module = TestPath(u"module"_s);
  const mode_t modes[] = {0600, 0640, 0660, 0604, 0444, 0644, 0400, 0664};
  for (const mode_t mode : modes) {
    const QString name = u"Property%1.ini"_s.arg(mode, 0, 8);
    WriteFile(JoinPath(module, name), "HttpPassword=clear\n");
    WriteFile(JoinPath(module, u"secret " + name), "bdpass=clear\n");
    ASSERT_EQ(chmod(JoinPath(module, name).toUtf8().constData(), mode), 0);
    ASSERT_EQ(chmod(JoinPath(module, u"secret " + name).toUtf8().constData(), mode), 0);
    SCOPED_TRACE(name.toStdString());
    const QString copy = ModuleDataPath(module, name);
    EXPECT_EQ(ReadFile(copy), "HttpPassword=clear\n");
    EXPECT_EQ(ModeOf(copy), mode);
    const QString secret = ModuleDataPath(module, u"secret " + name, FileAccess::kOwnerOnly);
    EXPECT_EQ(ReadFile(secret), "bdpass=clear\n");
    EXPECT_EQ(ModeOf(secret), 0600u);
  }

  // A folder keeps its own mode and each of its files theirs, or all become the owner's alone.
  WriteFile(module + u"/DB/a.db", "a");
  WriteFile(module + u"/DB/inner/b.db", "b");
  ASSERT_EQ(chmod((module + u"/DB/a.db").toUtf8().constData(), 0640), 0);
  ASSERT_EQ(chmod((module + u"/DB/inner").toUtf8().constData(), 0710), 0);
  ASSERT_EQ(chmod((module + u"/DB").toUtf8().constData(), 0750), 0);
  ASSERT_TRUE(QDir().mkpath(module + u"/Secrets"));
  WriteFile(module + u"/Secrets/ids", "4276 0000 0000 0001\n");
  const QString db = ModuleDataPath(module, u"DB");
  EXPECT_EQ(ModeOf(db), 0750u);
  EXPECT_EQ(ModeOf(db + u"/a.db"), 0640u);
  EXPECT_EQ(ModeOf(db + u"/inner"), 0710u);
  EXPECT_EQ(ReadFile(db + u"/inner/b.db"), "b");
  const QString secrets = ModuleDataPath(module, u"Secrets", FileAccess::kOwnerOnly);
  EXPECT_EQ(ModeOf(secrets), 0700u);
  EXPECT_EQ(ModeOf(secrets + u"/ids"), 0600u);
}

// A link beside the module, of whoever, to a file of root's, or anything but a file or folder, is
// refused, and so is the whole folder that holds one; nothing of it lands in the state folder.
TEST(TakeOver, RefusesLinksAndAnythingButFilesAndFolders) {
  const QString module = TestPath(u"module"_s);
  const QString shadow = TestPath(u"shadow"_s);
  WriteFile(shadow, "root:$6$secret:19000::::::\n");
  ASSERT_EQ(chmod(shadow.toUtf8().constData(), 0600), 0);
  const bool root = geteuid() == 0;
  const auto plant = [&](const QString& at, const QString& to, bool others) {
    ASSERT_TRUE(QDir().mkpath(FolderOf(at)));
    ASSERT_TRUE(QFile::link(to, at)) << at;
    if (others && root) {
      ASSERT_EQ(lchown(at.toUtf8().constData(), kOtherAccount, kOtherAccount), 0);
    }
  };
  plant(module + u"/InpasDualConnectorProperty.ini", shadow, true);
  plant(module + u"/Own.ini", shadow, false);
  plant(module + u"/Nowhere.ini", TestPath(u"missing"_s), true);
  WriteFile(module + u"/DB/a.db", "a");
  plant(module + u"/DB/b.db", shadow, true);
  plant(module + u"/Languages", TestPath(u"elsewhere"_s), true);
  WriteFile(TestPath(u"elsewhere/DevMessages.rus"_s), "root's");
  plant(module + u"/Linked", TestPath(u"elsewhere"_s), false);
  ASSERT_EQ(mkfifo((module + u"/Pipe.ini").toUtf8().constData(), 0644), 0);

  for (const QString& name : {u"InpasDualConnectorProperty.ini"_s, u"Own.ini"_s, u"Nowhere.ini"_s, u"DB"_s,
                              u"Languages/DevMessages.rus"_s, u"Linked"_s, u"Pipe.ini"_s}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_THAT(RaisedText([&] { ModuleDataPath(module, name); }), HasText(u"Ошибка"_s));
    EXPECT_FALSE(QFileInfo::exists(JoinPath(ModuleDataFolder(module), name)));
  }
  EXPECT_EQ(Leftovers(TestPath()), QStringList());

  // Refused is not taken over: a file put in its place is taken over later.
  RemoveFile(module + u"/DB/b.db");
  EXPECT_EQ(ReadFile(ModuleDataPath(module, u"DB") + u"/a.db"), "a");
}

}  // namespace
}  // namespace tillon
