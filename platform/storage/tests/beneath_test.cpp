#include "platform/storage/beneath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/scope_guard.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr Ownership kOther{.account = 65534, .group = 65534};

QByteArray Native(const QString& path) { return NativePath(path).toUtf8(); }

// A folder of root's outside the held one, with a secret that nothing beneath may reach.
QString RootsSecret() {
  const QString folder = TestPath(u"roots"_s);
  MakeFolders(folder);
  chmod(Native(folder).constData(), 0700);
  ReplaceFile(JoinPath(folder, u"secret"_s), "root's own", FileAccess::kOwnerOnly);
  return folder;
}

QString Held(const QString& name = {}) { return JoinPath(TestPath(u"db"_s), name); }

void MakeOthersFolder() {
  MakeFolders(Held(u"sub"_s));
  ReplaceFile(Held(u"sub/file"_s), "the cashier's");
  for (const QString& path : {Held(), Held(u"sub"_s), Held(u"sub/file"_s)})
    ASSERT_EQ(chown(Native(path).constData(), kOther.account, kOther.group), 0);
}

TEST(Beneath, OpenFollowsOnlyTrustedLinksOnTheWayAndAtTheFolder) {
  ASSERT_TRUE(RunsAsRoot());
  MakeOthersFolder();
  // A setting may name the folder through root's own link; the cashier's link at that name may
  // lead anywhere.
  ASSERT_EQ(symlink(Native(Held()).constData(), Native(TestPath(u"to-db"_s)).constData()), 0);
  EXPECT_EQ(HeldFolder::Open(TestPath(u"to-db"_s)).Self().owner, kOther);
  ASSERT_EQ(lchown(Native(TestPath(u"to-db"_s)).constData(), kOther.account, kOther.group), 0);
  EXPECT_THAT(RaisedText([] { HeldFolder::Open(TestPath(u"to-db"_s)); }), HasText(u"to-db"));
  // Root's link in a folder that only root changes leads on; the same link the cashier's does not.
  ASSERT_EQ(symlink(Native(TestPath()).constData(), Native(TestPath(u"roots-way"_s)).constData()), 0);
  EXPECT_EQ(HeldFolder::Open(TestPath(u"roots-way/db/sub"_s)).Self().owner, kOther);
  ASSERT_EQ(lchown(Native(TestPath(u"roots-way"_s)).constData(), kOther.account, kOther.group), 0);
  EXPECT_THAT(RaisedText([] { HeldFolder::Open(TestPath(u"roots-way/db"_s)); }), HasText(u"roots-way"));
  EXPECT_FALSE(HeldFolder::TryOpen(TestPath(u"missing"_s)));
}

// What another account may put beneath a held folder at any instant: a link to root's folder or
// file, a way out by "..", a hard link to root's file, a pipe, a device. Each is refused.
TEST(Beneath, NothingOfAnotherAccountsPuttingLeadsOut) {
  ASSERT_TRUE(RunsAsRoot());
  const QString roots = RootsSecret();
  MakeOthersFolder();
  const HeldFolder db = HeldFolder::Open(Held());
  ASSERT_EQ(symlink(Native(roots).constData(), Native(Held(u"linked"_s)).constData()), 0);
  ASSERT_EQ(
      symlink(Native(JoinPath(roots, u"secret"_s)).constData(), Native(Held(u"sub/secret"_s)).constData()),
      0);
  ASSERT_EQ(link(Native(JoinPath(roots, u"secret"_s)).constData(), Native(Held(u"hard"_s)).constData()), 0);
  ASSERT_EQ(mkfifo(Native(Held(u"pipe"_s)).constData(), 0666), 0);
  ASSERT_EQ(mknod(Native(Held(u"device"_s)).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const std::function<void()> refused[] = {
      [&] { db.Folder(u"linked"_s); },
      [&] { db.Folder(u"sub/../.."_s); },
      [&] { db.OpenFile(u"linked/secret"_s); },
      [&] { db.OpenFile(u"sub\\secret"_s); },
      [&] { db.OpenFile(u"hard"_s); },
      [&] { db.OpenFile(u"pipe"_s); },
      [&] { db.OpenFile(u"device"_s); },
      [&] { db.CreateFile(u"linked/new"_s); },
      [&] { db.CreateFile(u"sub/secret"_s); },
      [&] { db.MakeFolders(u"linked/deeper"_s); },
      [&] { db.Look(u"linked/secret"_s); },
      [&] { db.Rename(u"sub/file"_s, db, u"linked/file"_s); },
      [&] { CopyFileBeneath(db, u"hard"_s, db, u"copy"_s); },
  };
  for (size_t index = 0; index < std::size(refused); ++index) {
    EXPECT_NE(RaisedText(refused[index]), u"(nothing raised)") << "case " << index;
  }
  EXPECT_EQ(db.Look(u"sub/secret"_s)->kind, HeldFolder::Entry::kLink);
  EXPECT_FALSE(db.Look(u"copy"_s));
  EXPECT_EQ(QDir(roots).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"secret"_s});
  EXPECT_EQ(ReadFile(JoinPath(roots, u"secret"_s)), "root's own");
  // The cashier's own file with a second link of the cashier's is the folder's own.
  ASSERT_EQ(link(Native(Held(u"sub/file"_s)).constData(), Native(Held(u"sub/again"_s)).constData()), 0);
  EXPECT_EQ(db.OpenFile(u"sub/again"_s).ReadAll(), "the cashier's");
}

// How many opens the inotify watch `watch` (of one file, for IN_OPEN) has seen since it was last read.
int OpensSeen(int watch) {
  char events[4096];
  int count = 0;
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    count += static_cast<int>(got / sizeof(inotify_event));
  return count;
}

// A device that another account swaps in for a file of its folder, as fast as it can, between the
// look at the name and the open: no step that opens the file after a look opens the device. Its
// opens are counted by the watch on the device node, which an O_PATH look does not tell of.
TEST(Beneath, ADeviceSwappedInForAFileIsNeverOpened) {
  ASSERT_TRUE(RunsAsRoot());
  MakeOthersFolder();
  ReplaceFile(Held(u"file"_s), "the cashier's");
  ASSERT_EQ(mknod(Native(Held(u"device"_s)).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const auto close_watch = ScopeGuard([&] { close(watch); });
  ASSERT_GE(inotify_add_watch(watch, Native(Held(u"device"_s)).constData(), IN_OPEN), 0);
  const HeldFolder db = HeldFolder::Open(Held());
  std::atomic<int> swaps = 0;
  std::jthread cashier([&](std::stop_token stop) {
    const QByteArray file = Native(Held(u"file"_s)), device = Native(Held(u"device"_s));
    while (!stop.stop_requested())
      if (syscall(SYS_renameat2, AT_FDCWD, file.constData(), AT_FDCWD, device.constData(), RENAME_EXCHANGE) ==
          0)
        ++swaps;
  });
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"CheckUnshared", [&] { db.CheckUnshared(u"file"_s); }},
      {"MoveUnshared",
       [&] {
         if (db.MoveUnshared(u"file"_s, db, u"moved"_s)) db.Rename(u"moved"_s, db, u"file"_s);
       }},
      {"OpenFile", [&] { (void)db.OpenFile(u"file"_s).ReadAll(64); }},
      {"OpenForAppend", [&] { db.OpenForAppend(u"file"_s).Write(""); }},
      {"CopyFileBeneath",
       [&] {
         CopyFileBeneath(db, u"file"_s, db, u"copy"_s);
         db.Remove(u"copy"_s);
       }},
  };
  std::string opened;
  for (const auto& [name, step] : steps) {
    for (int round = 0; round < 3000; ++round) {
      try {
        step();
      } catch (const std::exception&) {
      }
    }
    const int count = OpensSeen(watch);
    if (count > 0) opened += std::string(" ") + name + " " + std::to_string(count);
  }
  cashier.request_stop();
  cashier.join();
  EXPECT_GT(swaps.load(), 1000);
  EXPECT_EQ(opened, "") << "the device was opened by" << opened;
}

// The clearing of killed writers' drafts opens a draft only to learn whether its writer lives: a
// device that the folder's owner swaps in at a draft's name is never opened, nor a live draft removed.
TEST(Beneath, TheClearingOfKilledDraftsNeverOpensADeviceSwappedInForADraft) {
  ASSERT_TRUE(RunsAsRoot());
  MakeOthersFolder();
  ReplaceFile(Held(u".tillon-ab12.tmp"_s), "a live writer's draft");
  const int live = open(Native(Held(u".tillon-ab12.tmp"_s)).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  const auto close_live = ScopeGuard([&] { close(live); });
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(mknod(Native(Held(u"device"_s)).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const auto close_watch = ScopeGuard([&] { close(watch); });
  ASSERT_GE(inotify_add_watch(watch, Native(Held(u"device"_s)).constData(), IN_OPEN), 0);
  const HeldFolder db = HeldFolder::Open(Held());
  std::atomic<int> swaps = 0;
  std::jthread cashier([&](std::stop_token stop) {
    const QByteArray draft = Native(Held(u".tillon-ab12.tmp"_s)), device = Native(Held(u"device"_s));
    while (!stop.stop_requested())
      if (syscall(SYS_renameat2, AT_FDCWD, draft.constData(), AT_FDCWD, device.constData(),
                  RENAME_EXCHANGE) == 0)
        ++swaps;
  });
  int removed = 0;
  for (int round = 0; round < 3000; ++round) removed += static_cast<int>(RemoveKilledDrafts(db).size());
  cashier.request_stop();
  cashier.join();
  const int opened = OpensSeen(watch);
  EXPECT_GT(swaps.load(), 1000);
  EXPECT_EQ(opened, 0) << "the device was opened";
  EXPECT_EQ(removed, 0) << "a draft whose writer holds it was removed";
}

// A held folder stays the folder it was: swapped for a link to root's folder meanwhile, what is
// made in it goes where the folder went, never through the link.
TEST(Beneath, AHeldFolderSwappedForALinkIsStillTheFolder) {
  ASSERT_TRUE(RunsAsRoot());
  const QString roots = RootsSecret();
  MakeOthersFolder();
  const HeldFolder db = HeldFolder::Open(Held());
  const HeldFolder sub = db.Folder(u"sub"_s);
  ASSERT_EQ(rename(Native(Held(u"sub"_s)).constData(), Native(Held(u"moved"_s)).constData()), 0);
  ASSERT_EQ(symlink(Native(roots).constData(), Native(Held(u"sub"_s)).constData()), 0);
  HeldFile made = sub.CreateFile(u"secret"_s, 0600);
  made.Write("made");
  made.Sync();
  sub.Rename(u"file"_s, sub, u"secret"_s, true);
  EXPECT_EQ(ReadFile(Held(u"moved/secret"_s)), "the cashier's");
  EXPECT_EQ(ReadFile(JoinPath(roots, u"secret"_s)), "root's own");
  EXPECT_THAT(RaisedText([&] { db.Folder(u"sub"_s); }), HasText(u"sub"));
}

TEST(Beneath, RenamesReplaceOnlyWhenToldAndMovesRefuseAFileInUse) {
  MakeFolders(Held(u"a"_s));
  ReplaceFile(Held(u"a/one"_s), "1");
  ReplaceFile(Held(u"two"_s), "2");
  const HeldFolder db = HeldFolder::Open(Held());
  const HeldFolder a = db.Folder(u"a"_s);
  EXPECT_THAT(RaisedText([&] { a.Rename(u"one"_s, db, u"two"_s); }), HasText(u"two"));
  a.Rename(u"one"_s, db, u"two"_s, true);
  EXPECT_EQ(ReadFile(Held(u"two"_s)), "1");
  {
    const int reader = open(Native(Held(u"two"_s)).constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_THAT(RaisedText([&] { db.MoveUnshared(u"two"_s, a, u"back"_s); }),
                HasText(u"открыт другой программой"));
    EXPECT_THAT(RaisedText([&] { db.CheckUnshared(u"two"_s); }), HasText(u"открыт другой программой"));
    close(reader);
  }
  EXPECT_TRUE(db.MoveUnshared(u"two"_s, a, u"back"_s));
  EXPECT_FALSE(db.MoveUnshared(u"two"_s, a, u"back"_s));
  EXPECT_EQ(ReadFile(Held(u"a/back"_s)), "1");
  EXPECT_FALSE(db.RemoveFolder(u"a"_s));  // not empty
  EXPECT_TRUE(db.RemoveTree(u"a"_s));
  EXPECT_FALSE(db.Look(u"a"_s));
}

TEST(Beneath, MadeFoldersAreGivenOnlyWhenMadeHere) {
  ASSERT_TRUE(RunsAsRoot());
  MakeFolders(Held(u"there"_s));
  const HeldFolder db = HeldFolder::Open(Held());
  QStringList made;
  const HeldFolder deep =
      db.MakeFolders(u"there\\x/y"_s, kOther, [&](QStringView level) { made << level.toString(); });
  EXPECT_EQ(made, (QStringList{u"there/x"_s, u"there/x/y"_s}));
  EXPECT_EQ(OwnershipOf(Held(u"there"_s)).account, 0u);
  EXPECT_EQ(OwnershipOf(Held(u"there/x"_s)), kOther);
  EXPECT_EQ(deep.Self().owner, kOther);
  EXPECT_THAT(RaisedText([&] { db.MakeFolder(u"there"_s); }), HasText(u"there"));
}

TEST(Beneath, ACopyKeepsModeTimeAndOwnerAndIsWholeOrNothing) {
  ASSERT_TRUE(RunsAsRoot());
  MakeFolders(Held(u"from"_s));
  MakeFolders(Held(u"to"_s));
  const QByteArray content = QByteArray("a line of the base\n").repeated(100000);
  ReplaceFile(Held(u"from/1Cv8.1CD"_s), content);
  chmod(Native(Held(u"from/1Cv8.1CD"_s)).constData(), 0640);
  chown(Native(Held(u"from/1Cv8.1CD"_s)).constData(), kOther.account, kOther.group);
  const struct timespec times[2] = {{.tv_sec = 1000, .tv_nsec = 0}, {.tv_sec = 1'600'000'000, .tv_nsec = 5}};
  utimensat(AT_FDCWD, Native(Held(u"from/1Cv8.1CD"_s)).constData(), times, 0);
  const HeldFolder db = HeldFolder::Open(Held());
  const CopiedFile copied =
      CopyFileBeneath(db.Folder(u"from"_s), u"1Cv8.1CD"_s, db, u"to/1Cv8.1CD"_s, {.owner = true});
  EXPECT_EQ(ReadFile(Held(u"to/1Cv8.1CD"_s)), content);
  const auto copy = db.Look(u"to/1Cv8.1CD"_s);
  EXPECT_EQ(copy->mode, 0640u);
  EXPECT_EQ(copy->owner, kOther);
  EXPECT_EQ(copy->modified_ns, int64_t{1'600'000'000} * 1'000'000'000 + 5);
  EXPECT_EQ(copied.copy.inode, copy->inode);
  EXPECT_EQ(copied.original.owner, kOther);
  // Never over what stands there, and a failed copy leaves nothing of its own.
  EXPECT_NE(RaisedText([&] { CopyFileBeneath(db, u"from/1Cv8.1CD"_s, db, u"to/1Cv8.1CD"_s); }),
            u"(nothing raised)");
  EXPECT_EQ(QDir(Held(u"to"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{u"1Cv8.1CD"_s});
}

TILLON_TEST_CHILD(CopyBeneath) {
  const HeldFolder db = HeldFolder::Open(Held());
  try {
    CopyFileBeneath(db, u"file"_s, db, u"copy"_s);
  } catch (const std::exception&) {
    return db.Look(u"copy"_s) ? 2 : 1;
  }
  return 0;
}

// The data of a copy is synced on the descriptor that wrote it and the answer is read: a failing
// fdatasync fails the copy, which leaves nothing.
TEST(Beneath, AFailedSyncFailsTheCopy) {
  MakeFolders(Held());
  ReplaceFile(Held(u"file"_s), QByteArray(100000, 'x'));
  EXPECT_EQ(RunProcess(ProgramPath(), ChildArguments("CopyBeneath")).exit_code, 0);
  RemoveFile(Held(u"copy"_s));
  for (const char* fault : {"fdatasync", "fsync"}) {
    const ProcessResult run = RunProcess(
        u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                 u"inject=%1:error=EIO:when=1"_s.arg(QString::fromLatin1(fault))} +
                         StraceChildOptions() + QStringList{ProgramPath()} + ChildArguments("CopyBeneath"));
    EXPECT_EQ(run.exit_code, 1) << fault << ": " << run.error_output.toStdString();
  }
}

TEST(Beneath, TheWatcherIsToldEachStepBeforeItIsTaken) {
  MakeFolders(Held(u"sub"_s));
  const HeldFolder db = HeldFolder::Open(Held());
  std::vector<std::pair<std::string, QString>> steps;
  SetStepWatcher([&](std::string_view step, QStringView path) {
    steps.emplace_back(step, path.toString());
    if (step == "create") {
      ASSERT_EQ(symlink("/", Native(Held(u"sub/x"_s)).constData()), 0);
    }
  });
  EXPECT_THAT(RaisedText([&] { db.CreateFile(u"sub/x"_s); }), HasText(u"sub/x"));
  SetStepWatcher({});
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), (std::pair<std::string, QString>{"create", Held(u"sub/x"_s)}));
  EXPECT_EQ(db.Look(u"sub/x"_s)->kind, HeldFolder::Entry::kLink);
}

// Matching and removal by a wildcard take only the regular files directly beneath the folder: a
// link, a pipe or a folder at a matching name stays, and so does what a link leads to.
TEST(Beneath, RemovalByAWildcardTakesOnlyTheFolderOwnRegularFiles) {
  const QString roots = RootsSecret();
  MakeFolders(Held(u"old_x.zip"_s + u"/inner"_s));
  ReplaceFile(Held(u"a_x.zip"_s), "a");
  ReplaceFile(Held(u"b_x.zip"_s), "b");
  ReplaceFile(Held(u"c_x.zi"_s), "not matched");
  ASSERT_EQ(
      symlink(Native(JoinPath(roots, u"secret"_s)).constData(), Native(Held(u"link_x.zip"_s)).constData()),
      0);
  ASSERT_EQ(mkfifo(Native(Held(u"pipe_x.zip"_s)).constData(), 0666), 0);
  const HeldFolder held = HeldFolder::Open(Held());
  QStringList listed;
  for (const HeldFolder::Entry& entry : ListMatching(held, u"*_x.zip")) listed << entry.name;
  EXPECT_EQ(listed,
            QStringList({u"a_x.zip"_s, u"b_x.zip"_s, u"link_x.zip"_s, u"old_x.zip"_s, u"pipe_x.zip"_s}));
  EXPECT_EQ(RemoveMatching(held, u"*_x.zip",
                           [](const HeldFolder::Entry& entry) { return entry.name != u"b_x.zip"; }),
            QStringList({u"a_x.zip"_s}));
  for (const char16_t* stays : {u"b_x.zip", u"c_x.zi", u"link_x.zip", u"pipe_x.zip", u"old_x.zip/inner"}) {
    struct stat status {};
    EXPECT_EQ(lstat(Native(Held(QString::fromUtf16(stays))).constData(), &status), 0)
        << QString::fromUtf16(stays).toStdString();
  }
  EXPECT_EQ(ReadFile(JoinPath(roots, u"secret"_s)), "root's own");
  EXPECT_TRUE(CreatedNs(held, u"b_x.zip").has_value());
  EXPECT_FALSE(CreatedNs(held, u"a_x.zip").has_value());
}

TEST(Beneath, AnExclusiveLockOnAHeldFileKeepsOutEveryOtherDescriptor) {
  MakeFolders(Held());
  ReplaceFile(Held(u"2.xfn"_s), "Start at");
  const HeldFolder held = HeldFolder::Open(Held());
  HeldFile first = held.OpenFile(u"2.xfn");
  HeldFile second = held.OpenFile(u"2.xfn");
  EXPECT_TRUE(TryLockExclusive(first));
  EXPECT_FALSE(TryLockExclusive(second));
  first = HeldFile();
  EXPECT_TRUE(TryLockExclusive(second));
}

// A copy made locked is locked from before it has a name: whoever opens it at its name finds the
// lock taken until the copier closes the file it was handed.
TEST(Beneath, ALockedCopyIsLockedUntilItsFileIsClosed) {
  MakeFolders(Held());
  ReplaceFile(Held(u"1Cv8.CSt"_s), "the copy");
  const HeldFolder held = HeldFolder::Open(Held());
  bool locked_when_named = false;
  SetStepWatcher([&](std::string_view step, QStringView) {
    if (step != "sync") return;
    if (const auto named = held.Look(u".draft.tmp"); named && named->kind == HeldFolder::Entry::kFile)
      locked_when_named = !TryLockExclusive(held.OpenFile(u".draft.tmp"));
  });
  CopiedFile made = CopyFileBeneath(held, u"1Cv8.CSt", held, u".draft.tmp", {.locked = true});
  SetStepWatcher({});
  EXPECT_TRUE(locked_when_named);
  ASSERT_TRUE(made.file.IsOpen());
  EXPECT_FALSE(TryLockExclusive(held.OpenFile(u".draft.tmp")));
  made.file = HeldFile();
  EXPECT_TRUE(TryLockExclusive(held.OpenFile(u".draft.tmp")));
  EXPECT_FALSE(CopyFileBeneath(held, u"1Cv8.CSt", held, u".plain.tmp").file.IsOpen());
}

}  // namespace
}  // namespace tillon
