// Two programs post to one receipt journal at once, each finding it missing first.
#include <QStandardPaths>

#include "driver/model/receipt_db.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

constexpr int kReceipts = 60;

// Run by the test below in a process of its own: "home;file;first number".
TILLON_TEST_CHILD(ReceiptWriter) {
  const QStringList job = qEnvironmentVariable("TILLON_RECEIPT_WRITER").split(u';');
  if (job.size() != 3) return 2;
  qputenv("TILLON_HOME", job[0].toUtf8());  // the one state folder, so the one named lock
  TRecDB db;
  db.SetFileName(job[1]);
  for (uint32_t number = job[2].toUInt(); number < job[2].toUInt() + kReceipts; ++number) {
    db.CreateDBIfMissing();
    TReceiptDBRec rec;
    rec.FDNumber = number;
    rec.RecText = u"ЧЕК " + QString::number(number);
    rec.RecDateTime = DateTime::Make(2026, 12, 28, 12);
    rec.Summ = Currency(int32_t(number));
    EXPECT_TRUE(db.PostReceipt(rec));
  }
  return 0;
}

TEST(ReceiptDBProcesses, TwoWritersAtOnceKeepEveryReceipt) {
  const QString file = TestPath(u"FS0000000000000001.db"_s);
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (const int first : {1000, 2000}) {
    ProcessOptions options;
    options.environment[u"TILLON_RECEIPT_WRITER"_s] =
        TestPath() + u';' + file + u';' + QString::number(first);
    options.output = ChildStream::kDiscarded;
    writers.push_back(
        std::make_unique<ChildProcess>(ProgramPath(), ChildArguments("ReceiptWriter"), options));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);

  // What the system's own shell sees in the file.
  const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
  if (!shell.isEmpty()) {
    const ProcessResult result =
        RunProcess(shell, {file, u"SELECT count(*), count(DISTINCT fdnumber) FROM receipts;"_s});
    EXPECT_EQ(result.output.trimmed(),
              QByteArray::number(2 * kReceipts) + '|' + QByteArray::number(2 * kReceipts));
  }
  TRecDB db;
  db.SetFileName(file);
  EXPECT_EQ(db.FindReceipt(2017).RecText, u"ЧЕК 2017");
}

}  // namespace
}  // namespace tillon::driver
