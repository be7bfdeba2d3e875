// The waiting file of mailed files and the records that settle a step cut short, each state that a
// crash can leave set up by hand, so that every one is met in every run.
#include <QDir>
#include <thread>

#include "addins/exchange/waiting_file.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

class SwaporaWaitingFile : public testing::Test {
 protected:
  void SetUp() override { MakeFolders(TestPath(u"local"_s)); }
  static QString Local() { return TestPath(u"local/a.txt"_s); }
  static QString Waiting() { return swapora::WaitingFileOf(Local()); }
  // The file, its folder held anew for each step, as each receive holds it.
  static swapora::LocalFile Here() { return swapora::LocalFile(Local()); }
  static QByteArray Read(const QString& path) { return TryReadFile(path).value_or("<missing>"); }
  static QStringList Drafts() {
    return QDir(TestPath(u"local"_s)).entryList({u".*"_s}, QDir::Files | QDir::Hidden | QDir::System);
  }
};

// A disk that fills at each few bytes of a receive's record and of a confirmation: each step is
// whole or leaves the file, the waiting file and the records as they were, and no draft stays.
TEST_F(SwaporaWaitingFile, AFullDiskLeavesTheOldOrTheNewAndNoDraft) {
  const QByteArray one = swapora::MailDigest("one");
  int begun = 0, confirmed = 0, runs = 0;
  for (int64_t room = 0; room < 200; room += 3, ++runs) {
    SCOPED_TRACE(room);
    QDir(TestPath(u"local"_s)).removeRecursively();
    MakeFolders(TestPath(u"local"_s));
    ReplaceFile(Local(), "old\r\n");
    ReplaceFile(Waiting(), "first;");
    EmulateSmallDisk(TestPath(u"local"_s), FileSize(Local()) + FileSize(Waiting()) + room);
    bool receive = true;
    try {
      swapora::BeginReceive(Here(), 6, 8, {one});
    } catch (const std::exception&) {
      receive = false;
    }
    begun += receive;
    EXPECT_EQ(swapora::ReceiveUnsettled(Here()), receive);
    EXPECT_EQ(Drafts(), QStringList()) << "a record's draft left";
    if (receive) swapora::EndReceive(Here());
    bool confirm = true;
    try {
      swapora::ConfirmWaitingFile(Local());
    } catch (const std::exception&) {
      confirm = false;
    }
    confirmed += confirm;
    EmulateSmallDisk({}, 0);
    EXPECT_EQ(Read(Local()), confirm ? "old\r\nfirst;" : "old\r\n");
    EXPECT_EQ(Read(Waiting()), confirm ? "<missing>" : "first;");
    EXPECT_FALSE(FileExists(Waiting() + u".confirming"));
    EXPECT_EQ(Drafts(), QStringList()) << "a record's draft left";
  }
  EXPECT_GT(begun, 0);
  EXPECT_LT(begun, runs);
  EXPECT_GT(confirmed, 0);
  EXPECT_LT(confirmed, runs);
  std::printf("%d rooms: %d records and %d confirmations whole, the rest as they were\n", runs, begun,
              confirmed);
}

// A confirmation killed after its record: before its append, within it, after it, and after the
// waiting file went. The next confirmation puts the mails in once.
TEST_F(SwaporaWaitingFile, AConfirmationCutShortIsTakenBackOrKept) {
  struct Case {
    const char* what;
    QByteArray file;  // as the kill left it
    bool waiting_left;
  };
  const Case cases[] = {
      {"before the append", "old\r\n", true},
      {"within the append", "old\r\nfir", true},
      {"after the append", "old\r\nfirst;", true},
      {"after the waiting file went", "old\r\nfirst;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceFile(Local(), c.file);
    if (c.waiting_left) {
      ReplaceFile(Waiting(), "first;");
    } else {
      RemoveFile(Waiting());
    }
    ReplaceFile(Waiting() + u".confirming", "5\n");
    if (c.waiting_left) {
      EXPECT_NO_THROW(swapora::ConfirmWaitingFile(Local()));
    } else {
      EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local())) << "nothing waits";
    }
    EXPECT_EQ(Read(Local()), "old\r\nfirst;");
    EXPECT_FALSE(FileExists(Waiting()));
    EXPECT_FALSE(FileExists(Waiting() + u".confirming"));
  }
}

// A receive's record left by a kill or by a server that kept some of its mails. An append that did
// not end whole is cut back; once whole, the mails of the record that the mailbox still has are in
// the waiting file already and are given back to be deleted, not appended; those gone are settled.
// Until a receive has settled it, a confirmation is refused and moves nothing.
TEST_F(SwaporaWaitingFile, AReceiveCutShortKeepsEachMailOnce) {
  const QByteArray one = swapora::MailDigest("one");
  const QByteArray two = swapora::MailDigest("two");
  const QByteArray other = swapora::MailDigest("other");
  struct Case {
    const char* what;
    QByteArray waiting;  // as the receive left it, "kept;" before its append of "one;two;"
    QList<QByteArray> present;
    QByteArray waiting_after;
    QList<QByteArray> held;  // given back, and named by the record that stays
  };
  const Case cases[] = {
      {"killed within the append, its mails there", "kept;one;t", {one, two}, "kept;", {}},
      {"killed before the append", "kept;", {one, two, other}, "kept;", {}},
      {"whole, its mails there", "kept;one;two;", {other, two, one}, "kept;one;two;", {one, two}},
      {"whole, one mail deleted", "kept;one;two;", {two}, "kept;one;two;", {two}},
      {"whole, its mails deleted", "kept;one;two;", {other}, "kept;one;two;", {}},
      {"whole, the mailbox empty", "kept;one;two;", {}, "kept;one;two;", {}},
      {"whole, a mail there twice", "kept;one;two;", {one, one}, "kept;one;two;", {one}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceFile(Waiting(), c.waiting);
    swapora::BeginReceive(Here(), 5, 8, {one, two});
    EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local()));
    EXPECT_EQ(Read(Waiting()), c.waiting);
    EXPECT_FALSE(FileExists(Local()));
    EXPECT_EQ(swapora::SettleReceive(Here(), c.present), c.held);
    EXPECT_EQ(Read(Waiting()), c.waiting_after);
    EXPECT_EQ(swapora::ReceiveUnsettled(Here()), !c.held.isEmpty());
    // Settling again finds the same: nothing is cut twice or forgotten.
    EXPECT_EQ(swapora::SettleReceive(Here(), c.present), c.held);
    EXPECT_EQ(Read(Waiting()), c.waiting_after);
    swapora::EndReceive(Here());
  }
  // A waiting file that the receive made goes when its append is cut back.
  RemoveFile(Waiting());
  swapora::BeginReceive(Here(), -1, 4, {one});
  ReplaceFile(Waiting(), "on");
  EXPECT_TRUE(swapora::SettleReceive(Here(), {one}).isEmpty());
  EXPECT_FALSE(FileExists(Waiting()));
  EXPECT_FALSE(swapora::ReceiveUnsettled(Here()));
}

// A receive that deletes a mail held from before along with one it appends: a torn append goes and
// the held mail stays named; taken back, the same; kept, the record names the mails the server kept.
TEST_F(SwaporaWaitingFile, AReceiveOfHeldMailsKeepsThemNamed) {
  const QByteArray held = swapora::MailDigest("held");
  const QByteArray fresh = swapora::MailDigest("fresh");
  ReplaceFile(Waiting(), "kept;held;fre");
  swapora::BeginReceive(Here(), 10, 6, {fresh}, {held});
  EXPECT_EQ(swapora::SettleReceive(Here(), {fresh, held}), QList<QByteArray>{held});
  EXPECT_EQ(Read(Waiting()), "kept;held;");

  AppendToFile(Waiting(), "fresh;");
  swapora::BeginReceive(Here(), 10, 6, {fresh}, {held});
  swapora::TakeBackReceive(Here());
  EXPECT_EQ(Read(Waiting()), "kept;held;");
  EXPECT_EQ(swapora::SettleReceive(Here(), {fresh, held}), QList<QByteArray>{held});

  AppendToFile(Waiting(), "fresh;");
  swapora::BeginReceive(Here(), 10, 6, {fresh}, {held});
  swapora::KeepReceive(Here(), {fresh});
  EXPECT_EQ(Read(Waiting()), "kept;held;fresh;");
  EXPECT_EQ(swapora::SettleReceive(Here(), {fresh, held}), QList<QByteArray>{fresh});
  swapora::KeepReceive(Here(), {});
  EXPECT_FALSE(swapora::ReceiveUnsettled(Here()));
  EXPECT_NO_THROW(swapora::ConfirmWaitingFile(Local()));
  EXPECT_EQ(Read(Local()), "kept;held;fresh;");
}

// A confirmation while a receive of the same file writes is refused, and the waiting file with
// what the receive appends stays; another file's is confirmed meanwhile.
TEST_F(SwaporaWaitingFile, AConfirmationDuringAReceiveOfItsFileIsRefused) {
  const QString other = TestPath(u"local/b.txt"_s);
  ReplaceFile(Waiting(), "first;");
  ReplaceFile(swapora::WaitingFileOf(other), "other;");
  {
    const swapora::WaitingFileTurn receive(Local());
    EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local()));
    EXPECT_NO_THROW(swapora::ConfirmWaitingFile(other));
    AppendToFile(Waiting(), "second;");
  }
  EXPECT_EQ(Read(other), "other;");
  EXPECT_NO_THROW(swapora::ConfirmWaitingFile(Local()));
  EXPECT_EQ(Read(Local()), "first;second;");
  // A receive waits for its turn, which a confirmation gives back whatever its outcome.
  EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local()));
  std::jthread receive([] { const swapora::WaitingFileTurn turn(Local()); });
  receive.join();
}

}  // namespace
}  // namespace tillon
