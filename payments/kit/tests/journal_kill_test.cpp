// The fixed-width journal of payments when its writer is killed at random moments, and on a full disk.
#include "payments/kit/fixed_width_journal.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::payments {
namespace {

// Wide enough that a record now and then crosses a page of the file.
FixedWidthJournal Journal(const QString& folder) {
  return FixedWidthJournal(folder + u"/journal.txt"_s, {10, 20, 1500});
}

JournalRecord Record(int n) {
  return {QByteArray::number(n), "RRN" + QByteArray::number(1000000 + n), QByteArray(1000 + n % 400, 'p')};
}

std::optional<JournalRecord> Find(const FixedWidthJournal& journal, int n) {
  return journal.Find([&](const JournalRecord& record) { return record[0] == QByteArray::number(n); });
}

TILLON_TEST_CHILD(PaymentJournalAppender) {
  const FixedWidthJournal journal = Journal(TestPath());
  int n = qEnvironmentVariableIntValue("JOURNAL_NEXT");
  Acknowledge("ready");
  for (;; ++n) {
    if (!journal.Append(Record(n))) return 3;
    Acknowledge(QByteArray::number(n));
  }
}

TEST(PaymentJournalKill, EveryAcknowledgedRecordIsFoundWhole) {
  KillSeries kills;
  const FixedWidthJournal journal = Journal(TestPath());
  int acknowledged = 0;
  for (int kill = 0; kill < 30; ++kill) {
    const QByteArrayList lines =
        kills.Run("PaymentJournalAppender", std::chrono::milliseconds(40),
                  {.environment = {{u"JOURNAL_NEXT"_s, QString::number(acknowledged + 1)}}});
    if (!lines.isEmpty()) acknowledged = lines.last().toInt();
    for (int n = std::max(1, acknowledged - 3); n <= acknowledged; ++n) {
      ASSERT_EQ(Find(journal, n), Record(n)) << "kill " << kill;
    }
    if (Find(journal, acknowledged + 1)) ++acknowledged;  // written whole, killed before it said so
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
  ASSERT_TRUE(journal.Append(Record(acknowledged + 1)));
  EXPECT_EQ(FileSize(journal.Path()), (acknowledged + 1) * journal.RecordSize());
  int read = 0, in_order = 0;
  journal.Find([&](const JournalRecord& record) {
    in_order += record == Record(++read);
    return false;
  });
  EXPECT_EQ(in_order, acknowledged + 1);
}

TEST(PaymentJournalKill, AFullDiskRefusesTheRecordAndLeavesTheJournalAsItWas) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  const FixedWidthJournal journal = Journal(disk.Path());
  ASSERT_TRUE(journal.Append(Record(1)));
  disk.Fill(journal.RecordSize() * 2 + 100);
  int n = 2;
  while (n < 100 && journal.Append(Record(n))) ++n;
  ASSERT_LT(n, 100) << "a full disk took every record";
  EXPECT_EQ(FileSize(journal.Path()), (n - 1) * journal.RecordSize());
  RemoveFile(disk.Path(u"filler"_s));
  ASSERT_TRUE(journal.Append(Record(n)));
  EXPECT_EQ(Find(journal, n), Record(n));
}

}  // namespace
}  // namespace tillon::payments
