// The shift report while its syncs fail or its writer is killed, under strace: a sync of the report,
// of its folders or of the store fails at each point of a report, alone or with every later one, and
// the writer is killed at each call of each kind that a report makes. A report that the call says
// was made is there whole with its transactions marked; one that failed has marked nothing and left
// nothing, or is put in place by the next start; after the next close every transaction stands in
// exactly one report and nothing is left of a draft.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
QString Drafts() { return Reports() + u".report-drafts/"_s; }
QString Template(int transactions) { return TestPath(u"template-%1/"_s.arg(transactions)); }

TILLON_TEST_CHILD(ShiftReport) {
  CPayTransaction store;
  if (store.Open(StoreFolder()) != 0) return 3;
  std::fwrite("reporting\n", 1, 10, stdout);
  std::fflush(stdout);
  return store.WriteReport(Reports());
}

// A store of `transactions` verified payments, none reported, and no reports.
void Prepare(int transactions) {
  QDir(StoreFolder()).removeRecursively();
  QDir(Reports()).removeRecursively();
  MakeFolders(Reports());
  if (!FileExists(Template(transactions) + u"Alpha.sqlite"_s)) {
    MakeFolders(Template(transactions));
    CPayTransaction store;
    ASSERT_EQ(store.Open(Template(transactions)), 0);
    for (int32_t number = 1; number <= transactions; ++number) {
      ASSERT_EQ(store.Add(number, QByteArray::number(number + 10), "201", "account", 100 * number,
                          "2024-03-05 07:00:00"),
                0);
    }
  }
  MakeFolders(StoreFolder());
  ASSERT_TRUE(QFile::copy(Template(transactions) + u"Alpha.sqlite"_s, StoreFolder() + u"Alpha.sqlite"_s));
}

ProcessResult Report(const QStringList& strace) {
  return RunProcess(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s} + StraceChildOptions() + strace +
                                     QStringList{ProgramPath()} + ChildArguments("ShiftReport"));
}

// How many times each transaction stands in the reports of the folder.
std::map<int, int> Reported() {
  std::map<int, int> times;
  for (const QString& name : QDir(Reports()).entryList({u"Report_*.txt"_s}, QDir::Files)) {
    for (const QByteArray& line : ReadFile(Reports() + name).split('\n')) {
      if (!line.isEmpty()) ++times[line.split(';').value(0).toInt()];
    }
  }
  return times;
}

int Marked(int transactions) {
  CPayTransaction store;
  EXPECT_EQ(store.Open(StoreFolder()), 0);
  int marked = 0;
  for (int32_t number = 1; number <= transactions; ++number) {
    StoredTransaction row;
    EXPECT_EQ(store.Load(number, row), 0);
    marked += row.IsUnloading;
  }
  return marked;
}

// What the next close finds wrong: it reports what was left, and then each transaction must stand in
// one report, all marked, with no draft left beside the reports or among their drafts.
std::vector<std::string> AfterTheNextClose(int transactions) {
  std::vector<std::string> wrong;
  {
    CPayTransaction store;
    if (store.Open(StoreFolder()) != 0 || store.WriteReport(Reports()) != 0)
      wrong.push_back("the next close failed");
  }
  const std::map<int, int> times = Reported();
  for (int number = 1; number <= transactions; ++number) {
    const int count = times.contains(number) ? times.at(number) : 0;
    if (count != 1)
      wrong.push_back("transaction " + std::to_string(number) + " in " + std::to_string(count) + " reports");
    if (wrong.size() > 3) break;
  }
  if (Marked(transactions) != transactions) wrong.push_back("transactions left unmarked");
  QStringList left = QDir(Reports()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  left = left.filter(QRegularExpression(u"^(?!Report_\\d{8}_\\d{6}(_\\d+)?\\.txt$)"_s));
  for (const QString& name : QDir(Drafts()).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name != u"lock") left.push_back(u".report-drafts/"_s + name);
  if (!left.isEmpty()) wrong.push_back("left " + left.join(u' ').toStdString());
  return wrong;
}

std::string Listed(const std::vector<std::string>& damaged) {
  std::string all;
  for (const std::string& one : damaged) all += one + "\n";
  return all;
}

TEST(ReportFaults, AFailedSyncNeverReportsATransactionTwiceNorLeavesOneOut) {
  const QString trace = TestPath(u"calls.txt"_s);
  std::vector<std::string> damaged;
  int points = 0, failed_calls = 0, reported_syncs = 0;
  for (const char* call : {"fsync", "fdatasync"}) {
    // The syncs of the report, after the store is open.
    Prepare(2);
    ASSERT_EQ(Report({u"-o"_s, trace, u"-e"_s, u"trace=write,"_s + QString::fromLatin1(call)}).exit_code, 0);
    ASSERT_EQ(Marked(2), 2);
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
        Prepare(2);
        const QString when = QString::number(before + point) + (onwards ? u"+" : u"");
        const ProcessResult run =
            Report({u"-y"_s, u"-o"_s, trace, u"-e"_s, u"trace="_s + QString::fromLatin1(call), u"-e"_s,
                    u"inject=%1:error=EIO:when=%2"_s.arg(QString::fromLatin1(call), when)});
        bool reports = false;
        for (const QByteArray& line : ReadFile(trace).split('\n'))
          reports = reports || (line.contains("(INJECTED)") && line.contains("/reports"));
        reported_syncs += reports;
        const std::string where = std::string(call) + (onwards ? " from " : " at ") + std::to_string(point) +
                                  " of " + std::to_string(during) + ": ";
        const std::map<int, int> times = Reported();
        if (run.exit_code == 0) {
          // Said to be made: there whole and marked, before anything else runs.
          if (times != std::map<int, int>{{1, 1}, {2, 1}})
            damaged.push_back(where + "a report said to be made is not there whole");
          if (Marked(2) != 2)
            damaged.push_back(where + "a report said to be made left transactions unmarked");
        } else {
          ++failed_calls;
          // Nothing marked and nothing there, or marked and put in place by the next start.
          const int marked = Marked(2);
          const std::map<int, int> placed = Reported();
          if (!(marked == 0 && placed.empty()) &&
              !(marked == 2 && placed == std::map<int, int>{{1, 1}, {2, 1}}))
            damaged.push_back(where + "the call failed, " + std::to_string(marked) + " marked, " +
                              std::to_string(placed.size()) + " reported after the next start");
        }
        for (const std::string& wrong : AfterTheNextClose(2)) damaged.push_back(where + wrong);
      }
    }
  }
  RecordProperty(
      "points, calls failed, of them at the report's syncs",
      std::to_string(points) + ", " + std::to_string(failed_calls) + ", " + std::to_string(reported_syncs));
  EXPECT_GT(reported_syncs, 0) << "no sync of the report failed";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << Listed(damaged);
}

// A report of 200 transactions killed at each call that writes, names, removes or syncs, and then
// the next close: a kill after the report is in place and before its mark is stored must not have it
// written again, nor one before leave its transactions out.
TEST(ReportFaults, AKillAtAnyCallLeavesEachTransactionInOneReport) {
  constexpr int kTransactions = 200;
  const QString trace = TestPath(u"calls.txt"_s);
  const QList<QByteArray> kinds = {"openat",    "openat2",  "write",   "pwrite64", "fsync",
                                   "fdatasync", "linkat",   "rename",  "renameat", "renameat2",
                                   "unlink",    "unlinkat", "mkdirat", "close"};
  Prepare(kTransactions);
  ASSERT_EQ(Report({u"-o"_s, trace, u"-e"_s, u"trace="_s + QString::fromLatin1(kinds.join(','))}).exit_code,
            0);
  std::map<QByteArray, std::pair<int, int>> calls;  // before the report, during it
  bool begun = false;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    for (const QByteArray& kind : kinds) {
      const qsizetype at = line.indexOf(kind + '(');
      if (at < 0 ||
          (at > 0 && (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_')))
        continue;
      ++(begun ? calls[kind].second : calls[kind].first);
    }
    begun = begun || line.contains("\"reporting\\n\"");  // that write is the last before the report
  }
  ASSERT_GT(calls["rename"].second + calls["renameat"].second + calls["renameat2"].second, 0)
      << "the report is never renamed";
  std::vector<std::string> damaged;
  int kills = 0, points = 0;
  for (const auto& [kind, counts] : calls) {
    for (int point = 1; point <= counts.second; ++point) {
      ++points;
      Prepare(kTransactions);
      const ProcessResult run = Report(
          {u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace="_s + QString::fromLatin1(kind), u"-e"_s,
           u"inject=%1:signal=KILL:when=%2"_s.arg(QString::fromLatin1(kind)).arg(counts.first + point)});
      kills += run.exit_code != 0;
      for (const std::string& wrong : AfterTheNextClose(kTransactions))
        damaged.push_back(kind.toStdString() + " " + std::to_string(point) + " of " +
                          std::to_string(counts.second) + ": " + wrong);
    }
  }
  RecordProperty("points, kills", std::to_string(points) + ", " + std::to_string(kills));
  EXPECT_GT(kills, 0);
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << Listed(damaged);
}

}  // namespace
}  // namespace tillon::servora
