// A receiver of files by mail killed with SIGKILL at random moments of its receives and its
// confirmations, against real mail servers: the files hold whole records but for the end of a
// write that the next step takes back, and after the next exchange every record is in the file
// once, in its order.
#include <QDir>

#include "addins/exchange/mail.h"
#include "addins/exchange/waiting_file.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr int kKills = 24;
// The size of the records in the running test: a receive's write is its deletes of many small
// mails, a confirmation's its append of a few large ones.
qsizetype record_bytes = 1'000'000;

// Record `n`, large enough in a confirmation that writing it takes many system calls.
QByteArray Record(int n) {
  return "record " + QByteArray::number(n) + ' ' +
         QByteArray(record_bytes + n, static_cast<char>('a' + n % 26)) + "\r\n";
}

// How many records `content` holds whole, one after another from record `first` on; -1 when
// anything else is there, a torn record too.
int Records(const QByteArray& content, int first = 1) {
  int n = first;
  for (qsizetype at = 0; at < content.size(); ++n) {
    const QByteArray record = Record(n);
    if (content.mid(at, record.size()) != record) return -1;
    at += record.size();
  }
  return n - first;
}

int FirstRecord(const QByteArray& content) {
  if (!content.startsWith("record ")) return 0;
  return content.mid(7, content.indexOf(' ', 7) - 7).toInt();
}

QString Local() { return TestPath(u"local/a.txt"_s); }
QString Waiting() { return swapora::WaitingFileOf(Local()); }

swapora::MailServer Server(int port) {
  return {.host = u"127.0.0.1"_s, .user = u"shop"_s, .password = u"p0p"_s, .port = port};
}

const swapora::MailLog kQuiet = [](const QString&) {};

// Collects "a.txt" until it is killed. A first session, which takes nothing, sets up what a
// process and the server do once, so that the kills fall within the receives.
TILLON_TEST_CHILD(MailReceiver) {
  const swapora::MailServer server = Server(qEnvironmentVariable("SWAPORA_POP3_PORT").toInt());
  swapora::MailWaits(server, TestPath(u"local/other.txt"_s), kQuiet);
  Acknowledge("ready");
  for (;;) Acknowledge("received " + QByteArray::number(swapora::CollectFiles(server, Local(), kQuiet)));
}

// Confirms "a.txt" until it is killed; only the first finds a waiting file.
TILLON_TEST_CHILD(MailConfirmer) {
  Acknowledge("ready");
  for (;;) {
    try {
      swapora::ConfirmWaitingFile(Local());
      Acknowledge("confirmed");
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

class SwaporaKill : public testing::Test {
 protected:
  void SetUp() override {
    servers_.emplace(u"stands/exchange/real_mail.py"_s, QStringList{u"shop"_s, u"p0p"_s});
    pop3_ = servers_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).toInt();
    maildir_ = QString::fromUtf8(
        servers_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).trimmed());
    ASSERT_GT(pop3_, 0);
    ASSERT_TRUE(QDir(maildir_ + u"/new"_s).exists());
    MakeFolders(TestPath(u"local"_s));
  }

  // The next records, each in a marked mail as the sender mails it.
  void LeaveMails(int mails) {
    for (int mail = 0; mail < mails; ++mail) {
      ++left_;
      const QByteArray base64 = Record(left_).toBase64();
      QByteArray lines;
      for (qsizetype at = 0; at < base64.size(); at += 76) lines += base64.mid(at, 76) + "\r\n";
      ReplaceFile(maildir_ + u"/new/" + QString::number(left_).rightJustified(6, u'0'),
                  "From: <hq@shop.test>\r\nSubject: ##@@&&a.txt\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                  "Content-Type: application/octet-stream\r\n"
                  "Content-Disposition: attachment; filename=\"a.txt\"\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\n" +
                      lines + "--b--\r\n");
    }
  }

  // What a kill left: the file and the waiting file hold whole records, but for the end of a
  // write that the record of its step lets the next step take back. Counts the kills that fell
  // within such a write.
  void ExpectWholeRecords() {
    const bool confirming = FileExists(Waiting() + u".confirming");
    const bool receiving = FileExists(Waiting() + u".receiving");
    kills_in_writes_ += confirming || receiving;
    kills_leaving_drafts_ += !Drafts().isEmpty();
    if (!confirming) {
      EXPECT_GE(Records(TryReadFile(Local()).value_or(QByteArray())), 0) << "a torn file";
    }
    const QByteArray held = TryReadFile(Waiting()).value_or(QByteArray());
    if (!receiving && !held.isEmpty()) {
      EXPECT_GE(Records(held, FirstRecord(held)), 1) << "a torn waiting file";
    }
  }

  // The next exchange, a receive and then a confirmation, or a confirmation alone, settles what
  // the kill cut short: every record left so far is in the file once, and nothing else is left.
  void ExpectNextExchangeTakesEveryRecordOnce(bool receive_first) {
    if (receive_first || FileExists(Waiting() + u".receiving")) {
      const int received = swapora::CollectFiles(Server(pop3_), Local(), kQuiet);
      ASSERT_TRUE(received == 1 || received == -5) << received;
    }
    if (FileExists(Waiting())) {
      ASSERT_NO_THROW(swapora::ConfirmWaitingFile(Local()));
    } else {
      EXPECT_ANY_THROW(swapora::ConfirmWaitingFile(Local())) << "nothing to confirm";
    }
    ASSERT_EQ(Records(TryReadFile(Local()).value_or(QByteArray())), left_) << "a record lost or taken twice";
    EXPECT_FALSE(FileExists(Waiting()));
    EXPECT_FALSE(FileExists(Waiting() + u".receiving"));
    EXPECT_FALSE(FileExists(Waiting() + u".confirming"));
    EXPECT_EQ(Drafts(), QStringList()) << "a draft of a record that the kill left";
    EXPECT_TRUE(QDir(maildir_ + u"/new"_s).isEmpty() && QDir(maildir_ + u"/cur"_s).isEmpty())
        << "a mail not deleted";
  }

  // What a replace of a record leaves when it is killed between its draft and its rename.
  static QStringList Drafts() {
    return QDir(TestPath(u"local"_s)).entryList({u".*"_s}, QDir::Files | QDir::Hidden | QDir::System);
  }

  // A little more than the time that `step` takes on this machine.
  template <typename Step>
  static std::chrono::microseconds Timed(const Step& step) {
    const auto started = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) *
           5 / 4;
  }

  std::optional<PythonPeer> servers_;
  int pop3_ = 0;
  QString maildir_;
  int left_ = 0;
  int kills_in_writes_ = 0;
  int kills_leaving_drafts_ = 0;
};

TEST_F(SwaporaKill, AReceiveKilledIsTakenBackOrKept) {
  constexpr int kMails = 100;
  const uint32_t seed = KillSeed();
  SCOPED_TRACE(testing::Message() << "TILLON_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  record_bytes = 200;
  LeaveMails(kMails);
  std::chrono::microseconds longest = Timed([&] { swapora::CollectFiles(Server(pop3_), Local(), kQuiet); });
  ExpectNextExchangeTakesEveryRecordOnce(false);
  for (int kill = 0; kill < kKills && !HasFatalFailure(); ++kill) {
    SCOPED_TRACE(testing::Message() << "kill " << kill);
    LeaveMails(kMails);
    RunUntilKilled("MailReceiver", random, longest,
                   {.environment = {{u"SWAPORA_POP3_PORT"_s, QString::number(pop3_)}}});
    ExpectWholeRecords();
    ExpectNextExchangeTakesEveryRecordOnce(true);
  }
  std::printf("Kills within a receive's write: %d of %d, leaving a draft: %d\n", kills_in_writes_, kKills,
              kills_leaving_drafts_);
}

TEST_F(SwaporaKill, AConfirmationKilledIsTakenBackOrWhole) {
  const uint32_t seed = KillSeed();
  SCOPED_TRACE(testing::Message() << "TILLON_TEST_SEED=" << seed);
  std::mt19937 random(seed);
  record_bytes = 1'000'000;
  std::chrono::microseconds longest{};
  for (int kill = 0; kill < kKills && !HasFatalFailure(); ++kill) {
    SCOPED_TRACE(testing::Message() << "kill " << kill);
    LeaveMails(3);
    ASSERT_EQ(swapora::CollectFiles(Server(pop3_), Local(), kQuiet), 1);
    if (kill == 0) {
      longest = Timed([&] { swapora::ConfirmWaitingFile(Local()); });
      continue;
    }
    RunUntilKilled("MailConfirmer", random, longest);
    ExpectWholeRecords();
    ExpectNextExchangeTakesEveryRecordOnce(kill % 2 == 0);
  }
  std::printf("Kills within a confirmation's write: %d of %d, leaving a draft: %d\n", kills_in_writes_,
              kKills - 1, kills_leaving_drafts_);
}

}  // namespace
}  // namespace tillon
