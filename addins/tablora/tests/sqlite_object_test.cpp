/*
 * Calls the object inside the test process and checks its results against SQLite's codes and
 * against what the sqlite3 program reads from the same file. The fixture opens a file database as
 * handle 1 and closes that handle at the end. Handles belong to the whole process, so a test must
 * leave handle 1 open, even if on another database, and close the others it opened, or the numbers
 * expected by later tests would shift. The tests with threads cover waiting for a lock, handing
 * out handles and closing one in use.
 */
#include <thread>

#include "platform/automation/class_registry.h"
#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr int kMismatch = 20;
constexpr int kMisuse = 21;
constexpr int kRange = 25;
// Not one of SQLite's codes: the module's own answer for a handle that is not open.
constexpr int kStale = -10001;

class Tablora : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Call(u"Open", file_), 1); }
  void TearDown() override { EXPECT_EQ(db_.Call(u"Close", 1), 0); }

  // Runs as another process, so it sees what has been committed and nothing of an open
  // transaction.
  QString Shell(const QString& query) const {
    return QString::fromUtf8(RunProcess(u"sqlite3"_s, {file_, query}).output);
  }

  const QString file_ = TestPath(u"очередь.db"_s);
  const Variant db_ = CreateObject(u"Tablora.SQLite3");
};

TEST_F(Tablora, BoundValuesReachTheFileAndComeBack) {
  // Holds characters outside the 16-bit range and a quote that would end the SQL literal if the
  // value were pasted into the statement instead of bound.
  const QString text = u"Ёлка 🎄 𠮷'); --"_s;
  // This is 2^53 + 1, which a double cannot hold: a detour through one would give
  // 9007199254740992.
  const int64_t big = 9'007'199'254'740'993;
  ASSERT_EQ(db_.Call(u"Exec", 1, u"CREATE TABLE чеки (a, b, c, d)"), 0);
  ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"INSERT INTO чеки VALUES (?, ?, ?, ?)"), 0);
  // Parameters count from 1, so 0 is out of range; columns, read below, count from 0.
  EXPECT_EQ(db_.Call(u"BindText", 1, 0, text), kRange);
  EXPECT_EQ(db_.Call(u"BindText", 1, 1, text), 0);
  EXPECT_EQ(db_.Call(u"BindInt64", 1, 2, big), 0);
  EXPECT_EQ(db_.Call(u"BindDouble", 1, 3, 10.5), 0);
  EXPECT_EQ(db_.Call(u"BindText", 1, 4, u"replaced"), 0);
  EXPECT_EQ(db_.Call(u"BindNull", 1, 4), 0);
  // The refused blob leaves the earlier null in place, which typeof(d) shows below.
  EXPECT_EQ(db_.Call(u"BindBlob", 1, 4, u"not hexadecimal"), kMismatch) << "binds nothing";
  EXPECT_EQ(db_.Call(u"Step", 1), kDone);

  EXPECT_EQ(Shell(u"SELECT a, b, c, typeof(d) FROM чеки"_s), text + u"|9007199254740993|10.5|null\n");

  ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"SELECT *, CAST(x'41FF42' AS TEXT) FROM чеки"), 0);
  EXPECT_EQ(db_.Call(u"Step", 1), kRow);
  EXPECT_EQ(db_.Call(u"ColumnText", 1, 0), text);
  EXPECT_EQ(db_.Call(u"ColumnBlob", 1, 0), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
  EXPECT_EQ(db_.Call(u"ColumnInt64", 1, 1).ToInt64(), big);
  EXPECT_EQ(db_.Call(u"ColumnDouble", 1, 2), 10.5);
  EXPECT_EQ(db_.Call(u"ColumnText", 1, 3), u"");
  // The byte FF is never valid in UTF-8 and comes back as the replacement character between A and
  // B.
  EXPECT_EQ(db_.Call(u"ColumnText", 1, 4), u"A\uFFFDB");
  EXPECT_EQ(db_.Call(u"Step", 1), kDone);
}

// A blob goes in and comes out as hexadecimal digits, and is a blob in the file, every byte kept.
TEST_F(Tablora, ABlobTravelsAsHexadecimalDigitsBothWays) {
  ASSERT_EQ(db_.Call(u"Exec", 1, u"CREATE TABLE files (n, body)"), 0);
  // Each case has the row's number, the text given and the row expected as hex|type|length. The
  // last three are refused for an odd number of digits, a letter that is no digit, and characters
  // outside ASCII; the length of a null prints as nothing, hence "|null|".
  for (const auto& [n, given, stored] :
       std::vector<std::tuple<int, QString, QString>>{{1, u"00ff41e0"_s, u"00FF41E0|blob|4"_s},
                                                      {2, u""_s, u"|blob|0"_s},
                                                      {3, u"0"_s, u"|null|"_s},
                                                      {4, u"0g"_s, u"|null|"_s},
                                                      {5, u"ЁЁ"_s, u"|null|"_s}}) {
    ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"INSERT INTO files VALUES (?, ?)"), 0);
    EXPECT_EQ(db_.Call(u"BindInt64", 1, 1, n), 0);
    EXPECT_EQ(db_.Call(u"BindBlob", 1, 2, given), stored.endsWith(u"null|") ? kMismatch : 0) << given;
    // The row is inserted even after a refused blob, because SQLite takes an unbound parameter as
    // null.
    EXPECT_EQ(db_.Call(u"Step", 1), kDone);
    EXPECT_EQ(Shell(u"SELECT hex(body), typeof(body), length(body) FROM files WHERE n = %1"_s.arg(n)),
              stored + u"\n")
        << given;
  }
  // Written by the other program, so that reading is checked apart from BindBlob, with a zero byte
  // in front.
  ASSERT_EQ(RunProcess(u"sqlite3"_s, {file_, u"INSERT INTO files VALUES (6, x'0001feff')"_s}).exit_code, 0);
  ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"SELECT body FROM files ORDER BY n"), 0);
  // Row 2 is an empty blob and rows 3 to 5 are null, yet all four read as empty text.
  for (const QString& expected : {u"00FF41E0"_s, u""_s, u""_s, u""_s, u""_s, u"0001FEFF"_s}) {
    EXPECT_EQ(db_.Call(u"Step", 1), kRow);
    EXPECT_EQ(db_.Call(u"ColumnBlob", 1, 0), expected);
  }
  EXPECT_EQ(db_.Call(u"Step", 1), kDone);
  EXPECT_EQ(db_.Call(u"ColumnBlob", 1, 0), u"") << "past the last row";
  EXPECT_EQ(db_.Call(u"BindBlob", 7, 1, u"00"), kStale);
}

TEST_F(Tablora, HandlesAreSharedOutliveTheirObjectAndAreReused) {
  // Open returns a handle as a positive number, so SQLite's error 14 comes back negated.
  EXPECT_EQ(db_.Call(u"Open", TestPath(u"missing/queue.db"_s)), -14);
  // The object is a temporary and gone after this line, but its handle 2 still answers below.
  EXPECT_EQ(Variant(CreateObject(u"Tablora.SQLite3.1")).Call(u"Open", u":memory:"), 2);
  EXPECT_EQ(db_.Call(u"Close", 1), 0);
  // The number 1 is given out again while 2 is still in use; TearDown will close this database.
  EXPECT_EQ(db_.Call(u"Open", u":memory:"), 1);
  // SQLite's own error 1, not kStale, shows that the handle is live.
  EXPECT_EQ(db_.Call(u"Exec", 2, u"no such statement"), 1);
  EXPECT_EQ(db_.Call(u"Close", 2), 0);

  // 0 is no handle, and 2 was closed just above.
  for (const int stale : {0, 2}) {
    EXPECT_EQ(db_.Call(u"Close", stale), kStale);
    EXPECT_EQ(db_.Call(u"Exec", stale, u"SELECT 1"), kStale);
    EXPECT_EQ(db_.Call(u"ColumnInt64", stale, 0), kStale);
    EXPECT_EQ(db_.Call(u"ColumnDouble", stale, 0), kStale);
    EXPECT_EQ(db_.Call(u"ColumnText", stale, 0), u"");
  }
}

TEST_F(Tablora, AFailedPrepareLeavesNoStatement) {
  ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"SELECT 7"), 0);
  ASSERT_EQ(db_.Call(u"Step", 1), kRow);
  EXPECT_EQ(db_.Call(u"PrepareStatement", 1, u"SELECT FROM"), 1);
  // The row with 7 is gone together with its statement, so the column reads as 0.
  EXPECT_EQ(db_.Call(u"ColumnInt64", 1, 0), 0);
  EXPECT_EQ(db_.Call(u"ColumnText", 1, 0), u"");
  EXPECT_EQ(db_.Call(u"BindText", 1, 1, u"a"), kMisuse);
  EXPECT_EQ(db_.Call(u"Step", 1), kMisuse);
}

TEST_F(Tablora, AConnectionHasABusyTimeOut) {
  ASSERT_EQ(db_.Call(u"PrepareStatement", 1, u"PRAGMA busy_timeout"), 0);
  ASSERT_EQ(db_.Call(u"Step", 1), kRow);
  EXPECT_EQ(db_.Call(u"ColumnInt64", 1, 0), 5000);
}

using TabloraThreads = Tablora;

TEST_F(TabloraThreads, AWriterWaitsForAnotherWithoutHoldingItUp) {
  // BEGIN IMMEDIATE takes the write lock at once, so the insert through handle 2 has to wait for
  // the COMMIT.
  ASSERT_EQ(db_.Call(u"Exec", 1, u"CREATE TABLE t (n); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)"), 0);
  ASSERT_EQ(db_.Call(u"Open", file_), 2);
  // Ten minutes: if one lock covered the calls on all handles, the COMMIT would be stuck behind
  // the waiting writer for that long.
  ASSERT_EQ(db_.Call(u"Exec", 2, u"PRAGMA busy_timeout = 600000"), 0);
  std::jthread writer([&] { EXPECT_EQ(db_.Call(u"Exec", 2, u"INSERT INTO t VALUES (2)"), 0); });
  EXPECT_EQ(db_.Call(u"Exec", 1, u"COMMIT"), 0);
  // Closing handle 2 before the writer is done would turn it stale under the insert.
  writer.join();
  EXPECT_EQ(db_.Call(u"Close", 2), 0);
  EXPECT_EQ(Shell(u"SELECT n FROM t"_s), u"1\n2\n"_s);
}

TEST_F(TabloraThreads, NoHandleIsGivenToTwoThreads) {
  const auto work = [](int mark) {
    const Variant db = CreateObject(u"Tablora.SQLite3");
    for (int round = 0; round < 200; ++round) {
      const Variant handle = db.Call(u"Open", u":memory:");
      db.Call(u"PrepareStatement", handle, u"SELECT ?");
      db.Call(u"BindInt64", handle, 1, mark);
      ASSERT_EQ(db.Call(u"Step", handle), kRow);
      // If both threads got the same handle, one could read 22 where it had bound 11.
      ASSERT_EQ(db.Call(u"ColumnInt64", handle, 0), mark);
      ASSERT_EQ(db.Call(u"Close", handle), 0);
    }
  };
  // Both threads are joined when they go out of scope, before TearDown runs.
  const std::jthread first(work, 11), second(work, 22);
}

TEST_F(TabloraThreads, AHandleClosedUnderItsUserTurnsStale) {
  ASSERT_EQ(db_.Call(u"Open", u":memory:"), 2);
  // Declared before the thread, so that it is destroyed after the thread has been joined.
  std::atomic<bool> working = false;
  const std::jthread user([&] {
    int code = 0;
    while ((code = db_.Call(u"PrepareStatement", 2, u"SELECT 1").ToInt()) == 0) working = true;
    EXPECT_EQ(code, kStale);
  });
  // Waits for one successful prepare, so that the close meets a handle in use.
  EXPECT_TRUE(Eventually([&] { return working.load(); }));
  EXPECT_EQ(db_.Call(u"Close", 2), 0);
}

}  // namespace
}  // namespace tillon
