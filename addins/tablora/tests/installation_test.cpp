/*
 * Drives a registered copy of the module through a till host and checks both the results of its
 * calls and the log it writes. The fixture installs the copy; a test then writes the settings,
 * puts a library beside the module where it needs one, and creates the object after that. The log
 * is read back through LogLines, which strips what differs between runs, so that lines can be
 * compared by text or by position. The last test uses no installed copy and runs an example script
 * instead.
 */
#include <QRegularExpression>

#include "host/testing/till_host.h"
#include "platform/automation/com_server.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A copy of the module registered in the test's folder, so that files can be put beside it.
class TabloraInstallation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(BuildPath(u"lib/Tablora.so"_s), module_));
    ASSERT_EQ(SharedLibrary(module_).Require<DllRegisterServerFunction>("DllRegisterServer")(), hr::kOk);
  }

  void SetLog(int enable, const QString& file) const {
    ReplaceFile(TestPath(u"Tablora.ini"_s), u"[log]\nenable=%1\nfile=%2\n"_s.arg(enable).arg(file).toUtf8());
  }

  // The lines as "<level> <logger> <text>"; one that is off the pattern stays as it is.
  QStringList LogLines() const {
    // The match covers just the prefix, so the message survives the replacement: "2024-01-02
    // 03:04:05.678 [I] 12/34", a tab, "(Instance)", three tabs and "RESULT = 1" become "I Instance
    // RESULT = 1".
    const QRegularExpression line(
        uR"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\w)\] \d+/\d+\t\((\w+)\)\t{3})"_s);
    return SplitLines(QString::fromUtf8(ReadFile(log_))).replaceInStrings(line, uR"(\1 \2 )"_s);
  }

  const QString module_ = TestPath(u"Tablora.so"_s);
  // The log calls this library sqlite3.dll, although the file that the tests put here is
  // sqlite3.so.
  const QString library_ = TestPath(u"sqlite3.so"_s);
  const QString log_ = TestPath(u"calls.log"_s);
};

TEST_F(TabloraInstallation, TheLogShowsEveryCallAndItsResult) {
  SetLog(1, log_);
  TillHost host;
  host.New("Tablora.SQLite3", "db");
  EXPECT_EQ(host.Get("db", "Version"), "1.0");
  host.Call("db", "Open", {":memory:"});
  host.Call("db", "PrepareStatement", {1, "SELECT ?, ?"});
  // The braces and "%s" would be changed or fail if a logged value were itself taken as a format
  // string.
  host.Call("db", "BindText", {1, 1, "Чек {} %s 🧾"});
  host.Call("db", "BindDouble", {1, 2, 10.5});
  host.Call("db", "Step", {1});
  EXPECT_EQ(host.Call("db", "ColumnText", {1, 0}), "Чек {} %s 🧾");
  host.Call("db", "ColumnBlob", {1, 0});
  host.Call("db", "ColumnDouble", {1, 1});
  EXPECT_EQ(LogLines().last(), u"I Instance RESULT = 10.500000"_s) << "a line is flushed at once";
  // The FINISHING line is written as the host ends, so the whole log can be compared only after
  // this.
  EXPECT_EQ(host.Finish(), 0);

  EXPECT_EQ(LogLines().join(u'\n'),
            uR"log(D DllMain * * * LOADING LIBRARY * * *
D Instance Loading instance...
D Instance Loading %1
D Instance Loading libsqlite3.so.0
I Instance GET Version
I Instance RESULT = 1.0
I Instance CALL Open(":memory:")
I Instance RESULT = 1
I Instance CALL PrepareStatement(1, "SELECT ?, ?")
I Instance RESULT = 0
I Instance CALL BindText(1, 1, "Чек {} %s 🧾")
I Instance RESULT = 0
I Instance CALL BindDouble(1, 2, 10.500000)
I Instance RESULT = 0
I Instance CALL Step(1)
I Instance RESULT = 100
I Instance CALL ColumnText(1, 0)
I Instance RESULT = Чек {} %s 🧾
I Instance CALL ColumnBlob(1, 0)
I Instance CALL ColumnDouble(1, 1)
I Instance RESULT = 10.500000
D DllMain * * * FINISHING * * *)log"_s.arg(TestPath(u"sqlite3.dll"_s)));
}

TEST_F(TabloraInstallation, WorksWithTheLogOffOrUnwritable) {
  // The cases are a log switched off, one without a file name, and one whose path goes through the
  // module, which is a file and not a folder, so that nothing can be created there.
  for (const auto& [enable, file] : {std::pair(0, log_), {1, QString()}, {1, module_ + u"/calls.log"}}) {
    SetLog(enable, file);
    TillHost host;
    host.New("Tablora.SQLite3", "db");
    EXPECT_EQ(host.Call("db", "Open", {":memory:"}), 1);
    EXPECT_FALSE(FileExists(log_));
  }
}

TEST_F(TabloraInstallation, AnUnusableLibraryGivesErrorsUntilALaterObjectLoadsAGoodOne) {
  SetLog(1, log_);
  // A real library that loads but has none of SQLite's functions, unlike the first content, which
  // is no library at all.
  const QByteArray lacks_the_functions = ReadFile(SharedLibrary(u"libz.so.1"_s).Path());
  for (const QByteArray& content : {QByteArray("not a library"), lacks_the_functions}) {
    ReplaceFile(library_, content);
    // A fresh log for each round keeps the positions checked below the same.
    RemoveFile(log_);
    TillHost host;
    host.New("Tablora.SQLite3", "db");
    // Members that return text give null here, while those that return numbers give -10002.
    EXPECT_EQ(host.Get("db", "Version"), nullptr);
    EXPECT_EQ(host.Call("db", "ColumnText", {1, 0}), nullptr);
    EXPECT_EQ(host.Call("db", "Open", {":memory:"}), -10002);
    EXPECT_EQ(host.Call("db", "Exec", {1, "SELECT 1"}), -10002);
    EXPECT_EQ(host.Call("db", "ColumnDouble", {1, 0}), -10002.0);
    EXPECT_THAT(LogLines().mid(3, 3),
                ElementsAre(u"E Instance Error loading sqlite3.dll"_s, u"I Instance GET Version"_s,
                            u"E Instance Dll not loaded"_s));

    RemoveFile(library_);
    host.New("Tablora.SQLite3", "later");
    // The call goes to the first object, not to "later": the library is shared by the process, so
    // an object made before it could be loaded works from now on.
    EXPECT_EQ(host.Call("db", "Open", {":memory:"}), 1);
  }
}

// The library beside the module runs as the till, root included: another account's is refused,
// before any of it runs, and the system's is not taken in its place.
TEST_F(TabloraInstallation, ALibraryBesideItThatAnotherAccountMayChangeIsRefused) {
  // Giving a file to another account takes root's rights.
  ASSERT_TRUE(RunsAsRoot());
  SetLog(1, log_);
  // The path reaches the planted library through the host's environment; a file found there
  // afterwards means that its code ran.
  const QString mark = TestPath(u"planted.mark"_s);
  ReplaceFile(library_, ReadFile(BuildPath(u"lib/PlantedLibrary.so"_s)));
  GiveTo(library_, {.account = 65534, .group = 65534});
  TillHost host({}, ProcessOptions{.environment = {{u"TILLON_PLANTED_MARK"_s, mark}}});
  host.New("Tablora.SQLite3", "db");
  EXPECT_EQ(host.Call("db", "Open", {":memory:"}), -10002);
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_FALSE(FileExists(mark)) << "another account's library ran";
  EXPECT_THAT(LogLines().mid(3, 2),
              ElementsAre(u"E Instance Error loading sqlite3.dll"_s,
                          testing::AllOf(HasText(library_),
                                         HasText(u"принадлежит другой учётной записи (uid 65534)"))));
}

TEST(TabloraExample, ReadsBackWhatItStored) {
  const ProcessResult run =
      RunProcess(BuildPath(u"bin/tillhost"_s), {SourcePath(u"examples/tablora.jsonl"_s)});
  // The output is checked as well as the exit code: the stored text must come back as a value, and
  // no step may report "ok":false.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.output.toStdString(), HasSubstr(R"("value":"Хлеб «Бородинский» 🍞")"));
  EXPECT_THAT(run.output.toStdString(), Not(HasSubstr(R"("ok":false)")));
}

}  // namespace
}  // namespace tillon
