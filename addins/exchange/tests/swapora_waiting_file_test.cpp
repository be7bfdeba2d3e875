// The waiting file of mailed files and the records that settle a step cut short, each state that a
// crash can leave set up by hand, so that every one is met in every run.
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
  static QByteArray Read(const QString& path) { return TryReadFile(path).value_or("<missing>"); }
};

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

// A receive killed after its record: its mails still on the server mean that the server kept them
// and they come again, so what it appended goes; gone, they mean that it is whole. Until a receive
// has settled it, a confirmation is refused and moves nothing.
TEST_F(SwaporaWaitingFile, AReceiveCutShortIsTakenBackWhenItsMailsStayed) {
  struct Case {
    const char* what;
    QSet<QByteArray> present;
    QByteArray waiting_after;
  };
  const QByteArray mail = "Subject: ##@@&&a.txt\r\n\r\n...";
  const Case cases[] = {
      {"its mail stayed", {swapora::MailDigest(mail), swapora::MailDigest("another")}, "kept;"},
      {"its mail was deleted", {swapora::MailDigest("another")}, "kept;taken;"},
      {"the mailbox is empty", {}, "kept;taken;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceFile(Waiting(), "kept;taken;");
    swapora::BeginReceive(Local(), 5, {swapora::MailDigest(mail)});
    EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local()));
    EXPECT_EQ(Read(Waiting()), "kept;taken;");
    EXPECT_FALSE(FileExists(Local()));
    swapora::SettleReceive(Local(), c.present);
    EXPECT_EQ(Read(Waiting()), c.waiting_after);
    EXPECT_FALSE(swapora::ReceiveUnsettled(Local()));
  }
  // A waiting file that the receive made goes when the receive is taken back.
  RemoveFile(Waiting());
  swapora::BeginReceive(Local(), -1, {swapora::MailDigest(mail)});
  ReplaceFile(Waiting(), "tak");
  swapora::SettleReceive(Local(), {swapora::MailDigest(mail)});
  EXPECT_FALSE(FileExists(Waiting()));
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
