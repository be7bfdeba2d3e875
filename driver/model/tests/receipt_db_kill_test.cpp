// The receipt journal when its writer is killed at random moments, and on a full disk.
#include "driver/model/receipt_db.h"
#include "platform/storage/files.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TReceiptDBRec Receipt(uint32_t number) {
  TReceiptDBRec rec;
  rec.FDNumber = number;
  rec.RecText = u"КАССОВЫЙ ЧЕК %1\r\n"_s.arg(number) + QString(2000, u'=');
  rec.RecDateTime = DateTime::Make(2026, 12, 28, 12);
  rec.SessionNumber = 1;
  rec.Summ = Currency(int32_t(number));
  return rec;
}

// Posts receipts from the one after the last in the file, making the file when it is missing.
TILLON_TEST_CHILD(ReceiptPoster) {
  TRecDB db;
  db.SetFileName(TestPath(u"FS0000000000000001.db"_s));
  uint32_t number = 1;
  if (FileExists(db.FileName())) {
    Database file(db.FileName(), Database::Mode::kReadOnly);
    Statement last = file.Prepare(u"SELECT coalesce(max(fdnumber), 0) FROM receipts");
    if (!last.Step()) return 3;
    number = static_cast<uint32_t>(last.Integer(0)) + 1;
  }
  Acknowledge("ready");
  for (;; ++number) {
    db.CreateDBIfMissing();
    if (!db.PostReceipt(Receipt(number))) return 4;
    Acknowledge(QByteArray::number(number));
  }
}

TEST(ReceiptDBKill, EveryPostedReceiptSurvivesAndTheFileStaysWhole) {
  KillSeries kills;
  const QString file = TestPath(u"FS0000000000000001.db"_s);
  int acknowledged = 0;
  int acknowledged_in_all = 0;  // over every run: a loaded machine may see none in the last few
  for (int kill = 0; kill < 40; ++kill) {
    // Every fourth run starts on a new file, and is killed soon, while it may be making it.
    const bool fresh = kill % 4 == 0;
    if (fresh) {
      RemoveFile(file);
      acknowledged = 0;
    }
    const QByteArrayList lines =
        kills.Run("ReceiptPoster", fresh ? std::chrono::milliseconds(3) : std::chrono::milliseconds(40));
    if (!lines.isEmpty()) acknowledged = lines.last().toInt();
    acknowledged_in_all += static_cast<int>(lines.size());
    if (!FileExists(file)) {
      ASSERT_EQ(acknowledged, 0) << "the journal of acknowledged receipts is gone";
      continue;
    }
    Database db(file, Database::Mode::kExisting);
    Statement check = db.Prepare(u"PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    ASSERT_EQ(check.Text(0), u"ok");
    Statement rows = db.Prepare(u"SELECT count(*), coalesce(max(fdnumber), 0) FROM receipts");
    ASSERT_TRUE(rows.Step()) << "a journal without its tables after kill " << kill;
    const int found = static_cast<int>(rows.Integer(1));
    EXPECT_EQ(rows.Integer(0), found);
    ASSERT_GE(found, acknowledged) << "an acknowledged receipt is lost";
    ASSERT_LE(found, acknowledged + 1);
    acknowledged = found;
  }
  EXPECT_GT(acknowledged_in_all, 0) << "no write was acknowledged before a kill";
  TRecDB db;
  db.SetFileName(file);
  if (acknowledged > 0) {
    EXPECT_EQ(db.FindReceipt(acknowledged).RecText, Receipt(acknowledged).RecText);
  }
}

TEST(ReceiptDBKill, AFullDiskRefusesTheReceiptAndKeepsTheOthers) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  TRecDB db;
  db.SetFileName(disk.Path(u"FS0000000000000001.db"_s));
  ASSERT_TRUE(db.CreateDBIfMissing());
  ASSERT_TRUE(db.PostReceipt(Receipt(1)));
  disk.Fill(3000);
  uint32_t number = 2;
  while (number < 100 && db.PostReceipt(Receipt(number))) ++number;
  ASSERT_LT(number, 100u) << "a full disk took every receipt";
  EXPECT_FALSE(db.FindReceipt(number).IsFound);
  for (uint32_t kept = 1; kept < number; ++kept) EXPECT_TRUE(db.FindReceipt(kept).IsFound) << kept;
  RemoveFile(disk.Path(u"filler"_s));
  EXPECT_TRUE(db.PostReceipt(Receipt(number)));
  EXPECT_TRUE(db.FindReceipt(number).IsFound);
}

}  // namespace
}  // namespace tillon::driver
