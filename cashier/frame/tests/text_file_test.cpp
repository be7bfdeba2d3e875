/*
 * Checks a line editor that holds a text file in memory, and the functions that create, clear and
 * read files by path, all on real files. The editor is used in the order Open, edits by zero-based
 * index, Close, and only Close(true) writes the lines back. Results are text_code values, while
 * reading a line that is not there gives an empty string. While one editor has a file open, other
 * editors and ClearTextFile are refused it, and several cases rest on that hold.
 */
#include "cashier/frame/text_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

using namespace text_code;

TEST(TextFile, ASaveOnAFullDiskFailsAndKeepsTheTextThatWasThere) {
  SmallDisk disk(1 << 20);
  // Without the small disk the test ends here and checks nothing.
  if (!OnTheSmallDisk(disk)) return;
  const QString path = disk.Path(u"lines.txt"_s);
  ReplaceFile(path, "one\r\ntwo\r\n");
  OpenTextFile file;
  ASSERT_EQ(file.Open(path), kDone);
  disk.Fill();
  // Edits touch only the lines in memory, so they succeed on a full disk; the lack of room shows
  // first in Close(true).
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(file.Add(u"a line more than the disk has room for"_s), kDone) << i;
  EXPECT_EQ(file.Close(true), kFailed);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\n");
}

TEST(TextFile, EditsTheLinesAndSavesThemOnlyWhenAsked) {
  const QString path = TestPath(u"lines.txt"_s);
  ReplaceFile(path, "one\r\ntwo\nthree\rfour");
  OpenTextFile file;
  EXPECT_EQ(file.Count(), kNotOpen);
  ASSERT_EQ(file.Open(path), kDone);
  // "\r\n", "\n" and "\r" each end a line, and the last line needs no ending, which makes four.
  EXPECT_EQ(file.Count(), 4);
  EXPECT_EQ(file.Line(3), u"four");
  EXPECT_EQ(file.Line(4), u"");
  EXPECT_EQ(file.Line(-1), u"");
  // Insert takes only the index of an existing line; index 4 with four lines is refused, and Add
  // is the way to append.
  EXPECT_EQ(file.Insert(4, u"past"_s), kBadIndex);
  EXPECT_EQ(file.Insert(0, u"ноль"_s), kDone);
  EXPECT_EQ(file.Delete(2), kDone);
  // Five lines after the insert, less "two", leaves indexes 0 to 3.
  EXPECT_EQ(file.Delete(4), kBadIndex);
  EXPECT_EQ(file.Add(u"five"_s), kDone);
  EXPECT_EQ(file.WholeText(), u"ноль\r\none\r\nthree\r\nfour\r\nfive\r\n");

  ReplaceFile(path + u".more", "x\r\ny\r\n");
  // The second argument is the index where the lines go in, and -1 puts them at the end. Five
  // lines plus two plus two make nine, with "x" at 1 and the last "y" at 8.
  EXPECT_EQ(file.AppendFile(path + u".more", 1), kDone);
  EXPECT_EQ(file.AppendFile(path + u".more", -1), kDone);
  EXPECT_EQ(file.AppendFile(path + u".none", 0), kNotOpen);
  EXPECT_EQ(file.Count(), 9);
  EXPECT_EQ(file.Line(1), u"x");
  EXPECT_EQ(file.Line(8), u"y");

  EXPECT_EQ(file.Open(path), kDone);  // the same file: not read again
  EXPECT_EQ(file.Count(), 9);
  EXPECT_EQ(ClearTextFile(path, file), kFailed);  // held open

  OpenTextFile other;
  EXPECT_EQ(other.Open(path), kFailed);
  EXPECT_EQ(file.Close(false), kDone);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\nthree\rfour");

  ASSERT_EQ(file.Open(path), kDone);
  file.Delete(0);
  EXPECT_EQ(file.Close(true), kDone);
  EXPECT_EQ(ReadFile(path), "two\r\nthree\r\nfour\r\n");
  EXPECT_EQ(file.Close(true), kNotOpen);
  EXPECT_EQ(ReadFile(path), "two\r\nthree\r\nfour\r\n");
}

TEST(TextFile, TriesAgainAfterAFailedOpen) {
  const QString path = TestPath(u"held.txt"_s);
  ReplaceFile(path, "a\r\nb\r\n");
  auto holder = std::make_unique<FileLock>(path);
  ASSERT_TRUE(holder->TryLock());

  OpenTextFile file;
  EXPECT_EQ(file.Open(path), kFailed);
  EXPECT_EQ(file.Count(), 0);  // counts as open, with no lines
  EXPECT_EQ(file.Add(u"c"_s), kDone);
  // The file's lines were never read, so saving would replace "a" and "b" with the lone "c"; Close
  // must fail instead.
  EXPECT_EQ(file.Close(true), kFailed);
  EXPECT_EQ(ReadFile(path), "a\r\nb\r\n");

  EXPECT_EQ(file.Open(path), kFailed);
  holder.reset();
  // Open skips reading only when the file was really opened before; after a failure the same path
  // is tried afresh.
  EXPECT_EQ(file.Open(path), kDone);
  EXPECT_EQ(file.Count(), 2);
}

TEST(TextFile, AnswersThePathMethods) {
  const QString path = TestPath(u"new.txt"_s);
  EXPECT_GT(CreateTextFile(path), 0);
  EXPECT_EQ(CreateTextFile(path), kExists);
  EXPECT_EQ(CreateTextFile(TestPath(u"no/such/new.txt"_s)), kNotCreated);
  EXPECT_EQ(FirstLineOf(path), u"");
  ReplaceFile(path, ToAnsi(u"первая\r\nвторая"));
  EXPECT_EQ(FirstLineOf(path), u"первая");  // read in the single-byte code page
  EXPECT_EQ(FirstLineOf(TestPath(u"none.txt"_s)), u"");
  EXPECT_EQ(ClearTextFile(path, OpenTextFile()), kDone);
  EXPECT_EQ(ReadFile(path), "");
  const std::pair<QStringView, QStringView> folders[] = {
      {u"C:\\A\\B.txt", u"C:\\A"}, {u"B.txt", u""}, {u"C:\\A\\", u"C:\\A"}, {u"/var/x.log", u"/var"}};
  for (const auto& [full, folder] : folders) EXPECT_EQ(FolderOf(full.toString()), folder);
}

// Run as root, a file named for clearing in another account's folder is cut only when it is the
// file there: neither a link to root's file at its name nor the folder replaced by a link to root's
// folder has root's file cut, and a pipe at the name is refused at once.
TEST(TextFile, ClearingInAnotherAccountsFolderNeverCutsRootsFile) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"copies"_s));
  const QString roots = TestPath(u"roots.txt"_s);
  ReplaceFile(roots, "root's lines\r\n", FileAccess::kOwnerOnly);
  ASSERT_TRUE(QFile::link(roots, folder.PathOf(u"linked.txt")));
  EXPECT_EQ(ClearTextFile(folder.PathOf(u"linked.txt"), OpenTextFile()), kRewriteFailed);
  EXPECT_EQ(ReadFile(roots), "root's lines\r\n");

  folder.PutPipe(u"pipe.txt");
  // Starts as kDone so that a call that never returned a code cannot pass for a refusal.
  int cleared = kDone;
  // Opening a pipe can wait for its other end without limit, so the call gets ten seconds and
  // Unjam frees it if it hangs.
  EXPECT_TRUE(FinishesWithin(
      10, [&] { cleared = ClearTextFile(folder.PathOf(u"pipe.txt"), OpenTextFile()); },
      [&] { folder.Unjam(); }));
  EXPECT_EQ(cleared, kRewriteFailed);

  // Comes last, since the cases above need the real folder at this path.
  folder.ReplaceByLink();
  EXPECT_EQ(ClearTextFile(folder.PathOf(u"secret"), OpenTextFile()), kRewriteFailed);
  EXPECT_EQ(ClearTextFile(folder.PathOf(u"made.txt"), OpenTextFile()), kRewriteFailed);
  EXPECT_EQ(folder.Damage(), "");
}

}  // namespace
}  // namespace tillon::tallix
