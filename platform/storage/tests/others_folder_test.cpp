// The platform's file calls, run as root over a folder of another account's that a module's setting
// names: the folder replaced by a link to root's folder, and a pipe at the file's name. Each call
// is refused, or works on nothing of root's, and none waits on the pipe.
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

struct Call {
  const char* name;
  std::function<void(const QString& file)> run;  // given a file's path in the folder
};

const std::vector<Call>& Calls() {
  static const std::vector<Call> calls = {
      {"ReplaceFile", [](const QString& file) { ReplaceFile(file, "module's"); }},
      {"CreateNewFile", [](const QString& file) { (void)CreateNewFile(file, "module's"); }},
      {"AppendToFile", [](const QString& file) { AppendToFile(file, "line\n", Durability::kSynced); }},
      {"AppendToJournal", [](const QString& file) { AppendToJournal(file, "line\n"); }},
      {"JournalFile", [](const QString& file) { JournalFile(file).Append("line\n"); }},
      {"AppendFile", [](const QString& file) { AppendFile(file).Write("line\n"); }},
      {"TryReadFile", [](const QString& file) { (void)TryReadFile(file); }},
      {"TryReadOwnFile", [](const QString& file) { (void)TryReadOwnFile(file); }},
      {"TruncateFile", [](const QString& file) { TruncateFile(file); }},
      {"RemoveFile", [](const QString& file) { RemoveFile(file); }},
      {"RenameFile", [](const QString& file) { RenameFile(file, file + u".1"); }},
      {"MakeFolders", [](const QString& file) { MakeFolders(file + u"/inner/more"); }},
      {"FileLock", [](const QString& file) { FileLock(file).Lock(); }},
      {"GiveTo", [](const QString& file) { GiveTo(file, {.account = 65534, .group = 65534}); }},
      {"CopyFileTellingOwner",
       [](const QString& file) {
         ReplaceFile(TestPath(u"own.txt"_s), "own");
         (void)CopyFileTellingOwner(TestPath(u"own.txt"_s), file);
       }},
      {"UnsharedFile", [](const QString& file) { UnsharedFile(file, UnsharedFile::Use::kWrite).Write("x"); }},
      {"UnsharedFile read",
       [](const QString& file) { (void)UnsharedFile(file, UnsharedFile::Use::kRead).Read(9); }},
      {"RemoveUnsharedFile", [](const QString& file) { (void)RemoveUnsharedFile(file); }},
      {"MoveUnsharedFile", [](const QString& file) { (void)MoveUnsharedFile(file, file + u".1"); }},
      {"CheckUnsharedFile", [](const QString& file) { CheckUnsharedFile(file); }},
      {"Database",
       [](const QString& file) {
         Database database(file);
         database.ExecuteScript(u"CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES(1);");
       }},
  };
  return calls;
}

TEST(OthersFolder, NoCallReachesRootsFolderThroughALinkInPlaceOfTheFolder) {
  ASSERT_TRUE(RunsAsRoot());
  for (const Call& call : Calls()) {
    for (const char16_t* name : {u"secret", u"inner/secret", u"new.txt"}) {
      SCOPED_TRACE(std::string(call.name) + " " + QString::fromUtf16(name).toStdString());
      OthersFolder folder(TestPath(u"mod"_s));
      folder.ReplaceByLink();
      const QStringList before =
          QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
      try {
        call.run(folder.PathOf(name));
      } catch (const std::exception&) {
        // Refused: what matters is that root's folder is as it was.
      }
      EXPECT_EQ(folder.Damage(), "");
      EXPECT_EQ(QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
  }
}

// The folder that a first call held, and that the next would use again, has been replaced by a link
// meanwhile: the next call is refused as the first would have been.
TEST(OthersFolder, AFolderHeldForAnEarlierCallIsNotUsedOnceALinkStandsAtItsName) {
  ASSERT_TRUE(RunsAsRoot());
  for (const Call& call : Calls()) {
    for (const char16_t* name : {u"secret", u"new.txt"}) {
      SCOPED_TRACE(std::string(call.name) + " " + QString::fromUtf16(name).toStdString());
      OthersFolder folder(TestPath(u"mod"_s));
      try {
        call.run(folder.PathOf(u"first.txt"));
      } catch (const std::exception&) {
        // A file missing, or another account's not read as one's own: its folder was held all the same.
      }
      folder.ReplaceByLink();
      const QStringList before =
          QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
      try {
        call.run(folder.PathOf(name));
      } catch (const std::exception&) {
      }
      EXPECT_EQ(folder.Damage(), "");
      EXPECT_EQ(QDir(folder.RootsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
  }
}

TEST(OthersFolder, NoCallWaitsOnAPipeAtTheFilesName) {
  ASSERT_TRUE(RunsAsRoot());
  for (const Call& call : Calls()) {
    SCOPED_TRACE(call.name);
    OthersFolder folder(TestPath(u"mod"_s));
    folder.PutPipe(u"log");
    bool refused = false;
    EXPECT_TRUE(FinishesWithin(
        5,
        [&] {
          try {
            call.run(folder.PathOf(u"log"));
          } catch (const std::exception&) {
            refused = true;
          }
        },
        [&] { folder.Unjam(); }));
    const std::string_view name = call.name;
    // A removal or a rename of the pipe's entry itself is harmless, a look finds no file to keep
    // from others, and CreateNewFile finds the name taken; everything else is refused.
    if (name != "RemoveFile" && name != "RenameFile" && name != "CreateNewFile" &&
        name != "RemoveUnsharedFile" && name != "MoveUnsharedFile" && name != "CheckUnsharedFile") {
      EXPECT_TRUE(refused);
    }
  }
}

// A copy that keeps its original's owner reads its original only through a link that the door
// follows: another account's link to root's file, or a folder replaced by a link to root's, has
// nothing of root's copied.
TEST(OthersFolder, ACopyTellingItsOwnerNeverReadsRootsFileThroughAnotherAccountsLink) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"mod"_s));
  const QString roots_file = JoinPath(folder.RootsFolder(), u"secret"_s);
  ASSERT_TRUE(QFile::link(roots_file, folder.PathOf(u"link")));
  ASSERT_EQ(lchown(folder.PathOf(u"link").toUtf8().constData(), 65534, 65534), 0);
  const QString copy = TestPath(u"copy"_s);
  EXPECT_THROW(CopyFileTellingOwner(folder.PathOf(u"link"), copy), SystemError);
  folder.ReplaceByLink();
  EXPECT_THROW(CopyFileTellingOwner(folder.PathOf(u"secret"), copy), SystemError);
  EXPECT_EQ(FolderOthersCanChange(folder.Path()), folder.Path()) << "its link may be swapped";
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_EQ(folder.Damage(), "");
}

// What a till of one account does stays as it was: its own link at a file's name, in its own
// folder, is followed; another account's is not.
TEST(OthersFolder, OnlyALinkOfOurOwnInAFolderNoOtherAccountMayChangeIsFollowed) {
  ASSERT_TRUE(RunsAsRoot());
  const QString own = TestPath(u"own"_s);
  MakeFolders(own);
  ReplaceFile(JoinPath(own, u"target.log"_s), "first\n");
  ASSERT_TRUE(QFile::link(JoinPath(own, u"target.log"_s), JoinPath(own, u"link.log"_s)));
  AppendToFile(JoinPath(own, u"link.log"_s), "second\n");
  EXPECT_EQ(ReadFile(JoinPath(own, u"target.log"_s)), "first\nsecond\n");

  OthersFolder folder(TestPath(u"mod"_s));
  ASSERT_TRUE(QFile::link(JoinPath(own, u"target.log"_s), folder.PathOf(u"link.log")));
  EXPECT_THROW(AppendToFile(folder.PathOf(u"link.log"), "third\n"), SystemError)
      << "a link of root's in a folder that another account may change could have been moved there";
  EXPECT_EQ(ReadFile(JoinPath(own, u"target.log"_s)), "first\nsecond\n");
}

}  // namespace
}  // namespace tillon
