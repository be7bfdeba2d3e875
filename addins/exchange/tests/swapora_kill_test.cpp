// A receiver of files by mail killed with SIGKILL at random moments of its receives and its
// confirmations, against real mail servers: the files hold whole records but for the end of a
// write that the next step takes back, and after the next exchange every record is in the file
// once, in its order. A download from a real FTP server killed at each of its calls leaves nothing
// that the next download does not take away.
#include <QDir>
#include <QFile>
#include <future>
#include <map>
#include <set>

#include "addins/exchange/ftp_collector.h"
#include "addins/exchange/mail.h"
#include "addins/exchange/mail_collector.h"
#include "addins/exchange/waiting_file.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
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

// Sends "a.txt" once, by the add-in's SendEMail, and says how the send ended.
TILLON_TEST_CHILD(MailSender) {
  std::promise<QString> ended;
  bool told = false;
  swapora::MailCollector collector([&](const QString&, const QString& message, const QString&) {
    if ((message == u"Done" || message == u"Error") && !std::exchange(told, true)) ended.set_value(message);
  });
  const swapora::MailServer server{.host = u"127.0.0.1"_s,
                                   .port = qEnvironmentVariable("SWAPORA_SMTP_PORT").toInt(),
                                   .mailbox = u"till@shop.test"_s};
  Acknowledge("sending");
  if (collector.StartSend(server, Local(), 0, u"hq@shop.test"_s) <= 0) return 1;
  Acknowledge(ended.get_future().get().toUtf8());
  return 0;
}

// A send killed at each of its socket and file calls in turn, then sent again: the mail reaches the
// mailbox once, the file and its mark are gone, and a second mail is left only by a kill while the
// reply to the end of the data was on its way, before the file could be marked as sent.
TEST_F(SwaporaKill, ASendKilledAfterTheServerTookTheMailIsNeverMailedAgain) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QByteArray payload = "the day's sales\r\n";
  const QString trace = TestPath(u"calls.txt"_s);
  const ProcessOptions options{.environment = {{u"SWAPORA_SMTP_PORT"_s, QString::number(servers_->Port())}}};
  const auto mails = [&] {
    int count = 0;
    for (const QString& folder : {u"/new"_s, u"/cur"_s}) {
      for (const QString& name : QDir(maildir_ + folder).entryList(QDir::Files)) {
        count += ReadFile(maildir_ + folder + u"/" + name).contains("Subject: ##@@&&a.txt");
        QFile::remove(maildir_ + folder + u"/" + name);
      }
    }
    return count;
  };
  const auto send = [&](const QStringList& strace) {
    return RunProcess(u"strace"_s,
                      QStringList{u"-f"_s, u"-qq"_s, u"-s"_s, u"256"_s, u"-o"_s, trace} + strace +
                          StraceChildOptions() + QStringList{ProgramPath()} + ChildArguments("MailSender"),
                      {}, options);
  };
  const QString calls = u"sendto,recvfrom,renameat2,unlinkat,fsync,fdatasync"_s;
  // A send first that makes what only the first send makes (the folder that the copies to send lie
  // in), so that the calls counted are those of every later send.
  ReplaceFile(Local(), payload);
  ASSERT_TRUE(send({u"-e"_s, u"trace=none"_s}).output.contains("Done"));
  ASSERT_EQ(mails(), 1);
  ReplaceFile(Local(), payload);
  ASSERT_TRUE(send({u"-e"_s, u"trace="_s + calls}).output.contains("Done"));
  ASSERT_EQ(mails(), 1);
  // Each call, counted in the thread that sends; and those from the end of the data to the rename
  // that marks the file, where a kill leaves the mail the server's and the file not yet marked.
  std::map<QByteArray, std::map<QByteArray, int>> counted;  // thread, call: count
  QByteArray sender;
  std::set<std::pair<QByteArray, int>> unmarked;
  bool after_data = false;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    const QByteArray simple = line.simplified();
    const QByteArray thread = simple.left(simple.indexOf(' '));
    const QByteArray call = simple.mid(simple.indexOf(' ') + 1).split('(').first();
    if (!calls.toLatin1().split(',').contains(call)) continue;
    const int n = ++counted[thread][call];
    if (call == "sendto") {
      sender = thread;
      after_data = line.contains(".\\r\\n\", ");  // the line that ends the data
    } else if (after_data) {
      unmarked.insert({call, n});
      after_data = call != "renameat2";  // a kill within the rename itself may still leave it undone
    }
  }
  ASSERT_FALSE(sender.isEmpty());
  ASSERT_FALSE(unmarked.empty()) << "no reply to the end of the data was seen";
  int points = 0, windows = 0;
  std::vector<std::string> damaged;
  for (const auto& [call, count] : counted[sender]) {
    for (int n = 1; n <= count; ++n) {
      ++points;
      const std::string where = call.toStdString() + " " + std::to_string(n) + " of " + std::to_string(count);
      ReplaceFile(Local(), payload);
      const ProcessResult killed =
          send({u"-e"_s, u"trace="_s + QString::fromLatin1(call), u"-e"_s,
                u"inject=%1:signal=KILL:when=%2"_s.arg(QString::fromLatin1(call)).arg(n)});
      if (killed.output.contains("Done") || killed.output.contains("Error")) {
        damaged.push_back(where + ": not killed");
        mails();
        continue;
      }
      const int taken = mails();
      const bool file = FileExists(Local());
      if (taken == 1 && file) {
        // The server has the mail and the file was not marked: the window that is left.
        if (!unmarked.contains({call, n}))
          damaged.push_back(where + ": the mail went out and the file was not marked");
        ++windows;
        RemoveFile(Local());
        continue;
      }
      const ProcessResult next = send({u"-e"_s, u"trace=none"_s});
      const int again = mails();
      if (taken + again != 1) damaged.push_back(where + ": " + std::to_string(taken + again) + " mails");
      if (!next.output.contains(taken + again == 1 ? "Done" : "Error"))
        damaged.push_back(where + ": the next send said " + next.output.toStdString());
      if (FileExists(Local()) ||
          !QDir(TestPath(u"local"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        damaged.push_back(where + ": the file or its mark is left");
    }
  }
  RecordProperty("kill points, within the reply to the data",
                 std::to_string(points) + ", " + std::to_string(windows));
  std::string listed;
  for (const std::string& damage : damaged) listed += damage + "\n";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << listed;
}

// Downloads "/out/up.bin" into "local/down.bin" once and says how the download ended.
TILLON_TEST_CHILD(FtpDownloader) {
  std::promise<QString> ended;
  bool told = false;
  swapora::FtpCollector collector([&](const QString&, const QString& message, const QString&) {
    if ((message == u"Done" || message == u"Error") && !std::exchange(told, true)) ended.set_value(message);
  });
  const swapora::FtpServer server{
      .host = u"127.0.0.1"_s,
      .port = static_cast<uint16_t>(qEnvironmentVariable("SWAPORA_FTP_PORT").toInt()),
      .passive = true,
      .user = u"cashier"_s,
      .password = u"s3cret"_s};
  if (collector.StartDownload(server, u"/out/up.bin"_s, 0, 0, TestPath(u"local/down.bin"_s)) <= 0) return 1;
  Acknowledge(ended.get_future().get().toUtf8());
  return 0;
}

// A download killed at each write (a sample of them but in the soak), sync and rename of the thread
// that writes its draft leaves at most that draft, unlocked, and the next download into the folder
// takes it away and ends whole; a draft that another download holds locked meanwhile stays.
TEST(SwaporaDownloadKill, TheNextDownloadTakesAwayTheDraftAKillLeft) {
  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString root = TestPath(u"ftp"_s);
  MakeFolders(root + u"/out");
  MakeFolders(TestPath(u"local"_s));
  QByteArray payload;
  for (int n = 0; payload.size() < 200000; ++n) payload += QByteArray::number(n) + ';';
  payload.truncate(200000);
  ReplaceFile(root + u"/out/up.bin.$1", payload);
  PythonPeer ftp(u"stands/exchange/real_ftp.py"_s, {root, u"cashier"_s, u"s3cret"_s});
  const ProcessOptions options{.environment = {{u"SWAPORA_FTP_PORT"_s, QString::number(ftp.Port())}}};
  const QString trace = TestPath(u"calls.txt"_s);
  const auto download = [&](const QStringList& strace) {
    return RunProcess(u"strace"_s,
                      QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, trace} + strace + StraceChildOptions() +
                          QStringList{ProgramPath()} + ChildArguments("FtpDownloader"),
                      {}, options)
        .output;
  };
  const auto local = [] {
    return QDir(TestPath(u"local"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System);
  };
  const auto downloaded_whole = [&] {
    const bool whole = download({u"-e"_s, u"trace=none"_s}).contains("Done") &&
                       TryReadFile(TestPath(u"local/down.bin"_s)) == payload;
    RemoveFile(TestPath(u"local/down.bin"_s));
    return whole;
  };
  const QString calls = u"write,fdatasync,renameat2"_s;
  ASSERT_TRUE(download({u"-e"_s, u"trace="_s + calls}).contains("Done"));
  RemoveFile(TestPath(u"local/down.bin"_s));
  // The calls of the thread that writes the draft: the one that writes most.
  std::map<QByteArray, std::map<QByteArray, int>> counted;  // thread, call: count
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    const QByteArray simple = line.simplified();
    const QByteArray call = simple.mid(simple.indexOf(' ') + 1).split('(').first();
    if (calls.toLatin1().split(',').contains(call)) ++counted[simple.left(simple.indexOf(' '))][call];
  }
  const auto writer = std::ranges::max_element(
      counted, [](const auto& a, const auto& b) { return a.second.at("write") < b.second.at("write"); });
  ASSERT_NE(writer, counted.end());
  ASSERT_GT(writer->second["write"], 8) << "the draft is written in one piece";
  ASSERT_GE(writer->second["renameat2"], 1);
  // Every sync and rename; of the writes, which are alike but for how much the draft holds, a sample
  // but in the soak.
  const SweepSample sample("kills of a download's writes", 3);
  int points = 0, left = 0;
  std::vector<std::string> damaged;
  for (const auto& [call, count] : writer->second) {
    for (int n = 1; n <= count; ++n) {
      if (call == "write" && !sample.Takes(n - 1)) continue;
      ++points;
      const std::string where = call.toStdString() + " " + std::to_string(n) + " of " + std::to_string(count);
      const QByteArray killed =
          download({u"-e"_s, u"trace="_s + QString::fromLatin1(call), u"-e"_s,
                    u"inject=%1:signal=KILL:when=%2"_s.arg(QString::fromLatin1(call)).arg(n)});
      if (killed.contains("Done") || killed.contains("Error")) damaged.push_back(where + ": not killed");
      const QStringList after_kill = local();
      left += !after_kill.isEmpty();
      if (after_kill.size() > 1 || (after_kill.size() == 1 && !after_kill[0].startsWith(u".tillon-")))
        damaged.push_back(where + ": the kill left " + after_kill.join(u' ').toStdString());
      if (!downloaded_whole()) damaged.push_back(where + ": the next download did not end whole");
      if (!local().isEmpty())
        damaged.push_back(where + ": the next download left " + local().join(u' ').toStdString());
    }
  }
  RecordProperty("kill points, leaving a draft", std::to_string(points) + ", " + std::to_string(left));
  std::string listed;
  for (const std::string& damage : damaged) listed += damage + "\n";
  EXPECT_TRUE(damaged.empty()) << damaged.size() << " of " << points << ":\n" << listed;
  EXPECT_GT(left, 0) << "no kill fell where a draft is left";

  // Another download's draft, still locked, stays; once its writer is gone, the next takes it away.
  const HeldFolder folder = HeldFolder::Open(TestPath(u"local"_s));
  const QString held_name = DraftName();
  {
    HeldFile held = folder.CreateFile(held_name);
    ASSERT_TRUE(TryLockExclusive(held));
    EXPECT_TRUE(downloaded_whole());
    EXPECT_EQ(local(), QStringList{held_name});
  }
  EXPECT_TRUE(downloaded_whole());
  EXPECT_EQ(local(), QStringList());
}

}  // namespace
}  // namespace tillon
