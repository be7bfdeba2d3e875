#include "driver/model/receipt_db.h"

#include <thread>
#include <vector>

#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TReceiptDBRec Receipt(uint32_t number, int32_t session, Currency summ) {
  TReceiptDBRec rec;
  rec.FDNumber = number;
  rec.RecText = u"КАССОВЫЙ ЧЕК\r\nИТОГ =" + summ.ToFixed(2) + u"\r\n";
  rec.RecDateTime = DateTime::Make(2026, 12, 28, 14, 5, 9);
  rec.FiscalSign = 4000000001u;
  rec.RecType = 1;
  rec.SessionNumber = session;
  rec.Summ = summ;
  rec.RecInSession = 3;
  rec.RecNumber = 17;
  rec.Operator = u"Кассир Иванова"_s;
  rec.TaxType = 2;
  return rec;
}

int64_t Count(const QString& file, QStringView sql) {
  Database db(file, Database::Mode::kReadOnly);
  Statement query = db.Prepare(sql);
  return query.Step() ? query.Integer(0) : -1;
}

class ReceiptDB : public testing::Test {
 protected:
  ReceiptDB() {
    db_.SetFileName(file_);
    db_.CreateDB();
  }
  QString file_ = TestPath(u"FS0000000000012345.db"_s);
  TRecDB db_;
};

TEST_F(ReceiptDB, AReceiptReadsBackAsPosted) {
  EXPECT_TRUE(db_.PostReceipt(Receipt(7, 12, Currency::Parse(u"123,45"))));
  const TReceiptDBRec found = db_.FindReceipt(7);
  ASSERT_TRUE(found.IsFound);
  EXPECT_EQ(found.FDNumber, 7u);
  EXPECT_EQ(found.RecText, Receipt(7, 12, Currency::Parse(u"123,45")).RecText);
  EXPECT_EQ(found.FiscalSign, 4000000001u);
  EXPECT_EQ(found.RecDateTime, DateTime::Make(2026, 12, 28, 14, 5, 9));
  EXPECT_EQ(found.RecType, 1);
  EXPECT_EQ(found.SessionNumber, 12);
  EXPECT_EQ(found.Summ, Currency::Parse(u"123,45"));

  // What another reader of the file sees: kopecks, the cashier, the fields the find leaves out.
  Database db(file_, Database::Mode::kReadOnly);
  Statement row = db.Prepare(u"SELECT summ, operator, recinsession, recnumber, taxtype, tax1 FROM receipts");
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(row.Integer(0), 12345);
  EXPECT_EQ(row.Text(1), u"Кассир Иванова");
  EXPECT_EQ(row.Integer(2), 3);
  EXPECT_EQ(row.Integer(3), 17);
  EXPECT_EQ(row.Integer(4), 2);
  EXPECT_TRUE(row.IsNull(5));
}

TEST_F(ReceiptDB, SumsAreKeptInWholeKopecksWithoutA32BitLimit) {
  const struct {
    const char16_t* posted;
    const char16_t* read;
  } cases[] = {
      {u"0,005", u"0"},                  // halves to even
      {u"0,015", u"0,02"},               //
      {u"-5,5", u"-5,5"},                //
      {u"21474836,48", u"21474836,48"},  // one kopeck past a 32-bit count
      {u"90000000000", u"90000000000"},
  };
  uint32_t number = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(db_.PostReceipt(Receipt(++number, 1, Currency::Parse(c.posted))));
    EXPECT_EQ(db_.FindReceipt(number).Summ, Currency::Parse(c.read)) << QString::fromUtf16(c.posted);
  }
}

TEST(ReceiptDBTime, SecondsFromTheStoredZeroRoundHalvesToEven) {
  const struct {
    DateTime value;
    int64_t seconds;
  } cases[] = {
      {DateTime::Make(1970, 1, 1), 0},
      {DateTime::Make(1970, 1, 1, 0, 0, 1), 1},
      {DateTime::Make(1970, 1, 1, 0, 0, 0, 500), 0},  // 0.499 from the zero
      {DateTime::Make(1970, 1, 1, 0, 0, 0, 501), 0},  // 0.5: to even
      {DateTime::Make(1970, 1, 1, 0, 0, 1, 501), 2},  // 1.5: to even
      {DateTime::Make(1970, 1, 1, 0, 0, 0, 502), 1},
      {DateTime::Make(2026, 12, 28, 14, 5, 9), DateTime::Make(2026, 12, 28, 14, 5, 9).ToUnix()},
      {DateTime::Make(1969, 12, 31, 23, 59, 59), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeUnixTime(c.value), c.seconds) << c.value;
    if (c.value.Fields().millisecond == 0) {
      EXPECT_EQ(DecodeUnixTime(c.seconds), c.value);
    }
  }
}

TEST_F(ReceiptDB, TheSessionQueryGivesEveryReceiptOfTheSessionAndThenNothing) {
  EXPECT_FALSE(db_.GetNextDocument().IsFound);  // no query yet
  EXPECT_TRUE(db_.PostReceipt(Receipt(5, 2, 10)));
  EXPECT_TRUE(db_.PostReceipt(Receipt(5, 2, 20)));  // the same number twice
  EXPECT_TRUE(db_.PostReceipt(Receipt(6, 3, 30)));
  EXPECT_TRUE(db_.PostReceipt(Receipt(8, 2, 40)));

  EXPECT_TRUE(db_.FindReceipt(5).IsFound);
  EXPECT_FALSE(db_.FindReceipt(9).IsFound);
  EXPECT_TRUE(db_.FindReceipt(9).RecText.isEmpty());

  db_.StartSessionRequest(2);
  std::vector<int64_t> sums;
  for (TReceiptDBRec rec = db_.GetNextDocument(); rec.IsFound; rec = db_.GetNextDocument()) {
    EXPECT_EQ(rec.SessionNumber, 2);
    sums.push_back(rec.Summ.ToKopecks(Rounding::kTruncate) / 100);
  }
  EXPECT_THAT(sums, testing::UnorderedElementsAre(10, 20, 40));
  EXPECT_FALSE(db_.QueryStarted());
  EXPECT_FALSE(db_.GetNextDocument().IsFound);

  // A new start ends the running query.
  db_.StartSessionRequest(2);
  EXPECT_TRUE(db_.GetNextDocument().IsFound);
  db_.StartSessionRequest(3);
  EXPECT_EQ(db_.GetNextDocument().FDNumber, 6u);
  EXPECT_FALSE(db_.GetNextDocument().IsFound);

  // A query left half read holds no lock on the file: the next receipt is still posted.
  db_.StartSessionRequest(2);
  EXPECT_TRUE(db_.GetNextDocument().IsFound);
  TRecDB writer;
  writer.SetFileName(file_);
  EXPECT_TRUE(writer.PostReceipt(Receipt(9, 4, 50)));
  EXPECT_EQ(Count(file_, u"SELECT count(*) FROM receipts"), 5);
  EXPECT_TRUE(db_.GetNextDocument().IsFound) << "the query goes on";
}

TEST_F(ReceiptDB, CreatingStartsTheFileAnewUnlessOnlyMissingIsAsked) {
  EXPECT_TRUE(db_.PostReceipt(Receipt(1, 1, 1)));
  EXPECT_FALSE(db_.CreateDBIfMissing());
  EXPECT_EQ(Count(file_, u"SELECT count(*) FROM receipts"), 1);

  db_.CreateDB();
  EXPECT_EQ(Count(file_, u"SELECT count(*) FROM receipts"), 0);
  EXPECT_EQ(Count(file_, u"SELECT version FROM format"), 1);

  TRecDB other;
  other.SetFileName(TestPath(u"other.db"_s));
  EXPECT_TRUE(other.CreateDBIfMissing());
  EXPECT_EQ(Count(other.FileName(), u"SELECT version FROM format"), 1);
}

TEST(ReceiptDBErrors, AMissingOrBrokenFileReadsAsNoReceipt) {
  for (const QString& file : {TestPath(u"missing.db"_s), TestPath(u"junk.db"_s)}) {
    if (file.endsWith(u"junk.db")) ReplaceFile(file, QByteArray(4096, 'x'));
    TRecDB db;
    db.SetFileName(file);
    EXPECT_FALSE(db.PostReceipt(Receipt(1, 1, 1))) << file;  // logged, not raised
    EXPECT_FALSE(db.FindReceipt(1).IsFound) << file;
    EXPECT_THROW(db.StartSessionRequest(1), Error) << file;
    EXPECT_FALSE(db.QueryStarted());
    EXPECT_FALSE(db.GetNextDocument().IsFound);
  }
  EXPECT_FALSE(FileExists(TestPath(u"missing.db"_s)));  // only CreateDB makes files
}

// Writers that each find the file missing at once: every receipt is kept, none is lost to a
// creation that deletes what another wrote.
TEST(ReceiptDBThreads, WritersThatAllFindTheFileMissingKeepEveryReceipt) {
  const QString file = TestPath(u"shared.db"_s);
  constexpr int kWriters = 4;
  constexpr int kReceipts = 25;
  {
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        TRecDB db;
        db.SetFileName(file);
        for (int i = 0; i < kReceipts; ++i) {
          db.CreateDBIfMissing();
          EXPECT_TRUE(db.PostReceipt(Receipt(static_cast<uint32_t>(w * 1000 + i), w, 1)));
        }
      });
    }
  }
  EXPECT_EQ(Count(file, u"SELECT count(*) FROM receipts"), kWriters * kReceipts);
  EXPECT_EQ(Count(file, u"SELECT count(DISTINCT fdnumber) FROM receipts"), kWriters * kReceipts);
}

}  // namespace
}  // namespace tillon::driver
