// What root makes in another account's folder through each of the platform's making calls: the
// folder's owner's, and no more open than what it replaces or, when new, than what it holds. Root in
// its own folder makes its files as before.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/opened_file.h"
#include "platform/storage/paths.h"
#include "platform/storage/rotating_log.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Serves as both the user id and the group id of the other account; chown takes the bare number.
constexpr uint32_t kOther = 65534;

struct Made {
  uint32_t account = 0, group = 0, mode = 0;
};

// Uses lstat, so a link is reported as itself and not as its target. If the look fails, the
// failure is recorded but zeros are still returned, and account 0 would pass for root's in a later
// comparison.
Made Status(const QString& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.toUtf8().constData(), &status), 0) << path.toStdString();
  // The mask drops the file type, so a folder's 040755 becomes 0755 and a plain file's 0100644
  // becomes 0644.
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// One making call with its starting state and expected result. The mode expected holds for the
// other account's folder; the test over root's own folder checks only the account.
struct Case {
  const char* name;
  uint32_t existing;  // the mode of the other account's file at the name beforehand; 0 for none
  std::function<void(const QString& folder, const QString& name)> make;
  uint32_t mode;  // what is made is the other account's, with this mode
};

// The list is built once and outlives this call, so its lambdas must capture held by value; a
// reference would dangle once the function returns.
const std::vector<Case>& Cases() {
  const auto held = [](const QString& folder) { return HeldFolder::Open(folder); };
  static const std::vector<Case> cases = {
      {"CreateFile", 0, [=](auto& f, auto& n) { held(f).CreateFile(n).Write("x"); }, 0644},
      {"CreateFile of secrets", 0, [=](auto& f, auto& n) { held(f).CreateFile(n, 0600).Write("x"); }, 0600},
      {"OpenForAppend made", 0, [=](auto& f, auto& n) { held(f).OpenForAppend(n).Write("x"); }, 0644},
      {"OpenForAppend over a file", 0600, [=](auto& f, auto& n) { held(f).OpenForAppend(n).Write("x"); },
       0600},
      {"MakeFolder", 0, [=](auto& f, auto& n) { held(f).MakeFolder(n); }, 0755},
      {"MakeFolders", 0, [=](auto& f, auto& n) { held(f).MakeFolders(n + u"/inner"); }, 0755},
      {"CopyFileBeneath", 0,
       [=](auto& f, auto& n) {
         // The source is closed to others, and the copy must come out 0600 too, not the 0644
         // expected of a plain CreateFile. Its name differs from the case's, so source and copy
         // can share root's folder in the second test.
         ReplaceFile(TestPath(u"roots/secret"_s), "root's", FileAccess::kOwnerOnly);
         CopyFileBeneath(held(TestPath(u"roots"_s)), u"secret", held(f), n);
       },
       0600},
      {"ReplaceFileBeneath over a closed file", 0600,
       [=](auto& f, auto& n) { ReplaceFileBeneath(held(f), n, "new"); }, 0600},
      {"ReplaceFileBeneath over a group's file", 0640,
       [=](auto& f, auto& n) { ReplaceFileBeneath(held(f), n, "new"); }, 0640},
      {"ReplaceFile", 0, [](auto& f, auto& n) { ReplaceFile(JoinPath(f, n), "new"); }, 0644},
      {"ReplaceFile over a closed file", 0600, [](auto& f, auto& n) { ReplaceFile(JoinPath(f, n), "new"); },
       0600},
      {"ReplaceFile of secrets over an open file", 0644,
       [](auto& f, auto& n) { ReplaceFile(JoinPath(f, n), "new", FileAccess::kOwnerOnly); }, 0600},
      {"CreateNewFile", 0, [](auto& f, auto& n) { (void)CreateNewFile(JoinPath(f, n), "new"); }, 0644},
      {"ReplaceFileWithCopy over a closed file", 0600,
       [](auto& f, auto& n) {
         // The source is made with the default access while the file replaced is 0600. A result of
         // 0600 shows that the replaced file's mode decides, not the source's.
         ReplaceFile(TestPath(u"open.txt"_s), "open");
         ReplaceFileWithCopy(TestPath(u"open.txt"_s), JoinPath(f, n));
       },
       0600},
      {"AppendToFile", 0, [](auto& f, auto& n) { AppendToFile(JoinPath(f, n), "line\n"); }, 0644},
      {"AppendToJournal", 0, [](auto& f, auto& n) { AppendToJournal(JoinPath(f, n), "line\n"); }, 0644},
      {"JournalFile", 0, [](auto& f, auto& n) { JournalFile(JoinPath(f, n)).Append("line\n"); }, 0644},
      {"AppendFile", 0, [](auto& f, auto& n) { AppendFile(JoinPath(f, n)).Write("line\n"); }, 0644},
      {"RotatingLogFile", 0, [](auto& f, auto& n) { RotatingLogFile(JoinPath(f, n), 1 << 20, 2).Write("x"); },
       0644},
      {"MakeFolders by path", 0, [](auto& f, auto& n) { MakeFolders(JoinPath(f, n + u"/inner")); }, 0755},
      {"UnsharedFile", 0,
       [](auto& f, auto& n) { UnsharedFile(JoinPath(f, n), UnsharedFile::Use::kWrite).Write("x"); }, 0644},
      {"OpenFile", 0,
       [](auto& f, auto& n) {
         // A failed assertion leaves only this lambda, and the test goes on to look at the path.
         // The file is closed, and its byte flushed, when the lambda ends.
         QFile file;
         ASSERT_TRUE(OpenFile(file, JoinPath(f, n), QIODevice::WriteOnly));
         file.write("x");
       },
       0644},
  };
  return cases;
}

class MadeForOwner : public ::testing::Test {
 protected:
  // The modes expected rest on this mask: 0666 without 022 is 0644, and 0777 without 022 is 0755.
  // It is set before any folder is made, and as it belongs to the whole process, the destructor
  // puts the earlier one back.
  MadeForOwner() : mask_(umask(022)) {
    MakeFolders(TestPath(u"roots"_s));
    MakeFolders(Others());
    // Only this folder changes hands; the one beside it stays the process's own, to serve as
    // root's.
    EXPECT_EQ(chown(Others().toUtf8().constData(), kOther, kOther), 0);
  }
  ~MadeForOwner() override { umask(mask_); }
  static QString Others() { return TestPath(u"others"_s); }

  mode_t mask_;
};

TEST_F(MadeForOwner, WhatRootMakesInAnotherAccountsFolderIsThatAccountsAndNoMoreOpen) {
  ASSERT_TRUE(RunsAsRoot());
  for (const Case& made : Cases()) {
    SCOPED_TRACE(made.name);
    // Case names differ from one another, so each case gets an entry of its own and meets nothing
    // left by an earlier one.
    const QString name = QString::fromUtf8(made.name).replace(u' ', u'_');
    const QString path = JoinPath(Others(), name);
    if (made.existing != 0) {
      // Account and mode are then set outright, so the starting state does not depend on what
      // ReplaceFile, itself among the calls tested, gives the file.
      ReplaceFile(path, "the account's own");
      ASSERT_EQ(chown(path.toUtf8().constData(), kOther, kOther), 0);
      ASSERT_EQ(chmod(path.toUtf8().constData(), made.existing), 0);
    }
    made.make(Others(), name);
    const Made status = Status(path);
    EXPECT_EQ(status.account, kOther);
    EXPECT_EQ(status.group, kOther);
    // A failed comparison prints decimal numbers, 384 for 0600, so the octal form is added.
    EXPECT_EQ(status.mode, made.mode) << std::oct << status.mode;
    // Only the two MakeFolders cases make a second level; it must change hands as well as the
    // first.
    if (QFileInfo(path + u"/inner").exists()) {
      EXPECT_EQ(Status(path + u"/inner").account, kOther);
    }
  }
}

// A folder that root keeps for its own work stays root's; what root makes in its own folder, and
// what a folder's owner makes there, stays as it is made.
TEST_F(MadeForOwner, RootsOwnWorkAndRootsOwnFolderKeepWhatTheyMake) {
  ASSERT_TRUE(RunsAsRoot());
  const HeldFolder others = HeldFolder::Open(Others());
  EXPECT_TRUE(MakesForAnother(others));
  // The new folder lies inside the other account's but is root's with 0700, so what is made
  // through it counts as root's own work.
  const HeldFolder work = others.MakeOwnFolder(u"work");
  EXPECT_FALSE(MakesForAnother(work));
  work.CreateFile(u"staged").Write("x");
  EXPECT_EQ(Status(JoinPath(Others(), u"work"_s)).account, 0u);
  EXPECT_EQ(Status(JoinPath(Others(), u"work"_s)).mode, 0700u);
  EXPECT_EQ(Status(JoinPath(Others(), u"work/staged"_s)).account, 0u);
  for (const Case& made : Cases()) {
    SCOPED_TRACE(made.name);
    // These cases need another account's file in place beforehand, which root's own folder does
    // not have here.
    if (made.existing != 0) continue;
    const QString name = QString::fromUtf8(made.name).replace(u' ', u'_');
    made.make(TestPath(u"roots"_s), name);
    EXPECT_EQ(Status(JoinPath(TestPath(u"roots"_s), name)).account, 0u);
  }
}

}  // namespace
}  // namespace tillon
