/*
 * Checks bound values, transactions between two connections to one file, and the errors raised for
 * misuse.
 */
#include "platform/storage/sqlite.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Sqlite, BoundValuesComeBackUnchanged) {
  Database database(u":memory:");
  // The quote would end a literal if the text were pasted into the statement, and the null would
  // cut it short if its length were not passed.
  const QString text = u"'); чек\0😀"_s;
  Statement row = database.Prepare(u"SELECT ?, ?, ?, ?, ?, ?, ?", text, INT64_MIN, 0.5, Hex("00 FF"), nullptr,
                                   QString(), QByteArray());
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(row.Text(0), text);
  EXPECT_EQ(row.Integer(1), INT64_MIN);
  EXPECT_EQ(row.Double(2), 0.5);
  EXPECT_EQ(row.Blob(3), Hex("00 FF"));
  EXPECT_TRUE(row.IsNull(4));
  // Null Qt strings and byte arrays are stored as empty values; only nullptr gives NULL.
  EXPECT_FALSE(row.IsNull(5) || row.IsNull(6));
  EXPECT_FALSE(row.Step());
}

TEST(Sqlite, OnlyCommittedWorkStays) {
  Database database(TestPath("till.db"));
  // With no waiting time, the lock below is reported at once.
  Database other(TestPath("till.db"), Database::Mode::kExisting, 0ms);
  database.ExecuteScript(u"CREATE TABLE sale(number UNIQUE)");
  {
    // Leaving the block without a commit undoes the first row, so the sum is 2 and not 3.
    Transaction abandoned(database);
    database.Execute(u"INSERT INTO sale VALUES(?)", 1);
    EXPECT_THAT(RaisedText([&] { Transaction second(other); }), HasText(u"locked"));
  }
  Transaction transaction(database);
  database.Execute(u"INSERT INTO sale VALUES(?)", 2);
  // The failed insert does not end the transaction, which still commits its earlier row.
  EXPECT_THAT(RaisedText([&] { database.Execute(u"INSERT INTO sale VALUES(?)", 2); }), HasText(u"UNIQUE"));
  transaction.Commit();

  Statement sum = other.Prepare(u"SELECT sum(number) FROM sale");
  ASSERT_TRUE(sum.Step());
  EXPECT_EQ(sum.Integer(0), 2);
}

TEST(Sqlite, MistakesRaise) {
  EXPECT_THROW(Database(TestPath("missing.db"), Database::Mode::kExisting), SqliteError);
  EXPECT_THROW(Database(u""), SqliteError);
  Database database(u":memory:");
  for (const QStringView sql : {u"SELEC 1", u"SELECT 1; SELECT 2", u""})
    EXPECT_THROW(database.Execute(sql), SqliteError);
  EXPECT_THROW(database.Execute(u"SELECT ?", 1, 2), SqliteError);
}

}  // namespace
}  // namespace tillon
