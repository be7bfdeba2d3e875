// Starter scripts as files on disk, run line by line.
#include <QDir>

#include "launcher/file_operations.h"
#include "launcher/script_commands.h"
#include "launcher/tests/launch_fixture.h"
#include "launcher/text_functions.h"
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

TEST(ScriptLines, WordsAsTheLauncherSplitsThem) {
  struct Case {
    QString line;
    QStringList words;
  };
  // Only spaces part words, and a run of them counts as one: a tab stays inside "a\tb". A quote
  // opens a quoted word only where a word begins, so a"b keeps its quote as text, and "" gives an
  // empty word instead of vanishing.
  const std::vector<Case> cases = {
      {u"cp a b c"_s, {u"cp"_s, u"a"_s, u"b"_s, u"c"_s}},
      {u"   ;  a comment"_s, {u";"_s, u"a"_s, u"comment"_s}},
      {u"sh \"/opt/my tool\" a \"b c\""_s, {u"sh"_s, u"/opt/my tool"_s, u"a"_s, u"b c"_s}},
      {u"x \" lead\" y"_s, {u"x"_s, u" lead"_s, u"y"_s}},
      {u"x \"\" y"_s, {u"x"_s, QString(), u"y"_s}},
      {u"a\tb  c"_s, {u"a\tb"_s, u"c"_s}},
      {u"touch f a\"b"_s, {u"touch"_s, u"f"_s, u"a\"b"_s}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitScriptLine(c.line), c.words) << c.line;
  // A quote that is never closed raises instead of giving a best guess at the words; the script in
  // open.txt further down meets the same case as a line that fails.
  EXPECT_EQ(RaisedText([] { SplitScriptLine(u"cp \"open a"_s); }), u"invalid argument");
  // A doubled backslash is no escape of its own. In b\\nc the first backslash stays as text and
  // the second joins the n, which gives b, a backslash, a line end and c.
  EXPECT_EQ(UnescapeControlChars(u"a\\nb\\\\nc\\t\\v\\r"_s), u"a\nb\\\nc\t\v\r");
}

TEST(ScriptLines, KeywordsWithCaseAndTheClientsParameters) {
  CLauncherPaths paths;
  paths.database_folder = u"/base"_s;
  paths.cashier_user = u"cashier1"_s;
  paths.pos_number = 3;
  Workstation workstation;
  // Keywords match by exact case, so "Cp" is unknown where "cp" is a command. A comment and an
  // empty line count as known, which lets a script hold them without failing there.
  EXPECT_TRUE(ParseScriptLine(paths, workstation, u"Cp a b"_s)->IsUnknown());
  EXPECT_TRUE(ParseScriptLine(paths, workstation, u"Zip a b"_s)->IsUnknown());
  EXPECT_FALSE(ParseScriptLine(paths, workstation, u"  ; cp"_s)->IsUnknown());
  EXPECT_FALSE(ParseScriptLine(paths, workstation, u""_s)->IsUnknown());
  // The configurator gets only the base and the empty user and password. The enterprise mode adds
  // the extra parameters and then /C, where the cashier and the POS number travel inside the
  // STARTER string and not in /N.
  EXPECT_EQ(BuildScript1CParameters(paths, true, {}), u"CONFIG /F \"/base\" /N \"\" /P \"\"");
  EXPECT_EQ(
      BuildScript1CParameters(paths, false, u"/X"_s),
      u"ENTERPRISE /F \"/base\" /N \"\" /P \"\" /X /C \"STARTER++USR=\"cashier1\"+PWD=\"\"+POSNUMBER=\"\"3\"\"\"");
  // A backslash that ends the folder gives way to a slash, but one that begins the second part is
  // kept as the separator. An empty second part still leaves the slash at the end.
  EXPECT_EQ(PathJoin(u"C:\\db\\"_s, u"ExtFiles"_s), u"C:\\db/ExtFiles");
  EXPECT_EQ(PathJoin(u"C:\\db"_s, u"\\x"_s), u"C:\\db\\x");
  EXPECT_EQ(PathJoin(u"C:\\db"_s, {}), u"C:\\db/");
  // The text put in is not searched again: each of the two letters becomes two, four in all. A
  // search that began again at the replacement would never end here.
  EXPECT_EQ(ReplaceAll(u"aa"_s, u"a"_s, u"aa"_s), u"aaaa");
}

// Gives each test a database and an update folder of its own under the test's path. Scripts reach
// them as {db} and {updt}, and {npos} becomes 7.
class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    paths_.database_folder = TestPath(u"db"_s);
    paths_.update_folder = TestPath(u"upd"_s);
    paths_.pos_number = 7;
    MakeFolders(TestPath(u"db"_s));
    MakeFolders(TestPath(u"upd"_s));
  }
  // The flag belongs to the script as a whole, as if a "script" line had named it: "igner" here
  // covers a failure of the lines inside. The paths are read anew at each call, so a test may
  // change paths_ between runs.
  bool Run(const QString& file, const QString& flag = {}) {
    return ScriptCommandScript(paths_, workstation_, file, flag).Execute(status_);
  }
  CLauncherPaths paths_;
  Workstation workstation_;
  RecordingStatus status_;
};

TEST_F(ScriptTest, LinesRunInOrderUntilOneFails) {
  ReplaceFile(TestPath(u"upd/a.txt"_s), "a");
  // The mark at the very start of the file is dropped, or the first line would be no comment and
  // the run would end there. The words after the target of "cp" are ignored.
  ReplaceFile(TestPath(u"upd/run.txt"_s),
              "\xEF\xBB\xBF; копия\r\n"
              "cp {updt}/a.txt {db}/copies extra words\r\n"
              "touch {db}/{npos}.txt \"\xD0\xBF\xD0\xBE\xD1\x81 {npos}\\nend\"\r\n"
              "sh /bin/sh -c \"exit 3\"\r\n"
              "\xEF\xBB\xBFtouch {db}/later.txt x");  // a mark further on is text; no line end
  EXPECT_FALSE(Run(TestPath(u"upd/run.txt"_s))) << "a line that begins with a mark is an unknown command";
  EXPECT_EQ(ReadFile(TestPath(u"db/copies/a.txt"_s)), "a");
  // The script is read as UTF-8, but "touch" writes Windows-1251: the three Cyrillic letters take
  // six bytes in the script and three in the file. The \n of the script is written as CR LF.
  EXPECT_EQ(ReadFile(TestPath(u"db/7.txt"_s)), "\xEF\xEE\xF1 7\r\nend");
  EXPECT_FALSE(FileExists(TestPath(u"db/later.txt"_s)));

  ReplaceFile(TestPath(u"upd/fails.txt"_s), "rm {db}/missing\r\ntouch {db}/after x\r\n");
  EXPECT_FALSE(Run(TestPath(u"upd/fails.txt"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db/after"_s)));
  // The first line fails inside and "igner" swallows it; "ifex" lets "rm" pass over a missing
  // file. So "outer" is written, and only the fourth line, the same script without a flag, stops
  // the run before "never".
  ReplaceFile(TestPath(u"upd/outer.txt"_s),
              "script {updt}/fails.txt igner\r\nrm {db}/missing ifex\r\ntouch {db}/outer x\r\n"
              "script {updt}/fails.txt\r\ntouch {db}/never x\r\n");
  EXPECT_FALSE(Run(TestPath(u"upd/outer.txt"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"db/outer"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db/never"_s)));
  // The same script has just failed without the flag, so the true result comes from "igner" alone.
  EXPECT_TRUE(Run(TestPath(u"upd/outer.txt"_s), u"igner"_s));

  EXPECT_FALSE(Run(TestPath(u"upd/missing.txt"_s))) << "a missing script did none of its work";
  EXPECT_FALSE(Run(TestPath(u"upd"_s))) << "a folder is no script";
  ReplaceFile(TestPath(u"upd/empty.txt"_s), "");
  EXPECT_TRUE(Run(TestPath(u"upd/empty.txt"_s)));
  // A text that cannot be written fails its line, and what stood there stays.
  MakeFolders(TestPath(u"db/folder"_s));
  // The first target is a folder, the second lies in folders that do not exist: "touch" does not
  // make them. The second line of the script shows that the run stopped at the failure.
  for (const char* line : {"touch {db}/folder x", "touch {db}/no/such/folder/file x"}) {
    ReplaceFile(TestPath(u"upd/touch.txt"_s), QByteArray(line) + "\r\ntouch {db}/after x\r\n");
    EXPECT_FALSE(Run(TestPath(u"upd/touch.txt"_s))) << line;
  }
  EXPECT_TRUE(FolderExists(TestPath(u"db/folder"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db/after"_s)));
  ReplaceFile(TestPath(u"upd/self.txt"_s), "script {updt}/self.txt\r\n");
  EXPECT_FALSE(Run(TestPath(u"upd/self.txt"_s))) << "a script that runs itself ends";
  ReplaceFile(TestPath(u"upd/open.txt"_s), "touch {db}/open \"never closed\r\n");
  EXPECT_FALSE(Run(TestPath(u"upd/open.txt"_s)));
}

TEST_F(ScriptTest, FileOperationsWithMasksAndExclusions) {
  // The folder a/x.txt has a name that looks like a text file, to tell a mask applied to files
  // from one applied to folders. The names "x.l" and "y." try the shortest extension and an empty
  // one.
  for (const char16_t* name : {u"a/1.txt", u"a/2.log", u"a/x.txt/3.txt", u"a/x.txt/4.dat", u"a/temp/5.txt",
                               u"a/s/6.tmp", u"a/s/7.txt", u"a/x.l", u"a/y."}) {
    MakeFolders(FolderOf(TestPath(QString::fromUtf16(name))));
    ReplaceFile(TestPath(QString::fromUtf16(name)), "x");
  }
  CFileOper copy(&status_);
  ASSERT_TRUE(copy.Copy(TestPath(u"a/*.txt"_s), TestPath(u"c"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"c/1.txt"_s)));
  // The folder x.txt is not taken whole for matching the mask: the mask is applied again to the
  // files inside it, so 3.txt is copied and 4.dat is not.
  EXPECT_TRUE(FileExists(TestPath(u"c/x.txt/3.txt"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"c/x.txt/4.dat"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"c/2.log"_s)));

  CFileOper excluding(nullptr);
  // The part before the first bar is the mask, and the parts after it are exclusions. An exclusion
  // also fits a folder's name: "temp" keeps out the folder with all it holds.
  ASSERT_TRUE(excluding.Copy(TestPath(u"a/*|*.log|temp|*.l"_s), TestPath(u"d"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"d/s/7.txt"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"d/2.log"_s)));
  EXPECT_FALSE(FolderExists(TestPath(u"d/temp"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"d/x.l"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"d/y."_s))) << "a bare dot is no extension";

  CFileOper move(nullptr);
  // c/1.txt is there from the first copy. The refused move must leave d/1.txt in place, since the
  // copy on the next line takes it as its source.
  EXPECT_FALSE(move.Move(TestPath(u"d/1.txt"_s), TestPath(u"c"_s))) << "a move onto a file fails";
  EXPECT_TRUE(CFileOper(nullptr).Copy(TestPath(u"d/1.txt"_s), TestPath(u"c"_s))) << "a copy overwrites";

  EXPECT_TRUE(CFileOper(nullptr).Remove(TestPath(u"d/s/*.tmp"_s), {}));
  EXPECT_FALSE(FileExists(TestPath(u"d/s/6.tmp"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"d/s/7.txt"_s)));
  // With a mask the folder itself stays, emptied of files and subfolders; without one, as below,
  // the folder goes too. After that a further removal holds only with "ifex".
  EXPECT_TRUE(CFileOper(nullptr).Remove(TestPath(u"d/*"_s), {}));
  EXPECT_TRUE(QDir(TestPath(u"d"_s)).isEmpty());
  EXPECT_TRUE(FolderExists(TestPath(u"d"_s)));
  EXPECT_TRUE(CFileOper(nullptr).Remove(TestPath(u"d"_s), {}));
  EXPECT_FALSE(FolderExists(TestPath(u"d"_s)));
  EXPECT_TRUE(CFileOper(nullptr).Remove(TestPath(u"d"_s), u"ifex"_s));
  EXPECT_FALSE(CFileOper(nullptr).Remove(TestPath(u"d"_s), {}));
  EXPECT_FALSE(CFileOper(nullptr).Process(TestPath(u"a"_s), TestPath(u"e"_s), 5));
}

TEST_F(ScriptTest, FileCommandsNeverReachOutsideTheInstallation) {
  for (const char16_t* name : {u"outside/keep.txt", u"db/data/a.txt", u"upd/a.txt"}) {
    MakeFolders(FolderOf(TestPath(QString::fromUtf16(name))));
    ReplaceFile(TestPath(QString::fromUtf16(name)), "x");
  }
  ASSERT_TRUE(QFile::link(TestPath(u"outside"_s), TestPath(u"db/link"_s)));
  paths_.backup_folder.clear();
  // An empty {bck} first, then paths that lead out, by "..", from the root or through a link.
  for (const char* line : {"mv {db}/data{bck} {updt}", "cp {updt}/a.txt {db}/data/{bck}",
                           "rm {bck}/tillon-no-such-folder/*", "rm /tillon-no-such-folder/*",
                           "rm {db}/../outside/*", "rm {db}/link/*", "cp {db}/link/keep.txt {updt}",
                           "cp {updt}/a.txt {db}/../outside", "rn {db}/data/a.txt {db}/link/a.txt"}) {
    SCOPED_TRACE(line);
    ReplaceFile(TestPath(u"upd/run.txt"_s), QByteArray(line) + "\r\n");
    EXPECT_FALSE(Run(TestPath(u"upd/run.txt"_s)));
    EXPECT_EQ(ReadFile(TestPath(u"outside/keep.txt"_s)), "x");
    EXPECT_TRUE(FileExists(TestPath(u"db/data/a.txt"_s)));
    EXPECT_FALSE(FileExists(TestPath(u"upd/keep.txt"_s)));
    EXPECT_FALSE(FileExists(TestPath(u"outside/a.txt"_s)));
  }
  // What "touch", "zip" and "unzip" write is judged alike: a file or folder outside, or through an
  // empty template, is never written.
  ReplaceFile(TestPath(u"upd/run.txt"_s), "zip {db}/data {updt}/data.zip\r\n");
  // Makes the archive that the "unzip" lines below read. Without it they would fail for want of a
  // source and show nothing about their targets.
  ASSERT_TRUE(Run(TestPath(u"upd/run.txt"_s)));
  for (const char* line : {"touch {db}/../outside/a.txt x", "touch {bck}/a.txt x",
                           "zip {db}/data {db}/../outside/a.txt", "zip {db}/data {db}/link/a.txt",
                           "unzip {updt}/data.zip {db}/../outside", "unzip {updt}/data.zip {bck}"}) {
    SCOPED_TRACE(line);
    ReplaceFile(TestPath(u"upd/run.txt"_s), QByteArray(line) + "\r\n");
    EXPECT_FALSE(Run(TestPath(u"upd/run.txt"_s)));
    // The whole listing is compared, not one name, so a file unpacked or written under any other
    // name is seen as well.
    EXPECT_EQ(QDir(TestPath(u"outside"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"keep.txt"_s});
  }
  // Inside its folders a command goes on as before, through a link that stays inside too.
  ASSERT_TRUE(QFile::link(TestPath(u"db/data"_s), TestPath(u"db/inner"_s)));
  // The copy must come first, because {db}/inner is a link to the data folder that the second line
  // empties.
  ReplaceFile(TestPath(u"upd/run.txt"_s), "cp {db}/inner/a.txt {updt}/copied\r\nrm {db}/data/*\r\n");
  EXPECT_TRUE(Run(TestPath(u"upd/run.txt"_s)));
  EXPECT_TRUE(FileExists(TestPath(u"upd/copied/a.txt"_s)));
  EXPECT_FALSE(FileExists(TestPath(u"db/data/a.txt"_s)));
}

// The term i / 251 shifts the pattern so that it does not repeat every 256 bytes: with the seed
// 'o' (111) byte 0 is 111 and byte 256 is 112. A block written at the wrong place therefore shows.
QByteArray Pattern(qsizetype size, char seed) {
  QByteArray out(size, '\0');
  for (qsizetype i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 + i / 251);
  return out;
}
// The two contents differ in seed and in length, so a file cut short, or one that mixes both,
// equals neither.
QByteArray OldCopy() { return Pattern(300'014, 'o'); }
QByteArray NewCopy() { return Pattern(400'014, 'n'); }

// What a "cp" over the old file left wrong; empty when nothing.
std::string CopyDamage(const QString& folder, bool copied) {
  const auto target = TryReadFile(JoinPath(folder, u"important.dat"));
  if (!target) return "the old file is gone";
  if (*target != OldCopy() && *target != NewCopy())
    return "the file is neither the old one nor the new one, " + std::to_string(target->size()) + " bytes";
  // Checked one way only: a copy that did not report success may still have put the new file in
  // place whole, as when the kill comes after the rename.
  if (copied && *target != NewCopy()) return "a copy that held left the old file";
  if (!QDir(folder).entryList({u".tillon-*"_s}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
    return "a draft stays";
  return {};
}

// Sets up its own paths instead of using the fixture's, since the child process calls it too. The
// database folder is a parameter because the full-disk runs place it on the small disk, while the
// script stays in the test's folder.
bool RunCopyScript(const QString& database) {
  CLauncherPaths paths;
  paths.database_folder = database;
  paths.update_folder = TestPath(u"upd"_s);
  Workstation workstation;
  RecordingStatus status;
  return ScriptCommandScript(paths, workstation, TestPath(u"upd/run.txt"_s), {}).Execute(status);
}

// The first line marks in the trace where the copy begins. The parent judges the run by the word
// "copied" in the output, not by the exit code, which is 0 for a refusal too.
TILLON_TEST_CHILD(CopyOverTheOldFile) {
  Acknowledge("copying");
  const bool copied = RunCopyScript(TestPath(u"db"_s));
  Acknowledge(copied ? "copied" : "refused");
  return 0;
}

// A script's "cp" over a file meets a disk with a few KB left, from none to more than it needs, then
// a kill at each write, sync and rename: the old file stays whole until the new one is, and the next
// copy takes away the draft that a kill left.
TEST_F(ScriptTest, CopyOverAFileOnAFullDiskOrKilledKeepsTheOldOneUntilTheNewOneIsWhole) {
  ReplaceFile(TestPath(u"upd/important.dat"_s), NewCopy());
  ReplaceFile(TestPath(u"upd/run.txt"_s), "cp {updt}/important.dat {db}\r\n");
  std::vector<std::string> damaged;
  {
    SmallDisk disk(1 << 20);
    if (!OnTheSmallDisk(disk)) return;
    const QString db = disk.Path(u"db"_s);
    MakeFolders(db);
    const int64_t step = Soaking() ? 4096 : 16384;
    int copied_runs = 0, refused = 0;
    // The new file needs 400,014 bytes beside the old one, so the range runs from no room to more
    // than enough: 30 runs in steps of 16,384, or 118 in steps of 4,096.
    for (int64_t room = 0; room <= 480'000; room += step) {
      // The filler of the last round goes first, or the old file could not be written again; the
      // disk is filled only once that file stands.
      RemoveFile(disk.Path(u"filler"_s));
      ReplaceFile(JoinPath(db, u"important.dat"), OldCopy());
      disk.Fill(room);
      const bool copied = RunCopyScript(db);
      copied ? ++copied_runs : ++refused;
      RemoveFile(disk.Path(u"filler"_s));
      if (const std::string damage = CopyDamage(db, copied); !damage.empty())
        damaged.push_back("with " + std::to_string(room) + " bytes left: " + damage);
    }
    RecordProperty("full disk: copied, refused",
                   std::to_string(copied_runs) + ", " + std::to_string(refused));
    // Both outcomes must occur, or the range of free space missed the edge where the disk runs
    // full.
    EXPECT_GT(copied_runs, 0);
    EXPECT_GT(refused, 0);
  }

  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString db = TestPath(u"db"_s);
  // Writes are traced whatever the call is, because the child's "copying" line shows up as a write
  // and is what parts the start from the copy. An empty `inject` gives a plain run.
  const auto run = [&](const QString& call, const QString& inject) {
    QStringList arguments = {
        u"-f"_s, u"-qq"_s, u"-o"_s, TestPath(u"calls.txt"_s), u"-e"_s, u"trace=write,"_s + call};
    if (!inject.isEmpty()) arguments << u"-e"_s << inject;
    arguments << StraceChildOptions() << ProgramPath() << ChildArguments("CopyOverTheOldFile");
    return RunProcess(u"strace"_s, arguments);
  };
  SweepSample sample("the kills of a copy over a file", 3);
  int points = 0, killed = 0;
  for (int series = 0; const QString& call :
                       {u"sendfile"_s, u"write"_s, u"fdatasync"_s, u"fsync"_s, u"linkat"_s, u"renameat2"_s}) {
    ReplaceFile(JoinPath(db, u"important.dat"), OldCopy());
    ASSERT_TRUE(run(call, {}).output.contains("copied")) << call.toStdString();
    int64_t calls = 0, before = 0;
    bool begun = false;
    for (const QByteArray& line : ReadFile(TestPath(u"calls.txt"_s)).split('\n')) {
      // The line that holds "copying" is itself still counted in `before`. With four writes at the
      // start and that one, `before` is 5, and the copy's first write is number 6 for strace,
      // which is before + n with n = 1.
      if (line.contains(call.toLatin1() + '(')) ++(begun ? calls : before);
      begun = begun || line.contains("\"copying\\n\"");
    }
    if (call == u"write") --calls;  // the last one is the child's answer
    for (int64_t n = 1; n <= calls; ++n) {
      if (!sample.Takes(n - 1, series)) continue;
      ++points;
      ReplaceFile(JoinPath(db, u"important.dat"), OldCopy());
      const bool copied =
          run(call, u"inject=%1:signal=KILL:when=%2"_s.arg(call).arg(before + n)).output.contains("copied");
      killed += !copied;
      const std::string where = call.toStdString() + " " + std::to_string(n) + " of " + std::to_string(calls);
      // Only the content is checked here, not CopyDamage, because a draft may rightly remain after
      // a kill. The next copy has to clear it, and CopyDamage then looks for drafts.
      const auto torn = TryReadFile(JoinPath(db, u"important.dat"));
      if (!torn || (*torn != OldCopy() && *torn != NewCopy()))
        damaged.push_back("killed at " + where + ": the file is neither the old one nor the new one");
      const bool next = run(call, {}).output.contains("copied");
      if (const std::string damage = CopyDamage(db, next); !damage.empty() || !next)
        damaged.push_back("after a kill at " + where + ": " + (next ? damage : "the next copy failed"));
    }
    ++series;
  }
  RecordProperty("kill points, killed before the end",
                 std::to_string(points) + ", " + std::to_string(killed));
  EXPECT_GT(killed, 0);
  std::string listed;
  for (const std::string& damage : damaged) listed += damage + "\n";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << ":\n" << listed;
}

}  // namespace
}  // namespace tillon::posgate
