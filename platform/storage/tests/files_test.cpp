/*
 * Runs the path, folder and file calls of the storage library on real files, which the tests build
 * under TestPath. The path tests compare text only; the others act on files and then read back
 * content, mode, owner or folder listing. Where another account matters, root makes a file or link
 * and gives it away with chown or lchown, so those tests stop at once without root. A refused call
 * is checked twice: by the error it raises, and by the files it must have left as they were.
 */
#include "platform/storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <climits>
#include <functional>

#include "platform/core/scope_guard.h"
#include "platform/storage/beneath.h"
#include "platform/storage/folders.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// One bit is enough: 0640 counts as readable by others, 0600 does not.
bool OthersMayRead(const QString& path) {
  return QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther);
}

// Hidden entries are listed too, so a leftover draft whose name begins with a dot cannot go
// unnoticed.
QStringList Entries() {
  return QDir(TestPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Only the last dot of the last level starts an extension: "till.1.txt" splits into "till.1" and
// ".txt", while the dot in "v1.0" belongs to the folder. A path that ends in a separator has an
// empty stem.
TEST(Paths, SplitAtEitherSeparator) {
  const struct {
    QString path, folder, stem, extension;
  } cases[] = {{"a\\b/till.1.txt", "a/b", "till.1", ".txt"},
               {"/till", "/", "till", ""},
               {"v1.0\\till", "v1.0", "till", ""},
               {"logs/", "logs", "", ""},
               {"", "", "", ""}};
  for (const auto& row : cases) {
    EXPECT_EQ(FolderOf(row.path), row.folder);
    EXPECT_EQ(StemOf(row.path), row.stem);
    EXPECT_EQ(ExtensionOf(row.path), row.extension);
  }
  // The name has no extension to replace, so the new one is added after it.
  EXPECT_EQ(ChangeExtension(u"v1.0/till", u".log"), "v1.0/till.log");
  EXPECT_EQ(JoinPath(u"a\\", u"\\b\\c"), "a/b/c");
  EXPECT_EQ(JoinPath(u"/", u"b"), "/b");
  // Unlike JoinPath, which keeps "\b\c" beneath "a", ResolvePath takes a second path that begins
  // with a separator as absolute and drops the first.
  EXPECT_EQ(ResolvePath(u"a", u"\\b"), "/b");
}

TEST(Paths, PlainNameCannotLeaveItsFolder) {
  EXPECT_TRUE(IsPlainFileName(u"чек 1..txt"));
  // The string literal keeps its length, so the last name really holds a NUL, at which a C call
  // would cut it down to "a".
  for (const QString& name : {u""_s, u"."_s, u".."_s, u"../a"_s, u"a\\b"_s, u"c:a"_s, u"a\0b"_s}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(Folders, FollowTheEnvironmentAtEachCall) {
  const QString home = TestPath();
  EXPECT_EQ(StateFolder(), home);
  EXPECT_EQ(FolderOf(UserDataFolder()), home);
  EXPECT_TRUE(FolderExists(TempFolder()));

  const ScopeGuard restore([saved = qgetenv("XDG_STATE_HOME")] { qputenv("XDG_STATE_HOME", saved); });
  // Without TILLON_HOME the state folder comes from XDG_STATE_HOME. StateFolder has already
  // answered once above, so an answer remembered from that call would fail the check below.
  qunsetenv("TILLON_HOME");
  qputenv("XDG_STATE_HOME", "/state");
  EXPECT_EQ(StateFolder(), "/state/tillon");
}

// A module inside the installed tree is filed under "installed" by its path within that tree. Any
// other is filed under "elsewhere" by its whole absolute path, which brings its own leading slash.
// Both are normalized first, so "lib/../bin\" ends as "installed/bin".
TEST(Folders, AModuleWritesInTheStateFolderAndATreeThatMovesKeepsItsData) {
  const QString modules = TestPath("modules");
  EXPECT_EQ(ModuleDataFolder(BuildPath("lib")), modules + "/installed/lib");
  EXPECT_EQ(ModuleDataFolder(BuildPath("lib") + "/../bin\\"), modules + "/installed/bin");
  EXPECT_EQ(ModuleDataFolder(BuildPath("")), modules + "/installed");
  const QString elsewhere = TestPath("pay/Procomo");
  EXPECT_EQ(ModuleDataFolder(elsewhere + "/"), modules + "/elsewhere" + elsewhere);
  EXPECT_EQ(ModuleDataPath(QString(elsewhere).replace(u'/', u'\\'), u"a\\b.ini"),
            modules + "/elsewhere" + elsewhere + "/a/b.ini");
  // Asking for the path of a/b.ini already makes its parent folder among the module data, but
  // nothing at the module's own place.
  EXPECT_TRUE(FolderExists(modules + "/elsewhere" + elsewhere + "/a"));
  EXPECT_FALSE(FolderExists(elsewhere));
}

TEST(Folders, WhatAnOlderTillLeftBesideTheModuleIsTakenOverOnce) {
  const QString module = TestPath("tree/lib");
  WriteFile(module + "/CashControl.cfg", "cash");
  QFile::setPermissions(module + "/CashControl.cfg", QFile::ReadOwner | QFile::WriteOwner);
  WriteFile(module + "/Languages/DevMessages.rus", "Бумага");
  WriteFile(module + "/Documents/DB/FS1.db", "db");
  WriteFile(module + "/Documents/DB/old/FS0.db", "db0");
  // Takes a snapshot of the tree as sorted "path=content" lines. The iterator promises no order,
  // so without the sort two snapshots of the same tree could differ.
  const auto tree = [&] {
    QStringList files;
    for (QDirIterator it(TestPath("tree"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString path = it.next();
      files << path + u"=" + QString::fromUtf8(ReadFile(path));
    }
    files.sort();
    return files;
  };
  const QStringList before = tree();

  // The old file is copied during this call, before the path is returned, so the caller can read
  // it straight away.
  const QString cash = ModuleDataPath(module, u"CashControl.cfg");
  EXPECT_EQ(ReadFile(cash), "cash");
  EXPECT_FALSE(OthersMayRead(cash));  // a secret stays one
  EXPECT_EQ(ReadFile(ModuleDataPath(module, u"Languages/DevMessages.rus")), "Бумага");
  // A folder is taken over whole, with its subfolders, when it is asked for by its own name.
  const QString db = ModuleDataPath(module, u"Documents/DB");
  EXPECT_EQ(ReadFile(db + "/FS1.db"), "db");
  EXPECT_EQ(ReadFile(db + "/old/FS0.db"), "db0");
  EXPECT_FALSE(FolderExists(db + ".copying"));
  // Nothing missing beside the module is made up, and the module's folder is never written.
  EXPECT_FALSE(FileExists(ModuleDataPath(module, u"Timeouts.cfg")));
  EXPECT_EQ(tree(), before);

  // What the module writes or removes later stays so: the old copy does not come back.
  ReplaceFile(cash, "new");
  // The old DevMessages.rus still stands beside the module, so a file missing from the data folder
  // is not by itself a reason to copy it again.
  RemoveFile(ModuleDataPath(module, u"Languages/DevMessages.rus"));
  EXPECT_EQ(ReadFile(ModuleDataPath(module, u"CashControl.cfg")), "new");
  EXPECT_FALSE(FileExists(ModuleDataPath(module, u"Languages/DevMessages.rus")));
}

TEST(Files, ReplaceKeepsLinkAndPrivacyAndLeavesNoDraft) {
  ReplaceFile(TestPath("ключ"), "old", FileAccess::kOwnerOnly);
  ASSERT_TRUE(QFile::link(TestPath("ключ"), TestPath("link")));
  // The link is followed: its target gets the new content and stays owner-only although no access
  // is given here. A draft simply renamed over the link would leave "old" in the target.
  ReplaceFile(TestPath("link"), "new");
  // A name already taken is answered with false, not with a throw, and the file there keeps its
  // content.
  EXPECT_FALSE(CreateNewFile(TestPath("ключ"), "other"));
  EXPECT_TRUE(CreateNewFile(TestPath("fresh"), "other"));

  EXPECT_EQ(ReadFile(TestPath("ключ")), "new");
  EXPECT_EQ(ReadFile(TestPath("fresh")), "other");
  EXPECT_FALSE(OthersMayRead(TestPath("ключ")));
  EXPECT_THAT(Entries(), testing::UnorderedElementsAre(u"ключ"_s, u"link"_s, u"fresh"_s));
}

// In a folder that every account may write, as a shared TEMP, a link that another account planted
// is never written through, however it is reached; this account's own still is.
TEST(Files, AReplaceNeverWritesThroughALinkThatAnotherAccountPlanted) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  const QString shared = TestPath("temp");
  MakeFolders(shared);
  ASSERT_EQ(chmod(shared.toUtf8().constData(), 01777), 0);
  const QString victim = TestPath("shadow");
  ReplaceFile(victim, "root's", FileAccess::kOwnerOnly);
  // lchown changes the owner of the link itself, where chown would follow it and give away the
  // target.
  const auto plant = [&](const QString& name, const QString& to, uid_t owner) {
    ASSERT_TRUE(QFile::link(to, JoinPath(shared, name)));
    ASSERT_EQ(lchown(JoinPath(shared, name).toUtf8().constData(), owner, owner), 0);
  };
  plant("DisplAndroid.tmp", victim, 4242);
  // This link is root's own but leads to a planted one, so checking the owner of the first link
  // alone would let the write through.
  plant("chain", JoinPath(shared, u"DisplAndroid.tmp"), 0);
  // The target does not exist: a call that followed this link and created the file would leave
  // "missing" behind, which is checked after the loop.
  plant("nowhere", TestPath("missing"), 4242);
  for (const char* name : {"DisplAndroid.tmp", "chain", "nowhere"}) {
    const QString path = JoinPath(shared, QString::fromUtf8(name));
    EXPECT_THAT(RaisedText([&] { ReplaceFile(path, "Цена"); }), HasText(u"Ошибка записи файла"_s)) << name;
    // Nor is a line appended through it.
    EXPECT_THAT(RaisedText([&] { AppendToJournal(path, "Цена\n"); }), HasText(u"Ошибка"_s)) << name;
    EXPECT_THAT(RaisedText([&] { AppendToFile(path, "Цена\n"); }), HasText(u"Ошибка"_s)) << name;
    EXPECT_THAT(RaisedText([&] { TruncateFile(path); }), HasText(u"Ошибка"_s)) << name;
    // Nor read, nor made a lock of.
    EXPECT_THAT(RaisedText([&] { close(OpenFollowingOwnLinks(path, O_RDONLY)); }), HasText(u"Ошибка"_s))
        << name;
    EXPECT_THAT(RaisedText([&] { FileLock lock(path); }), HasText(u"Ошибка"_s)) << name;
  }
  EXPECT_EQ(ReadFile(victim), "root's");
  EXPECT_FALSE(FileExists(TestPath("missing")));

  plant("own", victim, geteuid());
  ReplaceFile(JoinPath(shared, u"own"), "mine\n");
  AppendToJournal(JoinPath(shared, u"own"), "more\n");
  // The append landed after the replaced content, so both calls reached the target through the
  // link.
  EXPECT_EQ(ReadFile(victim), "mine\nmore\n");
  const int own = OpenFollowingOwnLinks(JoinPath(shared, u"own"), O_RDONLY);
  EXPECT_GE(own, 0);
  close(own);
  EXPECT_TRUE(QFileInfo(JoinPath(shared, u"own")).isSymLink());
}

// A file that replaces another account's takes none of its permissions: planted open to every
// account, it would have the new file written by anyone. A file of this account's own lends its
// permissions as ever, and so does the old file to a copy that its owner gets back.
TEST(Files, AReplacedFileTakesThePermissionsOnlyOfAFileOfItsOwn) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a file of another account";
  // lstat reads the entry itself and not what a link leads to; the mask drops the file type and
  // keeps the permission bits.
  const auto mode = [](const QString& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.toUtf8().constData(), &status), 0);
    return status.st_mode & 07777;
  };
  const QString shared = TestPath("temp");
  MakeFolders(shared);
  ASSERT_EQ(chmod(shared.toUtf8().constData(), 01777), 0);
  const QString planted = JoinPath(shared, u"DisplAndroid.tmp");
  const QString own = JoinPath(shared, u"own.tmp");
  for (const FileAccess access : {FileAccess::kShared, FileAccess::kProgram}) {
    // The first round left this account's own file at the name, so each round has to give the file
    // away anew before replacing it.
    ReplaceFile(planted, "nobody's");
    ASSERT_EQ(chown(planted.toUtf8().constData(), 65534, 65534), 0);
    ASSERT_EQ(chmod(planted.toUtf8().constData(), 0666), 0);
    ReplaceFile(planted, "Цена", access);
    EXPECT_EQ(ReadFile(planted), "Цена");
    EXPECT_EQ(OwnershipOf(planted).account, geteuid());
    // 0022 are the write bits of group and others. The planted file had both set with 0666, and
    // neither may pass to the new file.
    EXPECT_EQ(mode(planted) & 0022, 0u) << std::oct << mode(planted);

    ReplaceFile(own, "mine");
    ASSERT_EQ(chmod(own.toUtf8().constData(), 0664), 0);
    ReplaceFile(own, "mine again", access);
    // A shared file keeps 0664 as it was, while a program also gets the execute bits: 0664 with
    // 0111 makes 0775.
    EXPECT_EQ(mode(own), access == FileAccess::kShared ? 0664u : 0775u);
  }

  const QString base = JoinPath(shared, u"1Cv8.1CD");
  ReplaceFile(base, "the cashier's base");
  ASSERT_EQ(chown(base.toUtf8().constData(), 65534, 65534), 0);
  ASSERT_EQ(chmod(base.toUtf8().constData(), 0660), 0);
  ReplaceFile(own, "the copy", FileAccess::kOwnerOnly);
  // The copy is root's and owner-only, yet the base must keep its former owner and mode 0660, or
  // the cashier could no longer open it.
  ReplaceFileWithCopy(own, base);
  EXPECT_EQ(ReadFile(base), "the copy");
  EXPECT_EQ(OwnershipOf(base), (Ownership{.account = 65534, .group = 65534}));
  EXPECT_EQ(mode(base), 0660u);
}

TEST(Files, AppendTruncateRenameRemove) {
  MakeFolders(TestPath("a\\b\\"));
  const QString path = TestPath("a\\b\\log");
  AppendFile log(path);
  log.Write("one ");
  // The file is opened a second time while log still holds it. The expected text comes out only if
  // each write goes to the current end of the file, not to where its own handle last stopped.
  AppendToFile(path, "two ", Durability::kSynced);
  log.Write("three");
  EXPECT_EQ(ReadFile(TestPath("a/b/log")), "one two three");

  TruncateFile(path, 3);
  RenameFile(path, TestPath("moved"));
  EXPECT_EQ(FileSize(TestPath("moved")), 3);
  // The file was renamed away, so there is nothing at the path to remove; that is false and not an
  // error.
  EXPECT_FALSE(RemoveFile(path));
  EXPECT_TRUE(RemoveFile(TestPath("moved")));
}

// The journal held open shares its file with the appenders that open it for a line, cuts off what
// a killed one left torn, and follows its path when another program moves the file away.
TEST(Files, AJournalHeldOpenKeepsToItsPath) {
  const QString path = TestPath(u"journal.txt"_s);
  JournalFile journal(path);
  journal.Append("1\n", Durability::kCached);
  AppendToJournal(path, "2\n", Durability::kCached);
  // The text has no line feed, so the next Append takes it for a torn line and cuts the file back
  // to "1\n2\n" before it writes.
  AppendToFile(path, "torn");
  journal.Append("3\n", Durability::kCached);
  EXPECT_EQ(ReadFile(path), "1\n2\n3\n");

  RenameFile(path, TestPath(u"yesterday.txt"_s));
  // The path names no file now, so a new one is started there and yesterday.txt gets nothing more.
  // The line "4" then goes with the file removed next, and "5" with the one replaced after it.
  journal.Append("4\n", Durability::kSynced);
  RemoveFile(path);
  journal.Append("5\n", Durability::kCached);
  ReplaceFile(path, "6\n");
  journal.Append("7\n", Durability::kCached);
  EXPECT_EQ(ReadFile(TestPath(u"yesterday.txt"_s)), "1\n2\n3\n");
  EXPECT_EQ(ReadFile(path), "6\n7\n");

  // A line without its end would look torn to the next writer and be cut off, so it is refused at
  // the start.
  EXPECT_THROW(journal.Append("no end", Durability::kCached), Error);
  // With records of 4 bytes the length decides what is torn: "ij" makes the file 10 bytes long, it
  // is cut back to 8, and "klmn" brings it to 12. "abc" is no whole record and is refused.
  JournalFile records(TestPath(u"records.bin"_s), 4);
  records.Append("abcdefgh");
  AppendToFile(TestPath(u"records.bin"_s), "ij");
  records.Append("klmn");
  EXPECT_EQ(ReadFile(TestPath(u"records.bin"_s)), "abcdefghklmn");
  EXPECT_THROW(records.Append("abc"), Error);
  // Records with an end byte of their own: a line feed is no end, and a torn record is cut off.
  const QString list = TestPath(u"list.txt"_s);
  AppendToJournal(list, "a;1\x01", Durability::kCached, 0, '\x01');
  AppendToFile(list, "b;2\n");
  AppendToJournal(list, "c;3\x01", Durability::kCached, 0, '\x01');
  // The literal is split because a hex escape takes in all hex digits that follow: "\x01c" would
  // be read as one character.
  EXPECT_EQ(ReadFile(list), QByteArray("a;1\x01"
                                       "c;3\x01"));
  EXPECT_THROW(AppendToJournal(list, "d;4\n", Durability::kCached, 0, '\x01'), Error);
}

TEST(Files, OnlyAbsenceIsQuiet) {
  ReplaceFile(TestPath("file"), "kept");
  EXPECT_FALSE(TryReadFile(TestPath("missing")));
  // The path exists but is a folder, so this is a failure to read and not an absence.
  EXPECT_THROW(TryReadFile(TestPath()), SystemError);
  EXPECT_THAT(RaisedText([] { ReadFile(TestPath("missing")); }), HasText(u"missing\": Нет такого файла"));
  EXPECT_THROW(ReplaceFile(TestPath("missing/file"), ""), SystemError);
  // The name holds a NUL. Were it cut there, the call would empty "file", whose content is checked
  // at the end of the test.
  EXPECT_THROW(ReplaceFile(TestPath(u"file\0.txt"_s), ""), SystemError);
  EXPECT_THROW(MakeFolders(TestPath("file/folder")), SystemError);
  // /dev/full can be opened but fails each write for lack of space, so the error of the write
  // itself has to be raised.
  EXPECT_THROW(AppendToFile(u"/dev/full", "x"), SystemError);
  EXPECT_EQ(ReadFile(TestPath("file")), "kept");
}

// An empty path names no file: each call of the door finds it missing, and none takes the current
// folder for it, nor makes, reads or removes anything there.
TEST(Files, AnEmptyPathNamesNoFile) {
  const QString here = TestPath(u"here"_s);
  MakeFolders(here);
  ReplaceFile(JoinPath(here, u"kept"_s), "kept");
  char before[PATH_MAX];
  ASSERT_TRUE(getcwd(before, sizeof before));
  // With this as the current folder, a call that took the empty path for "." or made "moved" or
  // "copy" would change the listing compared at the end.
  ASSERT_EQ(chdir(here.toUtf8().constData()), 0);
  const auto back = ScopeGuard([&] { EXPECT_EQ(chdir(before), 0); });

  const struct {
    const char* name;
    std::function<void()> call;
  } raising[] = {
      {"ReadFile", [] { ReadFile(u""); }},
      {"FileSize", [] { FileSize(u""); }},
      {"ReplaceFile", [] { ReplaceFile(u"", "x"); }},
      {"ReplaceFileKeptOpen", [] { ReplaceFileKeptOpen(u"", "x"); }},
      {"CreateNewFile", [] { (void)CreateNewFile(u"", "x"); }},
      {"AppendToFile", [] { AppendToFile(u"", "x\n"); }},
      {"AppendToJournal", [] { AppendToJournal(u"", "x\n"); }},
      {"AppendFile", [] { AppendFile(u"").Write("x"); }},
      {"TruncateFile", [] { TruncateFile(u""); }},
      {"SyncFile", [] { SyncFile(u""); }},
      {"RenameFile", [] { RenameFile(u"", u"moved"); }},
      {"RenameFile to", [] { RenameFile(u"kept", u""); }},
      {"ReplaceFileWithCopy", [] { ReplaceFileWithCopy(u"", u"copy"); }},
      {"OpenFollowingOwnLinks", [] { close(OpenFollowingOwnLinks(u"", O_RDONLY)); }},
      {"FileLock", [] { FileLock(u"").Lock(); }},
      {"UnsharedFile", [] { UnsharedFile(u"", UnsharedFile::Use::kRead); }},
      {"HoldFolderOfFile",
       [] {
         QString name;
         HoldFolderOfFile(u"", name);
       }},
      {"CopyFolderPrivately", [] { CopyFolderPrivately(u"", u"copy"); }},
  };
  // Each call has to fail with ENOENT, as for a missing file. An exception of another type is not
  // caught here and fails the test.
  for (const auto& row : raising) {
    SCOPED_TRACE(row.name);
    try {
      row.call();
      ADD_FAILURE() << "not refused";
    } catch (const SystemError& error) {
      EXPECT_EQ(error.Code(), ENOENT) << error.Message().toStdString();
    }
  }
  // These calls treat absence as an ordinary answer, so an empty path gives them nothing, false or
  // no throw.
  EXPECT_EQ(TryReadFile(u""), std::nullopt);
  EXPECT_EQ(TryReadOwnFile(u""), std::nullopt);
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(FolderExists(u""));
  EXPECT_EQ(VersionOfFile(u""), std::nullopt);
  EXPECT_FALSE(RemoveFile(u""));
  EXPECT_FALSE(RemoveUnsharedFile(u""));
  EXPECT_FALSE(MoveUnsharedFile(u"", u"moved"));
  EXPECT_NO_THROW(CheckUnsharedFile(u""));
  EXPECT_TRUE(IniFile(u"").SectionNames().isEmpty());  // a settings file not found reads as empty
  EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{u"kept"_s});
  EXPECT_EQ(ReadFile(JoinPath(here, u"kept"_s)), "kept");
}

// A folder that the door held for one call is used again only while its path still leads to it:
// a folder moved away, made again or replaced by a link is never written in for its old path.
TEST(Files, AFolderUsedAgainIsTheOneItsPathNamesNow) {
  ASSERT_TRUE(RunsAsRoot());
  const QString folder = TestPath(u"again"_s), aside = TestPath(u"again.aside"_s);
  const QString roots = TestPath(u"roots"_s);
  MakeFolders(folder);
  MakeFolders(roots);
  ReplaceFile(JoinPath(folder, u"a"_s), "1");
  // This first look gives the library a folder to hold on to; the steps below then change what the
  // path leads to.
  ASSERT_TRUE(FileExists(JoinPath(folder, u"a"_s)));

  ASSERT_TRUE(QDir().rename(folder, aside));
  EXPECT_FALSE(FileExists(JoinPath(folder, u"a"_s)));
  // A folder still held from before would take this file into the one moved aside; the path itself
  // names nothing now.
  EXPECT_THROW(ReplaceFile(JoinPath(folder, u"b"_s), "2"), SystemError);
  MakeFolders(folder);
  ReplaceFile(JoinPath(folder, u"b"_s), "2");
  AppendToFile(JoinPath(folder, u"c"_s), "3");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{u"b"_s, u"c"_s}));
  EXPECT_EQ(QDir(aside).entryList(QDir::Files), QStringList{u"a"_s});

  ASSERT_TRUE(QDir(folder).removeRecursively());
  ASSERT_TRUE(QFile::link(roots, folder));
  // The link is given to another account, since a link of this account's own may be followed.
  ASSERT_EQ(lchown(folder.toUtf8().constData(), 65534, 65534), 0);
  EXPECT_THROW(ReplaceFile(JoinPath(folder, u"d"_s), "4"), SystemError);
  EXPECT_FALSE(FolderExists(folder)) << "another account's link to root's folder";
  EXPECT_TRUE(QDir(roots).isEmpty());
}

// A bound refuses a huge sparse file once the byte past it is read, and takes a file that fits it.
TEST(Files, ABoundedReadTakesNoMoreThanItsBound) {
  ReplaceFile(TestPath("small"), "1234");
  // The bound is inclusive: 4 bytes fit a bound of 4 and are refused by a bound of 3.
  EXPECT_EQ(ReadFile(TestPath("small"), 4), "1234");
  EXPECT_EQ(TryReadFile(TestPath("small"), 4), "1234");
  EXPECT_THAT(RaisedText([] { ReadFile(TestPath("small"), 3); }), HasText(u"Файл слишком велик"));
  TruncateFile(TestPath("small"), 0);
  // The file becomes 50 GiB long but takes almost no disk space, being one hole. A read without a
  // working bound would try to bring all of it into memory.
  ASSERT_EQ(truncate(TestPath("small").toUtf8().constData(), int64_t{50} << 30), 0);
  EXPECT_THAT(RaisedText([] { TryReadFile(TestPath("small"), 64); }), HasText(u"Файл слишком велик"));
  const HeldFolder folder = HeldFolder::Open(TestPath());
  EXPECT_THAT(RaisedText([&] { folder.OpenFile(u"small").ReadAll(1 << 20); }),
              HasText(u"Файл слишком велик"));
  EXPECT_FALSE(TryReadFile(TestPath("missing"), 4));
}

}  // namespace
}  // namespace tillon
