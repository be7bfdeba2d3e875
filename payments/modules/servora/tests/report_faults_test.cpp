// The shift report while its syncs fail, under strace: a sync of the report, of its folder or of the
// store fails at each point of a report, alone or with every later one. A report whose sync failed
// is no report: the call fails, its file is gone and its transactions stay unmarked, so that the
// next report holds them; a report that the call says was made is whole, and its transactions are
// marked.
#include <QDir>
#include <map>

#include "payments/modules/servora/store.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::servora {
namespace {

QString StoreFolder() { return TestPath(u"module/"_s); }
QString Reports() { return TestPath(u"reports/"_s); }

TILLON_TEST_CHILD(ShiftReport) {
  CPayTransaction store;
  if (store.Open(StoreFolder()) != 0) return 3;
  std::fwrite("reporting\n", 1, 10, stdout);
  std::fflush(stdout);
  return store.WriteReport(Reports());
}

void Prepare() {
  QDir(StoreFolder()).removeRecursively();
  QDir(Reports()).removeRecursively();
  MakeFolders(StoreFolder());
  MakeFolders(Reports());
  CPayTransaction store;
  ASSERT_EQ(store.Open(StoreFolder()), 0);
  ASSERT_EQ(store.Add(1, "11", "201", "account 1", 15000, "2024-03-05 07:00:00"), 0);
  ASSERT_EQ(store.Add(2, "12", "646", "account 2", 2500, "2024-03-05 07:01:00"), 0);
}

// How many of the two transactions are marked reported.
int Marked() {
  CPayTransaction store;
  EXPECT_EQ(store.Open(StoreFolder()), 0);
  int marked = 0;
  for (const int32_t number : {1, 2}) {
    StoredTransaction row;
    EXPECT_EQ(store.Load(number, row), 0);
    marked += row.IsUnloading;
  }
  return marked;
}

ProcessResult Report(const QStringList& strace) {
  return RunProcess(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s} + StraceChildOptions() + strace +
                                     QStringList{ProgramPath()} + ChildArguments("ShiftReport"));
}

TEST(ReportFaults, AReportWhoseSyncFailsIsNoReportAndMarksNothing) {
  const QString trace = TestPath(u"calls.txt"_s);
  std::vector<std::string> damaged;
  int points = 0, failed_calls = 0, reported_syncs = 0;
  for (const char* call : {"fsync", "fdatasync"}) {
    // The syncs of the report, after the store is open.
    Prepare();
    ASSERT_EQ(Report({u"-o"_s, trace, u"-e"_s, u"trace=write,"_s + QString::fromLatin1(call)}).exit_code, 0);
    ASSERT_EQ(Marked(), 2);
    int before = 0, during = 0;
    bool begun = false;
    for (const QByteArray& line : ReadFile(trace).split('\n')) {
      if (line.contains("\"reporting\\n\"")) begun = true;
      if (!line.contains(QByteArray(call) + '(')) continue;
      ++(begun ? during : before);
    }
    if (QByteArrayView(call) == "fsync") {
      ASSERT_GE(during, 2) << "the report and its folder are not synced";
    }
    for (const bool onwards : {false, true}) {
      for (int point = 1; point <= during; ++point) {
        ++points;
        Prepare();
        const QString when = QString::number(before + point) + (onwards ? u"+" : u"");
        const ProcessResult run =
            Report({u"-y"_s, u"-o"_s, trace, u"-e"_s, u"trace="_s + QString::fromLatin1(call), u"-e"_s,
                    u"inject=%1:error=EIO:when=%2"_s.arg(QString::fromLatin1(call), when)});
        // A sync of the report or of its folder failed; the store's own, which SQLite answers for,
        // may fail and the report still be made.
        bool reports = false;
        for (const QByteArray& line : ReadFile(trace).split('\n'))
          reports = reports || (line.contains("(INJECTED)") && line.contains("/reports"));
        const QStringList files = QDir(Reports()).entryList(QDir::Files | QDir::Hidden);
        const std::string where = std::string(call) + (onwards ? " from " : " at ") + std::to_string(point) +
                                  " of " + std::to_string(during) + ": ";
        const int marked = Marked();
        if (run.exit_code == 0) {
          if (reports) damaged.push_back(where + "a report whose sync failed was said to be made");
          if (marked != 2) damaged.push_back(where + "a report said to be made left transactions unmarked");
          if (files.size() != 1 || ReadFile(Reports() + files.value(0)).count("\r\n") != 2)
            damaged.push_back(where + "a report said to be made is not there whole");
        } else {
          ++failed_calls;
          if (marked != 0) damaged.push_back(where + "the call failed, and its transactions are marked");
          if (!files.isEmpty())
            damaged.push_back(where + "the call failed, and left " + files.join(u' ').toStdString());
        }
        reported_syncs += reports;
      }
    }
  }
  RecordProperty(
      "points, calls failed, of them at the report's syncs",
      std::to_string(points) + ", " + std::to_string(failed_calls) + ", " + std::to_string(reported_syncs));
  EXPECT_GT(reported_syncs, 0) << "no sync of the report failed";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n"
                               << [&] {
                                    std::string all;
                                    for (const std::string& one : damaged) all += one + "\n";
                                    return all;
                                  }();
}

}  // namespace
}  // namespace tillon::servora
