#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cashier/frame/cloud_processor.h"
#include "cashier/frame/hex_digests.h"
#include "platform/automation/class_registry.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// A processor without a workplace: its database, and no worker.
class CloudDatabaseTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(processor_->InitDatabase()); }

  // A statement on a connection of the test's own.
  void Exec(const QString& statement) {
    const Variant db = sqlite_;
    const int handle = db.Call(u"Open", processor_->DatabasePath()).ToInt();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(db.Call(u"Exec", handle, statement), 0) << statement;
    db.Call(u"Close", handle);
  }

  void AddPart(int part, int count, const QByteArray& bytes) {
    Exec(u"INSERT INTO files VALUES ('f1', 'a.bin', %1, %2, '%3')"_s.arg(part).arg(count).arg(
        BytesToHex(bytes)));
  }

  const Variant sqlite_ = CreateObject(u"Tablora.SQLite3");
  std::unique_ptr<CloudProcessor> processor_ = std::make_unique<CloudProcessor>(
      sqlite_, TestPath(), QString(), u"Тиллон 5 - 8.3"_s, 5000351, CloudSettings());
};

TEST_F(CloudDatabaseTest, AFileIsSavedOnlyWhole) {
  const QString target = TestPath(u"a.bin"_s);
  AddPart(1, 3, "one");
  AddPart(3, 3, "three");
  ASSERT_TRUE(processor_->FileInfo());
  EXPECT_EQ(processor_->FileInfo()->second, u"a.bin"_s);
  // The second part is missing: no file, and the parts stay for when it comes.
  EXPECT_FALSE(processor_->SaveFile(u"f1"_s, target));
  EXPECT_FALSE(QFile::exists(target));
  // A part that came twice is taken once.
  AddPart(2, 3, "two");
  AddPart(2, 3, "two");
  ASSERT_TRUE(processor_->SaveFile(u"f1"_s, target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "onetwothree");
  EXPECT_FALSE(processor_->FileInfo());

  // An existing file is never overwritten, and the parts stay.
  AddPart(1, 1, "new");
  EXPECT_FALSE(processor_->SaveFile(u"f1"_s, target));
  EXPECT_TRUE(processor_->FileInfo());
  EXPECT_FALSE(processor_->SaveFile(u"none"_s, TestPath(u"b.bin"_s)));
}

TEST_F(CloudDatabaseTest, FilesAreQueuedInPartsAndTicketsFitAFrame) {
  const QString path = TestPath(u"big.bin"_s);
  for (const qsizetype size : {qsizetype(130001), qsizetype(0)}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'z'));
    file.close();
    const int64_t before = processor_->Setting(u"TICKET_QEUE", {}).ToInt64();
    ASSERT_TRUE(processor_->SendFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(processor_->Setting(u"ticket_qeue", {}).ToInt64() - before, size == 0 ? 0 : 3);
  }
  EXPECT_FALSE(processor_->SendFile(TestPath(u"missing.bin"_s)));
  // A source that can be read but not removed is still queued once, and the call says so: a
  // false answer would have the configuration queue it a second time.
  const int64_t before = processor_->Setting(u"ticket_qeue", {}).ToInt64();
  ASSERT_TRUE(processor_->SendFile(u"/proc/self/status"_s));
  EXPECT_EQ(processor_->Setting(u"ticket_qeue", {}).ToInt64() - before, 1);
  // A ticket too long for the short length is refused rather than wrapped.
  EXPECT_FALSE(processor_->QueueTicket(TlvItem::Binary(2857, QByteArray(0x10000, 'x'))));
  EXPECT_EQ(processor_->Setting(u"ticket_qeue", {}).ToInt64(), 4);
}

TEST_F(CloudDatabaseTest, UpdatesJoinOnlyInTurnAndLock) {
  const QString target = TestPath(u"update.bin"_s);
  const auto add = [&](int version, int part, int count, const char* bytes) {
    Exec(u"INSERT INTO updates VALUES ('1700000000', 'Тиллон 5 - 8.3', %1, %2, %3, '%4')"_s.arg(version)
             .arg(part)
             .arg(count)
             .arg(BytesToHex(QByteArray(bytes))));
  };
  add(7, 1, 4, "a");
  add(7, 2, 4, "b");
  add(7, 4, 4, "d");
  // A part missing: false, and no file at the target, not even the one that stood there.
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("stale");
  old.close();
  EXPECT_FALSE(processor_->SaveUpdate(target));
  EXPECT_FALSE(QFile::exists(target));
  ASSERT_TRUE(processor_->StoredUpdate());
  EXPECT_EQ(processor_->StoredUpdate()->part, 4);
  EXPECT_TRUE(processor_->StoredUpdate()->ready);
  add(7, 3, 4, "c");
  ASSERT_TRUE(processor_->SaveUpdate(target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "abcd");
  // Saved: the parts are gone and the lock holds the configuration's version.
  ASSERT_TRUE(processor_->StoredUpdate());
  EXPECT_EQ(processor_->StoredUpdate()->version, 5000351u);
  EXPECT_FALSE(processor_->StoredUpdate()->ready);
  processor_->ReleaseUpdateLock();
  EXPECT_FALSE(processor_->StoredUpdate());
}

TEST(CloudDatabase, ThePlaceOfTheFile) {
  const QString components = TestPath(u"components"_s), base = TestPath(u"base"_s);
  ASSERT_TRUE(QDir().mkpath(components) && QDir().mkpath(base));
  QFile(base + u"/cloud1c.sqlite").open(QIODevice::WriteOnly);
  const CloudProcessor found(Variant(), components, base, {}, 0, {});
  EXPECT_EQ(found.DatabasePath(), base + u"/cloud1c.sqlite");
  const CloudProcessor created(Variant(), components, TestPath(u"other"_s), {}, 0, {});
  EXPECT_EQ(created.DatabasePath(), components + u"/cloud1c.sqlite");
}

}  // namespace
}  // namespace tillon::tallix
