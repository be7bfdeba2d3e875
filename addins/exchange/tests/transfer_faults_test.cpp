// A fault at every message that an FTP or mail server sends the exchange manager: a man in the
// middle between the collectors and the real servers drops, damages, repeats or cuts the n-th
// message of an exchange, for every n. A message is one reply (all lines of a multi-line one), one
// POP3 answer with its mail, or one FTP data connection. After each fault: no file is taken for
// whole when it is not, nothing is reported done that failed, the outcome comes within the
// add-in's own time-outs (set short), nothing is deleted on the server before it is stored, and the
// same exchange then works.
//
// Damage flips the low bit of the reply's first byte, which turns no refusal into a success (a 5 is
// read as a 4 and a 2 as a 3, a "+" or "-" becomes no answer at all); on a data connection it flips
// the first byte, which FTP, carrying no check, delivers as the server's.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>

#include "addins/exchange/ftp_collector.h"
#include "addins/exchange/mail_collector.h"
#include "host/testing/till_host.h"
#include "platform/io/tcp.h"
#include "platform/storage/registry.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

enum class Fault { kNone, kDrop, kDamage, kRepeat, kCut };
constexpr Fault kFaults[] = {Fault::kDrop, Fault::kDamage, Fault::kRepeat, Fault::kCut};
std::string FaultName(Fault fault) {
  constexpr const char* kNames[] = {"none", "drop", "damage", "repeat", "cut"};
  return kNames[static_cast<int>(fault)];
}

enum class Protocol { kFtp, kSmtp, kPop3 };

// Between the add-in and one server on loopback. Messages are numbered from 0 in the order in which
// the server sends them, across the connections of an exchange; the armed fault hits one of them.
// FTP passive replies are rewritten to a data listener of the proxy's own.
class FaultingProxy {
 public:
  FaultingProxy(Protocol protocol, uint16_t upstream) : protocol_(protocol), upstream_(upstream) {
    threads_.emplace_back([this](std::stop_token stop) { AcceptLoop(stop); });
  }
  ~FaultingProxy() {
    stop_.request_stop();
    std::list<std::jthread> threads;
    {
      const std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    threads.clear();  // joins; every connection ends on the stop, and no thread starts after it
  }

  uint16_t Port() const { return listener_.Port(); }

  // Waits until the server has closed every control connection that the proxy took, so that what
  // it does with what it was sent is done: a mail whose send failed after its end went out may
  // still be going into the mailbox after the client dropped the connection. False when one stays
  // open beyond `limit`.
  bool Settle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return settled_.wait_for(lock, limit, [&] { return open_ == 0; });
  }

  // Counts from 0 again; `fault` hits message `at`.
  void Arm(Fault fault, int at) {
    const std::lock_guard lock(mutex_);
    fault_ = fault;
    at_ = at;
    count_ = 0;
    stall_from_ = -1;
    labels_.clear();
  }
  // From message `at` on (counted since Arm), the server seems to stall for good: no message of
  // it comes through any more, on its connections or on new ones, greetings and all.
  void StallFrom(int at) {
    const std::lock_guard lock(mutex_);
    stall_from_ = at;
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }
  // The number of the `occurrence`-th message (from 0) since Arm that answered `command` ("RETR",
  // "greeting", or "data of STOR" for a data connection); -1 when none did.
  int Find(const QByteArray& command, int occurrence = 0) {
    const std::lock_guard lock(mutex_);
    for (int at = 0; at < static_cast<int>(labels_.size()); ++at) {
      if (labels_[at] == command && occurrence-- == 0) return at;
    }
    return -1;
  }
  // Runs `act` once, when the `occurrence`-th message (from 0) since now that answers `command`
  // has come from the server, before it goes on.
  void When(const QByteArray& command, int occurrence, std::function<void()> act) {
    const std::lock_guard lock(mutex_);
    hook_ = Hook{command, occurrence, std::move(act)};
  }
  // The number of the last message since Arm that answered `command`; -1 when none did.
  int FindLast(const QByteArray& command) {
    const std::lock_guard lock(mutex_);
    for (int at = static_cast<int>(labels_.size()) - 1; at >= 0; --at) {
      if (labels_[at] == command) return at;
    }
    return -1;
  }

 private:
  Fault Take(const QByteArray& label) {
    std::function<void()> act;
    Fault fault = Fault::kNone;
    {
      const std::lock_guard lock(mutex_);
      labels_.push_back(label);
      if (hook_ && hook_->command == label && hook_->occurrence-- == 0) {
        act = std::move(hook_->act);
        hook_.reset();
      }
      fault = count_ == at_ ? fault_ : Fault::kNone;
      if (stall_from_ >= 0 && count_ >= stall_from_) fault = Fault::kDrop;
      ++count_;
    }
    if (act) act();
    return fault;
  }
  void Spawn(std::function<void(std::stop_token)> work) {
    const std::lock_guard lock(mutex_);
    if (stop_.stop_requested()) return;
    threads_.emplace_back(std::move(work));
  }
  std::stop_token Stopping() const { return stop_.get_token(); }

  void AcceptLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::unique_ptr<TcpSocket> client = listener_.Accept(Deadline::After(100ms), Stopping());
      if (!client) continue;
      auto shared = std::make_shared<std::unique_ptr<TcpSocket>>(std::move(client));
      {
        const std::lock_guard lock(mutex_);
        ++open_;
      }
      Spawn([this, shared](std::stop_token) {
        Relay(std::move(*shared), upstream_, Fault::kNone, true);
        const std::lock_guard lock(mutex_);
        --open_;
        settled_.notify_all();
      });
    }
  }

  // What a control connection has heard: the commands not yet answered, and for POP3 whether each
  // answer has lines after it.
  struct Commands {
    std::mutex mutex;
    QByteArray heard;
    std::deque<QByteArray> unanswered;
    std::deque<bool> multiline;
    bool greeted = false;
    bool in_mail = false;  // SMTP, between DATA and the closing dot
    int data_label = -1;   // the data connection that waits for the command that uses it
  };
  // The command that the next reply answers, taken off the list when the reply is final.
  static QByteArray Answered(Commands& commands, bool final) {
    const std::lock_guard lock(commands.mutex);
    if (commands.unanswered.empty()) return "greeting";
    const QByteArray command = commands.unanswered.front();
    if (final) commands.unanswered.pop_front();
    return command;
  }

  // One connection. On a control connection the server's bytes are taken message by message; a
  // data connection is one message, `fault`.
  void Relay(std::unique_ptr<TcpSocket> client, uint16_t port, Fault fault, bool control = false) {
    std::unique_ptr<TcpSocket> server;
    try {
      server = std::make_unique<TcpSocket>(u"127.0.0.1"_s, port, Deadline::After(5s), Stopping());
    } catch (const std::exception&) {
      return;
    }
    std::stop_source abort;
    std::stop_callback on_stop(Stopping(), [&] { abort.request_stop(); });
    if (fault == Fault::kDrop) return;
    bool damage = fault == Fault::kDamage;
    std::mutex damage_mutex;
    Commands commands;
    const auto pump = [&](TcpSocket& from, TcpSocket& to, bool framed) {
      QByteArray pending;
      QByteArray all;
      try {
        for (;;) {
          const QByteArray bytes = from.ReadSome(65536, Deadline::After(1h), abort.get_token());
          if (bytes.isEmpty()) return;
          if (framed) {
            pending += bytes;
            if (!Messages(pending, to, abort, commands)) return;
            continue;
          }
          if (control && &from == client.get()) Heard(bytes, commands);
          QByteArray out = bytes;
          {
            const std::lock_guard lock(damage_mutex);
            if (damage) out[0] = static_cast<char>(out[0] ^ 1), damage = false;
          }
          if (fault == Fault::kCut) {
            to.Write(out.left(std::max<qsizetype>(out.size() / 2, 1)), Deadline::After(5s));
            abort.request_stop();
            return;
          }
          if (fault == Fault::kRepeat) all += out;
          to.Write(out, Deadline::After(5s), abort.get_token());
        }
      } catch (const StreamClosedError&) {
        if (!all.isEmpty()) {
          try {
            to.Write(all, Deadline::After(5s), abort.get_token());
          } catch (const std::exception&) {
          }
        }
        try {
          to.FinishWriting();
        } catch (const std::exception&) {
        }
      } catch (const std::exception&) {
        abort.request_stop();
      }
    };
    {
      std::jthread up([&] { pump(*client, *server, false); });
      pump(*server, *client, control);
    }
    if (!control) return;
    // The server's side is read to its end: it closes only once it has done with what it was sent.
    const Deadline until = Deadline::After(10s);
    try {
      server->FinishWriting();
      while (!until.Passed() && !Stopping().stop_requested()) server->ReadSome(65536, until, Stopping());
    } catch (const std::exception&) {
    }
  }

  void Heard(const QByteArray& bytes, Commands& commands) {
    const std::lock_guard lock(commands.mutex);
    QByteArray& heard = commands.heard;
    heard += bytes;
    for (qsizetype end; (end = heard.indexOf("\r\n")) >= 0; heard.remove(0, end + 2)) {
      const QByteArray line = heard.left(end);
      if (commands.in_mail) {
        commands.in_mail = line != ".";
        if (!commands.in_mail) commands.unanswered.push_back("mail");
        continue;
      }
      const QList<QByteArray> words = line.toUpper().split(' ');
      commands.unanswered.push_back(words[0]);
      commands.in_mail = protocol_ == Protocol::kSmtp && words[0] == "DATA";
      if (commands.data_label >= 0 && words[0] != "TYPE" && words[0] != "REST") {
        const std::lock_guard labels(mutex_);
        if (commands.data_label < static_cast<int>(labels_.size()))
          labels_[commands.data_label] = "data of " + words[0];
        commands.data_label = -1;
      }
      if (protocol_ != Protocol::kPop3) continue;
      const bool listing = (words[0] == "LIST" || words[0] == "UIDL") && words.size() == 1;
      commands.multiline.push_back(words[0] == "RETR" || words[0] == "TOP" || words[0] == "CAPA" || listing);
    }
  }

  // The size of the first whole message of `bytes`, 0 while it has not all come.
  qsizetype WholeMessage(const QByteArray& bytes, Commands& commands) const {
    qsizetype at = 0;
    if (protocol_ == Protocol::kPop3) {
      const qsizetype end = bytes.indexOf("\r\n");
      if (end < 0) return 0;
      const std::lock_guard lock(commands.mutex);
      if (!std::exchange(commands.greeted, true)) return end + 2;
      const bool lines = !commands.multiline.empty() && commands.multiline.front();
      if (bytes.startsWith("+OK") && lines) {
        const qsizetype dot = bytes.indexOf("\r\n.\r\n", end);
        if (dot < 0) return 0;
        commands.multiline.pop_front();
        return dot + 5;
      }
      if (!commands.multiline.empty()) commands.multiline.pop_front();
      return end + 2;
    }
    for (;;) {  // FTP and SMTP: lines up to one of a code and a blank
      const qsizetype end = bytes.indexOf("\r\n", at);
      if (end < 0) return 0;
      const QByteArray line = bytes.mid(at, end - at);
      at = end + 2;
      if (line.size() >= 3 && (line.size() == 3 || line[3] == ' ') &&
          std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        return at;
    }
  }

  // Sends on the whole messages of `pending`, faulting the armed one. False once it cut the link.
  bool Messages(QByteArray& pending, TcpSocket& to, std::stop_source& abort, Commands& commands) {
    for (qsizetype size; (size = WholeMessage(pending, commands)) > 0;) {
      QByteArray message = pending.left(size);
      pending.remove(0, size);
      const bool final = protocol_ == Protocol::kPop3 || !message.startsWith('1');
      const Fault fault = Take(Answered(commands, final));
      if (fault == Fault::kDrop) continue;
      if (fault == Fault::kCut) {
        to.Write(message.left(size / 2), Deadline::After(5s));
        abort.request_stop();
        return false;
      }
      if (fault == Fault::kDamage) {
        const qsizetype last = message.lastIndexOf("\r\n", size - 3);
        const qsizetype first = protocol_ == Protocol::kPop3 || last < 0 ? 0 : last + 2;
        message[first] = static_cast<char>(message[first] ^ 1);
      } else if (protocol_ == Protocol::kFtp) {
        Passive(message, commands);
      }
      to.Write(message, Deadline::After(5s), abort.get_token());
      if (fault == Fault::kRepeat) to.Write(message, Deadline::After(5s), abort.get_token());
    }
    return true;
  }

  // An FTP passive reply is turned to a listener of the proxy's own, whose one connection is the
  // next message.
  void Passive(QByteArray& reply, Commands& commands) {
    static const QRegularExpression extended(uR"(^229 .*\(\|\|\|(\d+)\|\))"_s);
    static const QRegularExpression classic(uR"(^227 .*\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\))"_s);
    const QString text = QString::fromLatin1(reply);
    uint16_t port = 0;
    auto listener = std::make_shared<TcpListener>();
    const uint16_t mine = listener->Port();
    if (const auto match = extended.match(text); match.hasMatch()) {
      port = static_cast<uint16_t>(match.captured(1).toInt());
      reply = "229 Entering Extended Passive Mode (|||" + QByteArray::number(mine) + "|)\r\n";
    } else if (const auto match = classic.match(text); match.hasMatch()) {
      port = static_cast<uint16_t>(match.captured(5).toInt() * 256 + match.captured(6).toInt());
      reply = "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(mine / 256) + "," +
              QByteArray::number(mine % 256) + ")\r\n";
    } else {
      return;
    }
    const Fault fault = Take("data");
    int label = 0;
    {
      const std::lock_guard lock(mutex_);
      label = static_cast<int>(labels_.size()) - 1;
    }
    {
      const std::lock_guard lock(commands.mutex);
      commands.data_label = label;
    }
    Spawn([this, listener, port, fault](std::stop_token stop) {
      const Deadline until = Deadline::After(30s);
      while (!stop.stop_requested() && !until.Passed()) {
        std::unique_ptr<TcpSocket> client = listener->Accept(Deadline::After(100ms), Stopping());
        if (client) return Relay(std::move(client), port, fault);
      }
    });
  }

  const Protocol protocol_;
  const uint16_t upstream_;
  TcpListener listener_;
  std::stop_source stop_;
  std::mutex mutex_;
  std::condition_variable settled_;
  int open_ = 0;  // control connections whose server side has not closed
  Fault fault_ = Fault::kNone;
  int at_ = -1;
  int stall_from_ = -1;
  int count_ = 0;
  std::vector<QByteArray> labels_;
  struct Hook {
    QByteArray command;
    int occurrence;
    std::function<void()> act;
  };
  std::optional<Hook> hook_;
  std::list<std::jthread> threads_;
};

// The outcomes that a collector reports, by task.
class Outcomes {
 public:
  swapora::EventHandler Handler() {
    return [this](const QString& source, const QString& message, const QString& data) {
      if (message != u"Done" && message != u"Error") return;
      const std::lock_guard lock(mutex_);
      seen_.push_back(source + u": " + message + u": " + data);
      changed_.notify_all();
    };
  }
  // "Done" or "Error" of task `id`, or "none" when neither came within `limit`; "refused" when no
  // task started.
  std::string Await(const QString& source, int id, std::chrono::seconds limit) {
    if (id <= 0) return "refused";
    std::unique_lock lock(mutex_);
    const QString prefix = source + u": ";
    const QString tail = u": "_s + QString::number(id);
    const auto ended = [&] {
      return std::ranges::count_if(
          seen_, [&](const QString& s) { return s.startsWith(prefix) && s.endsWith(tail); });
    };
    if (!changed_.wait_for(lock, limit, [&] { return ended() > 0; })) return "none";
    const auto at = std::ranges::find_if(
        seen_, [&](const QString& s) { return s.startsWith(prefix) && s.endsWith(tail); });
    const std::string outcome = at->contains(u": Done: ") ? "Done" : "Error";
    seen_.clear();
    return outcome;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<QString> seen_;
};

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}
// Bytes as runs of one byte, "kept;f×3000;" for short, so that a failure stays readable.
std::string Runs(const QByteArray& bytes) {
  std::string runs;
  for (qsizetype at = 0; at < bytes.size();) {
    qsizetype end = at;
    while (end < bytes.size() && bytes[end] == bytes[at]) ++end;
    runs += end - at > 3 ? std::string(1, bytes[at]) + "×" + std::to_string(end - at)
                         : bytes.mid(at, end - at).toStdString();
    at = end;
  }
  return runs;
}

// Whether `got` is `whole`, or `whole` with the low bit of one byte flipped (a data connection's
// damage, which no FTP client can see).
bool WholeOrFlipped(const QByteArray& got, const QByteArray& whole, bool flip_allowed) {
  if (got == whole) return true;
  if (!flip_allowed || got.size() != whole.size()) return false;
  int differ = 0;
  for (qsizetype i = 0; i < got.size(); ++i) differ += got[i] != whole[i];
  return differ == 1;
}

// How long an outcome may take with the short time-outs: a few replies waited for, and some room.
constexpr auto kOutcomeLimit = 30s;

class SwaporaFaults : public testing::Test {
 protected:
  void SetUp() override {
    root_ = QDir(TestPath()).filePath(u"ftp"_s);
    local_ = QDir(TestPath()).filePath(u"local"_s);
    QDir().mkpath(root_ + u"/out");
    QDir().mkpath(local_);
  }
  QString Local(const QString& name) const { return local_ + u"/" + name; }
  QString Remote(const QString& name) const { return root_ + u"/out/" + name; }
  QStringList RemoteFiles() const { return QDir(root_ + u"/out").entryList(QDir::Files | QDir::Hidden); }
  void ClearRemote() const {
    for (const QString& name : RemoteFiles()) QFile::remove(Remote(name));
  }
  QStringList LocalFiles() const { return QDir(local_).entryList(QDir::Files | QDir::Hidden); }

  swapora::TransferLimits Short() const { return {.connect = 2s, .response = 1s}; }

  // A case that once went wrong, run in every run: `fault` at the `occurrence`-th message (from 0)
  // that answered `command` in the clean exchange.
  struct Kept {
    Fault fault;
    QByteArray command;
    int occurrence = 0;
  };

  // The kept cases, then every fault at every message of the clean exchange that `measure` runs,
  // as the sample takes them; `run` gets the fault and the message's number.
  // `unswept` names a fault that the sweep leaves out.
  void Sweep(const std::string& name, FaultingProxy& proxy, const std::function<void()>& measure,
             const std::function<void(Fault, int)>& run, const std::vector<Kept>& kept,
             Fault unswept = Fault::kNone) {
    const SweepSample sample(name);
    measure();
    const int messages = proxy.Count();
    ASSERT_GT(messages, 3) << "the clean exchange was not measured";
    std::vector<std::pair<Fault, int>> cases;
    for (const Kept& c : kept) {
      const int at = proxy.Find(c.command, c.occurrence);
      ASSERT_GE(at, 0) << "no answer to " << c.command.toStdString() << " #" << c.occurrence;
      cases.emplace_back(c.fault, at);
    }
    for (int series = 0; series < 4; ++series) {
      for (int at = 0; at < messages; ++at) {
        if (sample.Takes(at, series) && kFaults[series] != unswept) cases.emplace_back(kFaults[series], at);
      }
    }
    for (const auto& [fault, at] : cases) {
      SCOPED_TRACE(FaultName(fault) + " message " + std::to_string(at) + " of " + std::to_string(messages));
      run(fault, at);
      if (HasFatalFailure()) return;
    }
    RecordProperty("cases", static_cast<int>(cases.size()));
  }

  QString root_;
  QString local_;
};

class SwaporaFtpFaults : public SwaporaFaults {
 protected:
  void SetUp() override {
    SwaporaFaults::SetUp();
    peer_.emplace(u"stands/exchange/real_ftp.py"_s,
                  QStringList{root_, u"cashier"_s, u"s3cret"_s, u"--in-use"_s, u"held.txt.$2"_s});
    proxy_.emplace(Protocol::kFtp, static_cast<uint16_t>(peer_->Port()));
    server_ = {.host = u"127.0.0.1"_s,
               .port = proxy_->Port(),
               .passive = true,
               .user = u"cashier"_s,
               .password = u"s3cret"_s,
               .limits = Short()};
  }

  std::optional<PythonPeer> peer_;
  std::optional<FaultingProxy> proxy_;
  swapora::FtpServer server_;
  Outcomes outcomes_;
  swapora::FtpCollector collector_{outcomes_.Handler()};
};

// An upload and its publication: the upload is reported done only when the server holds every
// byte of it, and a version is published only from such an upload, once; whatever failed is not.
TEST_F(SwaporaFtpFaults, AnUploadIsDoneAndPublishedOnlyWhole) {
  const QByteArray payload = QByteArray(70000, 'u') + "end";
  const auto exchange = [&](Fault fault, int at) {
    ClearRemote();
    Write(Remote(u"data.txt.$1"_s), "one;");
    Write(Local(u"up.txt"_s), payload);
    proxy_->Arm(fault, at);
    const int id = collector_.StartUpload(server_, Local(u"up.txt"_s), 0, u"/out/data.txt"_s);
    const std::string outcome = outcomes_.Await(u"UploadToFTP"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    const bool published = collector_.Publish(server_, u"/out/data.txt"_s);
    EXPECT_TRUE(outcome == "Done" || !published) << outcome << " and published";
    return std::pair(outcome, published);
  };
  const auto check = [&](Fault fault, const std::string& outcome, bool published) {
    const bool flip = fault == Fault::kDamage;  // on the data connection, unseen
    if (outcome == "Done" && !published) {
      const QByteArray got = Read(Remote(u"$data.txt.$$$"_s));
      EXPECT_TRUE(WholeOrFlipped(got, payload, flip)) << "reported done: " << Runs(got);
    }
    if (published) {
      const QByteArray got = Read(Remote(u"data.txt.$2"_s));
      EXPECT_TRUE(WholeOrFlipped(got, payload, flip)) << "published: " << Runs(got);
      EXPECT_EQ(RemoteFiles(), (QStringList{u"data.txt.$1"_s, u"data.txt.$2"_s}));
    } else {
      EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$2"_s))) << "a publication that failed published nothing";
    }
    EXPECT_EQ(Read(Remote(u"data.txt.$1"_s)), "one;");
  };
  Sweep(
      "ftp upload", *proxy_,
      [&] {
        const auto [outcome, published] = exchange(Fault::kNone, -1);
        EXPECT_EQ(outcome, "Done");
        EXPECT_TRUE(published);
      },
      [&](Fault fault, int at) {
        const auto [outcome, published] = exchange(fault, at);
        check(fault, outcome, published);
        const auto [next, next_published] = exchange(Fault::kNone, -1);
        EXPECT_EQ(next, "Done") << "the next exchange";
        EXPECT_TRUE(next_published) << "the next exchange";
        check(Fault::kNone, next, next_published);
      },
      {
          {Fault::kCut, "data of STOR"},     // a part stored, then published
          {Fault::kRepeat, "data of STOR"},  // stored twice over, then published
          {Fault::kCut, "data of MLSD", 1},  // publishing's listing lost version 1, then replaced it
          {Fault::kDrop, "RNTO"},            // published, and told as not
      });
}

// As 1C drives the add-in: an upload whose data connection is cut fails, and the confirmation
// after it publishes nothing and leaves the part where it is; the next whole upload is published.
TEST_F(SwaporaFtpFaults, TheAddInPublishesNoCutUpload) {
  TillHost host;
  host.Attach("AddIn.Swapkeeper", "x");
  host.Set("x", "Host", "127.0.0.1");
  host.Set("x", "Port", proxy_->Port());
  host.Set("x", "Passive", true);
  host.Set("x", "UserName", "cashier");
  host.Set("x", "Password", "s3cret");
  const QByteArray payload = QByteArray(70000, 'u') + "end";
  Write(Local(u"up.txt"_s), payload);
  const auto put = [&] {
    return host.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 1, 0});
  };
  const auto confirm = [&] { return host.Call("x", "PutFileConfirm", {"/out/data.txt"}); };
  proxy_->Arm(Fault::kNone, -1);
  ASSERT_EQ(put(), 0);
  const int data = proxy_->Find("data of STOR");
  ASSERT_GE(data, 0);
  ClearRemote();
  proxy_->Arm(Fault::kCut, data);
  EXPECT_EQ(put(), 1);
  EXPECT_EQ(confirm(), 1);
  EXPECT_EQ(RemoteFiles(), QStringList{u"$data.txt.$$$"_s});
  EXPECT_LT(QFile(Remote(u"$data.txt.$$$"_s)).size(), payload.size()) << "the cut left a part";
  proxy_->Arm(Fault::kNone, -1);
  ASSERT_EQ(put(), 0);
  EXPECT_EQ(confirm(), 0);
  EXPECT_EQ(Runs(Read(Remote(u"data.txt.$1"_s))), Runs(payload));
  EXPECT_EQ(confirm(), 1) << "published once";
}

// A download of every version and its confirmation: the local file appears only whole, the
// download deletes nothing, and a confirmation reported done deleted what was fetched.
TEST_F(SwaporaFtpFaults, ADownloadIsTakenOnlyWholeAndConfirmedOnlyWhenDeleted) {
  const QByteArray one = QByteArray(40000, '1') + ";";
  const QByteArray two = QByteArray(30000, '2') + ";";
  const auto exchange = [&](Fault fault, int at) {
    ClearRemote();
    Write(Remote(u"data.txt.$1"_s), one);
    Write(Remote(u"data.txt.$2"_s), two);
    QFile::remove(Local(u"in.txt"_s));
    proxy_->Arm(fault, at);
    const int id = collector_.StartDownload(server_, u"/out/data.txt"_s, 0, 0, Local(u"in.txt"_s));
    const std::string outcome = outcomes_.Await(u"DownloadFromFTP"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    EXPECT_EQ(Read(Remote(u"data.txt.$1"_s)), one) << "nothing is deleted by a download";
    EXPECT_EQ(Read(Remote(u"data.txt.$2"_s)), two) << "nothing is deleted by a download";
    const int confirmed =
        outcome == "Done" ? collector_.DeleteVersions(server_, u"/out/data.txt"_s, false) : -1;
    return std::pair(outcome, confirmed);
  };
  // A listing cut short shows fewer versions; the download takes those it saw, and the
  // confirmation deletes those and no other.
  const auto check = [&](Fault fault, const std::string& outcome, int confirmed) {
    const QByteArray got = Read(Local(u"in.txt"_s));
    if (outcome == "Done") {
      const bool flip = fault == Fault::kDamage;
      EXPECT_TRUE(WholeOrFlipped(got, one + two, flip) || got == one || got == two) << Runs(got);
    } else {
      EXPECT_FALSE(QFile::exists(Local(u"in.txt"_s)));
    }
    const QStringList left = outcome == "Done" ? QStringList{u"in.txt"_s} : QStringList();
    EXPECT_TRUE(Eventually([&] { return LocalFiles() == left; })) << "no part of a download is left";
    if (confirmed == 0) {
      QStringList kept;
      if (got == one) kept << u"data.txt.$2"_s;
      if (got == two) kept << u"data.txt.$1"_s;
      EXPECT_EQ(RemoteFiles(), kept) << "confirmed";
    }
  };
  Sweep(
      "ftp download", *proxy_,
      [&] {
        const auto [outcome, confirmed] = exchange(Fault::kNone, -1);
        EXPECT_EQ(outcome, "Done");
        EXPECT_EQ(confirmed, 0);
      },
      [&](Fault fault, int at) {
        const auto [outcome, confirmed] = exchange(fault, at);
        check(fault, outcome, confirmed);
        // A confirmation that failed keeps what it fetched for the next one.
        if (confirmed == 1) {
          EXPECT_EQ(collector_.DeleteVersions(server_, u"/out/data.txt"_s, false), 0);
        }
        const auto [next, next_confirmed] = exchange(Fault::kNone, -1);
        EXPECT_EQ(next, "Done") << "the next exchange";
        EXPECT_EQ(next_confirmed, 0) << "the next exchange";
        check(Fault::kNone, next, next_confirmed);
      },
      {
          {Fault::kRepeat, "data of MLSD", 0},  // each version listed, and fetched, twice
          {Fault::kCut, "data of MLSD", 0},     // a version left out of the download
          {Fault::kCut, "data of MLSD", 3},     // the listing after the fetches, which fails the download
          {Fault::kCut, "data of MLSD", 4},     // a fetched version left out of the confirmation
      });
}

// A disk that fills at any byte of a download's versions: the download fails with nothing at the
// local name and no draft beside it, and nothing to confirm; one with room enough is whole.
TEST_F(SwaporaFtpFaults, ADownloadOntoAFullDiskLeavesNoPartAndNoDraft) {
  const QByteArray one = QByteArray(3000, '1') + ";";
  const QByteArray two = QByteArray(2000, '2') + ";";
  Write(Remote(u"data.txt.$1"_s), one);
  Write(Remote(u"data.txt.$2"_s), two);
  int failed = 0;
  for (int64_t room = 0; room <= one.size() + two.size(); room += 251) {
    SCOPED_TRACE(room);
    QFile::remove(Local(u"in.txt"_s));
    EmulateSmallDisk(local_, room);
    const int id = collector_.StartDownload(server_, u"/out/data.txt"_s, 0, 0, Local(u"in.txt"_s));
    const std::string outcome = outcomes_.Await(u"DownloadFromFTP"_s, id, kOutcomeLimit);
    EmulateSmallDisk({}, 0);
    ASSERT_EQ(outcome, "Error");
    ++failed;
    EXPECT_EQ(LocalFiles(), QStringList()) << "no part of a download, nor its draft, is left";
    EXPECT_EQ(collector_.DeleteVersions(server_, u"/out/data.txt"_s, false), 1) << "nothing was fetched";
  }
  EmulateSmallDisk(local_, one.size() + two.size());
  const int id = collector_.StartDownload(server_, u"/out/data.txt"_s, 0, 0, Local(u"in.txt"_s));
  EXPECT_EQ(outcomes_.Await(u"DownloadFromFTP"_s, id, kOutcomeLimit), "Done");
  EmulateSmallDisk({}, 0);
  EXPECT_EQ(Read(Local(u"in.txt"_s)), one + two);
  EXPECT_EQ(LocalFiles(), QStringList{u"in.txt"_s});
  EXPECT_GT(failed, 10);
}

// A draft that another process takes away while the versions come in (a clearing of killed
// downloads' drafts that met it before its lock, say), while another download into the same name
// finishes: this download fails, and the file that the other one was told done with stays.
TEST_F(SwaporaFtpFaults, ADownloadThatLostItsDraftRemovesNoFileButItsOwn) {
  Write(Remote(u"data.txt.$1"_s), QByteArray(40000, '1') + ";");
  proxy_->Arm(Fault::kNone, -1);
  proxy_->When("RETR", 0, [&] {
    for (const QString& name : QDir(local_).entryList({u".tillon-*.tmp"_s}, QDir::Files | QDir::Hidden))
      QFile::remove(Local(name));
    Write(Local(u"in.txt"_s), "another's;");
  });
  const int id = collector_.StartDownload(server_, u"/out/data.txt"_s, 0, 0, Local(u"in.txt"_s));
  EXPECT_EQ(outcomes_.Await(u"DownloadFromFTP"_s, id, kOutcomeLimit), "Error");
  EXPECT_EQ(Read(Local(u"in.txt"_s)), "another's;");
  EXPECT_EQ(LocalFiles(), QStringList{u"in.txt"_s});
  EXPECT_EQ(collector_.DeleteVersions(server_, u"/out/data.txt"_s, false), 1) << "nothing was fetched";
}

// A server that refuses the rename, as a folder stands where the next version would go: whatever
// reply is lost, damaged, repeated or cut, the publication is never told done and no version
// appears. A repeated reply leaves the control connection one answer behind, and the rename
// would then read the answer to RNFR for that to RNTO.
TEST_F(SwaporaFtpFaults, ARefusedRenameIsNeverToldPublished) {
  const QByteArray payload = QByteArray(70000, 'u') + "end";
  const auto exchange = [&](Fault fault, int at) {
    ClearRemote();
    Write(Remote(u"data.txt.$1"_s), "one;");
    ASSERT_TRUE(QDir().mkpath(Remote(u"data.txt.$2"_s)));
    Write(Local(u"up.txt"_s), payload);
    proxy_->Arm(fault, at);
    const int id = collector_.StartUpload(server_, Local(u"up.txt"_s), 0, u"/out/data.txt"_s);
    const std::string outcome = outcomes_.Await(u"UploadToFTP"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    if (fault == Fault::kNone) {
      EXPECT_EQ(outcome, "Done");
    }
    EXPECT_FALSE(collector_.Publish(server_, u"/out/data.txt"_s)) << "upload " << outcome;
    EXPECT_TRUE(QFileInfo(Remote(u"data.txt.$2"_s)).isDir());
    EXPECT_EQ(Read(Remote(u"data.txt.$1"_s)), "one;");
  };
  Sweep("ftp refused rename", *proxy_, [&] { exchange(Fault::kNone, -1); }, exchange,
        {
            {Fault::kRepeat, "TYPE", 4},  // the rename reads one answer behind: RNTO takes RNFR's
        });
}

// A server that refuses to delete the second version, which another program holds: whatever reply
// is lost, damaged, repeated or cut, the confirmation is never told done, and that version stays.
// A repeated reply leaves the control connection one answer behind, and the second delete would
// then read the answer to the first.
TEST_F(SwaporaFtpFaults, ARefusedDeleteIsNeverToldDone) {
  const QByteArray one = QByteArray(40000, '1') + ";";
  const QByteArray two = QByteArray(30000, '2') + ";";
  const auto exchange = [&](Fault fault, int at) {
    ClearRemote();
    Write(Remote(u"held.txt.$1"_s), one);
    Write(Remote(u"held.txt.$2"_s), two);
    QFile::remove(Local(u"in.txt"_s));
    proxy_->Arm(fault, at);
    const int id = collector_.StartDownload(server_, u"/out/held.txt"_s, 0, 0, Local(u"in.txt"_s));
    const std::string outcome = outcomes_.Await(u"DownloadFromFTP"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    if (fault == Fault::kNone) {
      EXPECT_EQ(outcome, "Done");
    }
    // A listing cut short may have left the second version out of the download and its confirmation.
    const int confirmed =
        outcome == "Done" ? collector_.DeleteVersions(server_, u"/out/held.txt"_s, false) : -1;
    if (Read(Local(u"in.txt"_s)).contains('2')) {
      EXPECT_EQ(confirmed, 1) << "the second version was fetched and is there still";
    }
    EXPECT_EQ(Read(Remote(u"held.txt.$2"_s)), two);
  };
  Sweep("ftp refused delete", *proxy_, [&] { exchange(Fault::kNone, -1); }, exchange,
        {
            {Fault::kRepeat, "MLSD", 9},  // each delete reads the answer before its own
            {Fault::kRepeat, "DELE", 0},  // the refused delete reads the first one's answer
        });
}

// As 1C drives the add-in: a confirmation that cannot tell whether a version is gone answers 1 and
// keeps only that version for the next one. The numbers come back with the office's next versions,
// which the next confirmation leaves alone: that of one known gone, and that of the one not known,
// which is another file now.
TEST_F(SwaporaFtpFaults, TheNextConfirmationDeletesOnlyWhatIsNotKnownGone) {
  TillHost host;
  host.Attach("AddIn.Swapkeeper", "x");
  host.Set("x", "Host", "127.0.0.1");
  host.Set("x", "Port", proxy_->Port());
  host.Set("x", "Passive", true);
  host.Set("x", "UserName", "cashier");
  host.Set("x", "Password", "s3cret");
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper"_s,
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 1); });
  const auto get = [&] {
    ClearRemote();
    Write(Remote(u"data.txt.$1"_s), "one;");
    Write(Remote(u"data.txt.$2"_s), "two;");
    proxy_->Arm(Fault::kNone, -1);
    return host.Call("x", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 1, 0, 0});
  };
  const auto confirm = [&] { return host.Call("x", "GetFileConfirm", {"/out/data.txt"}); };
  ASSERT_EQ(get(), 0);
  proxy_->Arm(Fault::kNone, -1);
  ASSERT_EQ(confirm(), 0);
  const int second = proxy_->Find("SIZE", 1);  // what the server says of version 2 after the deletes
  ASSERT_GE(second, 0);
  ASSERT_EQ(get(), 0);
  proxy_->Arm(Fault::kDrop, second);
  EXPECT_EQ(confirm(), 1);
  EXPECT_EQ(RemoteFiles(), QStringList()) << "both were deleted, which the server could not confirm for one";
  Write(Remote(u"data.txt.$1"_s), "new one;");  // the office's next versions
  Write(Remote(u"data.txt.$2"_s), "and the next;");
  proxy_->Arm(Fault::kNone, -1);
  EXPECT_EQ(confirm(), 0);
  EXPECT_EQ(Read(Remote(u"data.txt.$1"_s)), "new one;") << "a version never fetched is not deleted";
  EXPECT_EQ(Read(Remote(u"data.txt.$2"_s)), "and the next;") << "a version never fetched is not deleted";
  EXPECT_EQ(confirm(), 1) << "nothing is left to confirm";

  // A delete of every version takes also one fetched that the server now holds at another size.
  ASSERT_EQ(get(), 0);
  Write(Remote(u"data.txt.$2"_s), "two, sent again;");
  EXPECT_EQ(host.Call("x", "DeleteFile", {"/out/data.txt"}), 0);
  EXPECT_EQ(RemoteFiles(), QStringList());
}

// The add-in as 1C drives it, against a server of its own over `root` that lists by MLSD or, with
// `list_only`, by LIST alone, and with `no_mdtm` knows no MDTM either, behind a proxy; `more` are
// further options of the server.
struct ListingServer {
  ListingServer(const QString& root, bool list_only, bool no_mdtm = false, const QStringList& more = {})
      : peer(u"stands/exchange/real_ftp.py"_s, QStringList{root, u"cashier"_s, u"s3cret"_s} +
                                                   (list_only ? QStringList{u"--no-mlsd"_s} : QStringList()) +
                                                   (no_mdtm ? QStringList{u"--no-mdtm"_s} : QStringList()) +
                                                   more),
        proxy(Protocol::kFtp, static_cast<uint16_t>(peer.Port())) {
    host.Attach("AddIn.Swapkeeper", "x");
    host.Set("x", "Host", "127.0.0.1");
    host.Set("x", "Port", proxy.Port());
    host.Set("x", "Passive", true);
    host.Set("x", "UserName", "cashier");
    host.Set("x", "Password", "s3cret");
  }
  int Get(const QString& local_path) {
    QFile::remove(local_path);
    proxy.Arm(Fault::kNone, -1);
    ReplyTimeout(kUnfaulted);
    return host.Call("x", "GetFile", {"/out/data.txt", local_path.toStdString(), 1, 0, 0});
  }
  // With `fault` at message `at` of the confirmation.
  int Confirm(Fault fault = Fault::kNone, int at = -1) {
    proxy.Arm(fault, at);
    ReplyTimeout(fault == Fault::kNone ? kUnfaulted : 1);
    return host.Call("x", "GetFileConfirm", {"/out/data.txt"});
  }
  // The add-in's reply time-out, which it reads at each call: 1 s where a fault is armed, so that a
  // dropped reply ends its case at once, and long enough elsewhere for a machine under load, where
  // the server's reply to an exchange that nothing faults may take more than a second.
  static void ReplyTimeout(int seconds) {
    UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper"_s,
                   [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", seconds); });
  }
  static constexpr int kUnfaulted = 30;

  PythonPeer peer;
  FaultingProxy proxy;
  TillHost host;
};

class SwaporaFtpTimes : public SwaporaFaults {
 protected:
  // `name` in the served folder, last written at `when`.
  void WriteAt(const QString& name, const QByteArray& bytes, const QDateTime& when) {
    Write(Remote(name), bytes);
    QFile file(Remote(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  }
  void PublishFirst() {
    ClearRemote();
    WriteAt(u"data.txt.$1"_s, "one;", sent_);
    WriteAt(u"data.txt.$2"_s, "two;", sent_);
  }

  const QDateTime sent_ = QDateTime::currentDateTimeUtc().addSecs(-3600);
};

// A confirmation that cannot tell whether version 2 is gone keeps it. Once it is gone, the office's
// next versions take the numbers again, the second at the very size of the one fetched but uploaded
// later: the next confirmation tells it apart by its time and leaves it on the server, and the next
// download fetches it. So against a server that lists by MLSD and one that lists by LIST alone.
TEST_F(SwaporaFtpTimes, ANextVersionOfTheSameSizeUnderAKeptNumberIsNotDeleted) {
  for (const bool list_only : {false, true}) {
    SCOPED_TRACE(list_only ? "LIST" : "MLSD");
    ListingServer server(root_, list_only);
    PublishFirst();
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    ASSERT_EQ(server.Confirm(), 0);
    const int second = server.proxy.FindLast("SIZE");  // what the server says of version 2 after the deletes
    ASSERT_GE(second, 0);
    PublishFirst();
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    EXPECT_EQ(server.Confirm(Fault::kDrop, second), 1);
    ASSERT_EQ(RemoteFiles(), QStringList())
        << "both were deleted, which the server could not confirm for one";
    WriteAt(u"data.txt.$1"_s, "uno;", sent_.addSecs(1800));  // the office's next versions
    WriteAt(u"data.txt.$2"_s, "TWO;", sent_.addSecs(1800));
    EXPECT_EQ(server.Confirm(), 0) << "version 2 as fetched is gone; the file of its number is another";
    EXPECT_EQ(Read(Remote(u"data.txt.$1"_s)), "uno;") << "a version never fetched is not deleted";
    EXPECT_EQ(Read(Remote(u"data.txt.$2"_s)), "TWO;") << "a version never fetched is not deleted";
    EXPECT_EQ(server.Confirm(), 1) << "nothing is left to confirm";
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    EXPECT_EQ(Read(Local(u"in.txt"_s)), "uno;TWO;");
    EXPECT_EQ(server.Confirm(), 0);
    EXPECT_EQ(RemoteFiles(), QStringList());
  }
}

// A confirmation whose listing, cut short, leaves a fetched version out asks the server for it
// alone, by SIZE and MDTM. At the first confirmation the size tells, as nothing but a confirmation
// deletes versions. Once a confirmation sent the delete and could not find the version gone, the
// office's next version at its size may have taken its number: MDTM's time, set beside MLSD's or
// beside the one MDTM gave before the delete, tells that upload apart, which stays. A server
// without MDTM tells it nothing beside a LIST date, so the file stays too and the confirmation
// answers 1, and the next one, whose listing shows it, tells it by its date.
TEST_F(SwaporaFtpTimes, AVersionThatMayBeGoneIsDeletedOnlyByItsTime) {
  struct Case {
    bool list_only;
    bool no_mdtm;
    int confirmed;  // by the confirmation whose listing left version 2 out
  };
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
    SCOPED_TRACE(c.list_only ? (c.no_mdtm ? "LIST without MDTM" : "LIST") : "MLSD");
    ListingServer server(root_, c.list_only, c.no_mdtm);
    PublishFirst();
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    ASSERT_EQ(server.Confirm(), 0);
    const int listing = server.proxy.Find(c.list_only ? "data of LIST" : "data of MLSD");
    const int second = server.proxy.FindLast("SIZE");  // what the server says of version 2 after the deletes
    ASSERT_GE(listing, 0);
    ASSERT_GE(second, 0);
    PublishFirst();
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    // The two lines are of one length: the half of the listing that gets through is the first.
    EXPECT_EQ(server.Confirm(Fault::kCut, listing), 0);
    EXPECT_EQ(RemoteFiles(), QStringList()) << "version 2 was asked for alone and deleted by its size";
    PublishFirst();
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    EXPECT_EQ(server.Confirm(Fault::kDrop, second), 1);
    ASSERT_EQ(RemoteFiles(), QStringList());
    WriteAt(u"data.txt.$1"_s, "uno;", sent_.addSecs(1800));  // the office's next versions
    WriteAt(u"data.txt.$2"_s, "TWO;", sent_.addSecs(1800));
    EXPECT_EQ(server.Confirm(Fault::kCut, listing), c.confirmed);
    EXPECT_EQ(Read(Remote(u"data.txt.$2"_s)), "TWO;") << "a version never fetched is not deleted";
    if (c.confirmed == 1) {
      EXPECT_EQ(server.Confirm(), 0);
      EXPECT_EQ(Read(Remote(u"data.txt.$2"_s)), "TWO;") << "a version never fetched is not deleted";
    }
    EXPECT_EQ(RemoteFiles(), (QStringList{u"data.txt.$1"_s, u"data.txt.$2"_s}));
    ASSERT_EQ(server.Get(Local(u"in.txt"_s)), 0);
    EXPECT_EQ(Read(Local(u"in.txt"_s)), "uno;TWO;");
  }
}

// LIST dates go to the minute. Once a confirmation sent its delete for version 2 and could not find
// it gone, the office's next upload may take the number at the very size and within the same minute:
// at every few seconds of that minute, the next confirmation tells it apart by MDTM's time,
// taken before the delete, and leaves it for the next download; against a server without MDTM it
// keeps the version and answers 1. A fetched version whose delete the server refused is still
// deleted by the next confirmation where MDTM tells that it is the one fetched.
TEST_F(SwaporaFtpTimes, AnUploadWithinTheMinuteOfAVersionKeptIsNotDeleted) {
  const QDateTime fetched(sent_.date(), QTime(sent_.time().hour(), sent_.time().minute(), 5),
                          QTimeZone::utc());
  const QString one = u"data.txt.$1"_s, two = u"data.txt.$2"_s;
  const QString local = Local(u"in.txt"_s);
  for (const bool no_mdtm : {false, true}) {
    SCOPED_TRACE(no_mdtm ? "without MDTM" : "with MDTM");
    const QString held = local + u".held";  // a file of a name there is one the server will not delete
    ASSERT_TRUE(QDir().mkpath(held));
    ListingServer server(root_, true, no_mdtm, {u"--held"_s, held});
    const auto publish = [&] {
      ClearRemote();
      WriteAt(one, "one;", fetched);
      WriteAt(two, "two;", fetched);
    };
    publish();
    ASSERT_EQ(server.Get(local), 0);
    ASSERT_EQ(server.Confirm(), 0);
    const int second = server.proxy.FindLast("SIZE");  // what the server says of version 2 after the deletes
    ASSERT_GE(second, 0);
    for (const int offset : {1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 51, 54}) {
      SCOPED_TRACE(offset);
      publish();
      ASSERT_EQ(server.Get(local), 0);
      EXPECT_EQ(server.Confirm(Fault::kDrop, second), 1);
      ASSERT_EQ(RemoteFiles(), QStringList())
          << "both were deleted, which the server could not confirm for one";
      WriteAt(one, "uno;", fetched.addSecs(1800));  // the office's next versions
      WriteAt(two, "TWO;", fetched.addSecs(offset));
      EXPECT_EQ(server.Confirm(), no_mdtm ? 1 : 0);
      EXPECT_EQ(Read(Remote(one)), "uno;") << "a version never fetched is not deleted";
      EXPECT_EQ(Read(Remote(two)), "TWO;") << "a version never fetched is not deleted";
      ASSERT_EQ(server.Get(local), 0);
      EXPECT_EQ(Read(local), "uno;TWO;");
      EXPECT_EQ(server.Confirm(), 0);
      EXPECT_EQ(RemoteFiles(), QStringList());
    }
    publish();
    ASSERT_EQ(server.Get(local), 0);
    Write(held + u"/" + two, "");
    EXPECT_EQ(server.Confirm(), 1);
    ASSERT_EQ(RemoteFiles(), QStringList{two}) << "its delete was refused";
    QFile::remove(held + u"/" + two);
    EXPECT_EQ(server.Confirm(), no_mdtm ? 1 : 0);
    EXPECT_EQ(RemoteFiles(), no_mdtm ? QStringList{two} : QStringList());
  }
}

// Every fault at every message of a confirmation against a server that lists by LIST alone, whose
// dates go to the minute; then the office's next versions under the numbers after those left, at the
// very sizes of the ones fetched and within their minute, and the next confirmation. No version that
// was never fetched is deleted, and a confirmation answers 0 only when the versions it was to delete
// are gone.
TEST_F(SwaporaFtpTimes, NoFaultOfAConfirmationHasAnUnfetchedUploadWithinItsMinuteDeleted) {
  const QDateTime fetched(sent_.date(), QTime(sent_.time().hour(), sent_.time().minute(), 5),
                          QTimeZone::utc());
  const auto file = [](int number) { return u"data.txt.$"_s + QString::number(number); };
  const QString local = Local(u"in.txt"_s);
  ListingServer server(root_, true);
  const auto get = [&] {
    ClearRemote();
    WriteAt(file(1), "one;", fetched);
    WriteAt(file(2), "two;", fetched);
    ASSERT_EQ(server.Get(local), 0);
    ASSERT_EQ(Read(local), "one;two;");
  };
  int round = 0;
  const auto exchange = [&](Fault fault, int at) {
    get();
    const int first = server.Confirm(fault, at);
    const QStringList left = RemoteFiles();
    if (first == 0) {
      EXPECT_EQ(left, QStringList()) << "told confirmed";
    }
    int highest = 0;
    for (const QString& name : left) highest = std::max(highest, name.section(u'$', 1).toInt());
    const int offset = 1 + (round++ * 5) % 54;
    const QStringList next{file(highest + 1), file(highest + 2)};  // the office's next versions
    WriteAt(next[0], "uno;", fetched.addSecs(offset));
    WriteAt(next[1], "TWO;", fetched.addSecs(offset));
    const int second = server.Confirm();
    EXPECT_EQ(Read(Remote(next[0])), "uno;")
        << "a version never fetched is not deleted, at " << offset << " s";
    EXPECT_EQ(Read(Remote(next[1])), "TWO;")
        << "a version never fetched is not deleted, at " << offset << " s";
    if (second == 0) {
      for (const QString& name : left) EXPECT_FALSE(QFile::exists(Remote(name))) << name << " told confirmed";
    }
    // What is left is fetched by the next download, and its confirmation deletes that.
    ASSERT_EQ(server.Get(local), 0);
    EXPECT_TRUE(Read(local).endsWith("uno;TWO;")) << Read(local).toStdString();
    EXPECT_EQ(server.Confirm(), 0);
    EXPECT_EQ(RemoteFiles(), QStringList());
  };
  Sweep("ftp list-only confirmation", server.proxy,
        [&] {
          get();
          EXPECT_EQ(server.Confirm(), 0);
        },
        exchange,
        {
            {Fault::kDrop, "SIZE", 3},  // version 2 deleted, and not known gone
            {Fault::kDrop, "MDTM", 1},  // no time to the second taken for version 2
        });
}

// A file that the server changed between the download's listing and its fetch is not confirmed by
// the size and date that listing gave: the download fails and leaves nothing to confirm, and the
// next one takes the file as it stands. A change that keeps the size within the listing's minute
// (LIST) cannot be seen; the file fetched is then the one that the confirmation deletes.
TEST_F(SwaporaFtpTimes, AFileChangedBetweenListingAndFetchIsNotConfirmed) {
  const QDateTime listed(sent_.date(), QTime(sent_.time().hour(), sent_.time().minute(), 5),
                         QTimeZone::utc());
  const QString one = u"data.txt.$1"_s, two = u"data.txt.$2"_s;
  const QString local = Local(u"in.txt"_s);
  struct Case {
    bool list_only;
    QByteArray bytes;  // version 2 once changed, `later` seconds after it was listed
    int later;
    bool seen;
  };
  for (const Case& c :
       {Case{true, "TWO, longer;", 0, true}, Case{true, "TWO;", 1800, true}, Case{true, "TWO;", 20, false},
        Case{false, "TWO, longer;", 0, true}, Case{false, "TWO;", 20, true}}) {
    SCOPED_TRACE(std::string(c.list_only ? "LIST " : "MLSD ") + c.bytes.toStdString() + " " +
                 std::to_string(c.later));
    ListingServer server(root_, c.list_only);
    ClearRemote();
    WriteAt(one, "one;", listed);
    WriteAt(two, "two;", listed);
    // The download lists on a connection of its own, then fetches on the next one.
    server.proxy.When("greeting", 1, [&] { WriteAt(two, c.bytes, listed.addSecs(c.later)); });
    if (c.seen) {
      EXPECT_EQ(server.Get(local), 1);
      EXPECT_FALSE(QFile::exists(local));
      EXPECT_EQ(server.Confirm(), 1) << "nothing was fetched to confirm";
      EXPECT_EQ(RemoteFiles(), (QStringList{one, two}));
      ASSERT_EQ(server.Get(local), 0);
    } else {
      ASSERT_EQ(server.Get(local), 0);
    }
    EXPECT_EQ(Read(local), "one;" + c.bytes);
    EXPECT_EQ(server.Confirm(), 0);
    EXPECT_EQ(RemoteFiles(), QStringList());
  }
}

class SwaporaMailFaults : public SwaporaFaults {
 protected:
  void SetUp() override {
    SwaporaFaults::SetUp();
    real_.emplace(u"stands/exchange/real_mail.py"_s, QStringList{u"shop"_s, u"p0p"_s});
    const int pop3 = real_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).toInt();
    const QString maildir =
        QString::fromUtf8(real_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).trimmed());
    ASSERT_GT(pop3, 0);
    folders_ = {maildir + u"/new"_s, maildir + u"/cur"_s};
    smtp_proxy_.emplace(Protocol::kSmtp, static_cast<uint16_t>(real_->Port()));
    pop3_proxy_.emplace(Protocol::kPop3, static_cast<uint16_t>(pop3));
  }
  swapora::MailServer Smtp() const {
    return {.host = u"127.0.0.1"_s,
            .port = smtp_proxy_->Port(),
            .mailbox = u"till@shop.test"_s,
            .limits = Short()};
  }
  swapora::MailServer Pop3() const {
    return {.host = u"127.0.0.1"_s,
            .user = u"shop"_s,
            .password = u"p0p"_s,
            .port = pop3_proxy_->Port(),
            .limits = Short()};
  }
  // The mails of the mailbox, by file name.
  std::map<QString, QByteArray> Mails() const {
    std::map<QString, QByteArray> mails;
    for (const QString& folder : folders_) {
      for (const QString& name : QDir(folder).entryList(QDir::Files))
        mails[name.section(u':', 0, 0)] = Read(folder + u"/" + name);
    }
    return mails;
  }
  // A mail that another sender left, under a name never used before: the server numbers the mails
  // in the order of their names, and may take a name it saw expunged for that mail still.
  void Leave(const QByteArray& mail) {
    Write(folders_.front() + u"/" + QString::number(++left_).rightJustified(6, u'0'), mail);
  }
  void EmptyMailbox() const {
    for (const QString& folder : folders_) {
      for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + u"/" + name);
    }
  }

  std::optional<PythonPeer> real_;
  QStringList folders_;
  int left_ = 0;
  std::optional<FaultingProxy> smtp_proxy_;
  std::optional<FaultingProxy> pop3_proxy_;
  Outcomes outcomes_;
  swapora::MailCollector collector_{outcomes_.Handler()};
};

// A send is reported done only when the server took the mail, and only then is the file deleted.
TEST_F(SwaporaMailFaults, ASendIsDoneOnlyWhenTheMailWentOut) {
  const QByteArray payload = QByteArray(20000, 's') + "end";
  const auto exchange = [&](Fault fault, int at) {
    EXPECT_TRUE(smtp_proxy_->Settle(10s)) << "the server still holds the previous connection";
    EmptyMailbox();
    Write(Local(u"a.txt"_s), payload);
    smtp_proxy_->Arm(fault, at);
    const int id = collector_.StartSend(Smtp(), Local(u"a.txt"_s), 0, u"hq@shop.test"_s);
    const std::string outcome = outcomes_.Await(u"SendEMail"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    return outcome;
  };
  const auto check = [&](const std::string& outcome) {
    if (outcome == "Done") {
      EXPECT_EQ(Mails().size(), 1u) << "reported done";
      EXPECT_FALSE(QFile::exists(Local(u"a.txt"_s)));
    } else {
      EXPECT_EQ(Read(Local(u"a.txt"_s)), payload) << "a mail not known to have gone out keeps its file";
    }
  };
  Sweep(
      "smtp send", *smtp_proxy_, [&] { EXPECT_EQ(exchange(Fault::kNone, -1), "Done"); },
      [&](Fault fault, int at) {
        check(exchange(fault, at));
        const std::string next = exchange(Fault::kNone, -1);
        EXPECT_EQ(next, "Done") << "the next exchange";
        check(next);
      },
      {{Fault::kDrop, "mail"}});  // the mail may be there; the file stays, as nothing says it went
}

QByteArray MarkedMail(const QByteArray& content) {
  return "From: <hq@shop.test>\r\nSubject: ##@@&&a.txt\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
         "filename=\"a.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         content.toBase64() + "\r\n--b--\r\n";
}

// A receive of two marked mails: Done means both attachments in the waiting file once and both mails
// gone. A failure leaves the waiting file and the mailbox as they were, or, when the server deleted
// some of the mails or could not say which, a record that the next receive settles: after it each
// attachment is in the waiting file once and no mail is left. A mail is gone from the server only
// when its attachment is in the waiting file.
TEST_F(SwaporaMailFaults, AReceiveTakesMailsWholeAndDeletesOnlyWhatItStored) {
  const QByteArray first = QByteArray(3000, 'f') + ";";
  const QByteArray second = QByteArray(2000, 'g') + ";";
  const QString waiting = Local(u"%a.txt"_s);
  const QString record = waiting + u".receiving";
  int settled = 0;  // failures that left a record for the next receive
  const auto receive = [&] {
    const int id = collector_.StartReceive(Pop3(), Local(u"a.txt"_s), 0);
    const std::string outcome = outcomes_.Await(u"GetEMail"_s, id, kOutcomeLimit);
    EXPECT_NE(outcome, "none");
    return outcome;
  };
  const auto exchange = [&](Fault fault, int at) {
    EXPECT_TRUE(pop3_proxy_->Settle(10s)) << "the server still holds the previous connection";
    EmptyMailbox();
    Leave(MarkedMail(first));
    Leave(MarkedMail(second));
    Write(waiting, "kept;");
    QFile::remove(record);  // a check below has failed on it already
    pop3_proxy_->Arm(fault, at);
    return receive();
  };
  const auto check = [&](const std::string& outcome) {
    const QByteArray got = Read(waiting);
    const std::map<QString, QByteArray> left = Mails();
    if (outcome == "Done") {
      EXPECT_EQ(Runs(got), Runs("kept;" + first + second));
      EXPECT_TRUE(left.empty()) << "collected mails are deleted";
      EXPECT_FALSE(QFile::exists(record)) << "a receive done leaves nothing to settle";
      return;
    }
    if (!QFile::exists(record)) {
      EXPECT_EQ(Runs(got), "kept;") << "a failed receive leaves the waiting file as it was";
      EXPECT_EQ(left.size(), 2u) << "a failed receive deletes nothing";
      return;
    }
    // The mailbox as the failure left it: the next receive, unfaulted, settles the record.
    ++settled;
    receive();
    EXPECT_EQ(Runs(Read(waiting)), Runs("kept;" + first + second)) << "settled by the next receive";
    EXPECT_TRUE(Mails().empty()) << "settled by the next receive";
    EXPECT_FALSE(QFile::exists(record)) << "settled by the next receive";
  };
  Sweep(
      "pop3 receive", *pop3_proxy_, [&] { EXPECT_EQ(exchange(Fault::kNone, -1), "Done"); },
      [&](Fault fault, int at) {
        check(exchange(fault, at));
        const std::string next = exchange(Fault::kNone, -1);
        EXPECT_EQ(next, "Done") << "the next exchange";
        check(next);
      },
      {
          {Fault::kDrop, "DELE", 0},  // deleted on QUIT, while the waiting file was taken back
          {Fault::kDamage, "DELE", 1},
          {Fault::kCut, "DELE", 1},
          {Fault::kDrop, "QUIT", 0},  // deleted, and told as failed
      });
  std::printf("Failures settled by the next receive: %d\n", settled);
}

// A receive onto a disk that fills at any byte of what it keeps: it fails with the waiting file as
// it was and both mails on the server, or is done with both attachments in it once; a receive with
// room after it takes whatever is left, once.
TEST_F(SwaporaMailFaults, AReceiveOntoAFullDiskDeletesNothingItDidNotStore) {
  const QByteArray first = QByteArray(3000, 'f') + ";";
  const QByteArray second = QByteArray(2000, 'g') + ";";
  const QString waiting = Local(u"%a.txt"_s);
  int failed = 0;
  for (int64_t room = 0; room <= first.size() + second.size() + 600; room += 150) {
    SCOPED_TRACE(room);
    EXPECT_TRUE(pop3_proxy_->Settle(10s)) << "the server still holds the previous connection";
    EmptyMailbox();
    Leave(MarkedMail(first));
    Leave(MarkedMail(second));
    Write(waiting, "kept;");
    for (const QString& name : LocalFiles())
      if (name != u"%a.txt") QFile::remove(Local(name));
    pop3_proxy_->Arm(Fault::kNone, -1);
    EmulateSmallDisk(local_, 5 + room);
    const int id = collector_.StartReceive(Pop3(), Local(u"a.txt"_s), 0);
    const std::string outcome = outcomes_.Await(u"GetEMail"_s, id, kOutcomeLimit);
    EmulateSmallDisk({}, 0);
    ASSERT_NE(outcome, "none");
    if (outcome == "Done") {
      EXPECT_EQ(Runs(Read(waiting)), Runs("kept;" + first + second));
      EXPECT_TRUE(Mails().empty());
    } else {
      ++failed;
      EXPECT_EQ(Runs(Read(waiting)), "kept;") << "a failed receive leaves the waiting file as it was";
      EXPECT_EQ(Mails().size(), 2u) << "a failed receive deletes nothing";
    }
    if (outcome == "Done") continue;
    EXPECT_TRUE(pop3_proxy_->Settle(10s));
    const int next = collector_.StartReceive(Pop3(), Local(u"a.txt"_s), 0);
    EXPECT_EQ(outcomes_.Await(u"GetEMail"_s, next, kOutcomeLimit), "Done") << "with room";
    EXPECT_EQ(Runs(Read(waiting)), Runs("kept;" + first + second)) << "each attachment once";
    EXPECT_TRUE(Mails().empty());
  }
  EXPECT_GT(failed, 3);
  std::printf("%d of the rooms failed the receive, the rest took both mails\n", failed);
}

// A receive whose question for the unique ids got no answer deletes nothing and asks the stalled
// server nothing more: the server was not heard to refuse the question, as one that gives no unique
// ids does, and another client's receive took a mail meanwhile. The next receive takes the rest.
TEST_F(SwaporaMailFaults, AReceiveThatNeverHeardTheUniqueIdsDeletesNothing) {
  constexpr auto kResponse = 2s;
  const QByteArray news = "From: <hq@shop.test>\r\nSubject: news\r\n\r\nfor the manager\r\n";
  const QByteArray note = "From: <hq@shop.test>\r\nSubject: note\r\n\r\nfor the cashier\r\n";
  const QString waiting = Local(u"%a.txt"_s);
  ASSERT_TRUE(pop3_proxy_->Settle(20s));
  EmptyMailbox();
  Leave(news);
  Leave(MarkedMail("first;"));
  Leave(note);
  Write(waiting, "kept;");
  QFile::remove(waiting + u".receiving");
  pop3_proxy_->Arm(Fault::kNone, -1);
  pop3_proxy_->When("UIDL", 0, [&] {
    // Another client takes the first mail meanwhile, and the server stalls past the time-out.
    const QString first = Mails().begin()->first;
    for (const QString& folder : folders_) {
      for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.section(u':', 0, 0) == first) QFile::remove(folder + u"/" + name);
    }
    std::this_thread::sleep_for(kResponse + 1s);
  });
  swapora::MailServer server = Pop3();
  server.limits = {.connect = kResponse * 4, .response = kResponse};
  const int id = collector_.StartReceive(server, Local(u"a.txt"_s), 0);
  EXPECT_EQ(outcomes_.Await(u"GetEMail"_s, id, kOutcomeLimit), "Error");
  ASSERT_TRUE(pop3_proxy_->Settle(20s));
  EXPECT_EQ(Runs(Read(waiting)), "kept;");
  std::vector<QByteArray> left;
  for (const auto& [name, mail] : Mails()) left.push_back(mail);
  EXPECT_THAT(left, testing::ElementsAre(MarkedMail("first;"), note)) << "a mail never stored was deleted";

  pop3_proxy_->Arm(Fault::kNone, -1);
  const int next = collector_.StartReceive(Pop3(), Local(u"a.txt"_s), 0);
  EXPECT_EQ(outcomes_.Await(u"GetEMail"_s, next, kOutcomeLimit), "Done");
  EXPECT_EQ(Runs(Read(waiting)), Runs("kept;first;"));
  left.clear();
  for (const auto& [name, mail] : Mails()) left.push_back(mail);
  EXPECT_THAT(left, testing::ElementsAre(note));
}

// A server that holds back one of its replies keeps a send or a receive waiting for one reply
// time-out, whichever reply it is: the answer to the QUIT that ends the session of the request that
// timed out, which the stalled server would hold back as well, is not waited for as long again.
TEST_F(SwaporaMailFaults, AStalledReplyIsWaitedForOneTimeOut) {
  constexpr auto kResponse = 3s;
  struct Case {
    Protocol protocol;
    QByteArray reply;  // the command whose answer comes late
    int occurrence;
  };
  const Case cases[] = {
      {Protocol::kSmtp, "EHLO", 0},
      {Protocol::kSmtp, "DATA", 0},
      {Protocol::kSmtp, "mail", 0},  // the mail's end
      {Protocol::kPop3, "LIST", 0},
      {Protocol::kPop3, "RETR", 0},
      {Protocol::kPop3, "UIDL", 0},
      {Protocol::kPop3, "DELE", 0},
      {Protocol::kPop3, "QUIT", 0},
      {Protocol::kPop3, "UIDL", 1},  // the look at the mailbox once the session has ended
  };
  const QString waiting = Local(u"%a.txt"_s);
  for (const Case& c : cases) {
    const bool smtp = c.protocol == Protocol::kSmtp;
    SCOPED_TRACE((smtp ? "SMTP " : "POP3 ") + c.reply.toStdString() + " #" + std::to_string(c.occurrence));
    FaultingProxy& proxy = smtp ? *smtp_proxy_ : *pop3_proxy_;
    ASSERT_TRUE(proxy.Settle(20s)) << "the server still holds the previous connection";
    EmptyMailbox();
    Leave(MarkedMail("first;"));
    Leave(MarkedMail("second;"));
    Write(waiting, "kept;");
    QFile::remove(waiting + u".receiving");
    Write(Local(u"a.txt"_s), "sent;");
    proxy.Arm(Fault::kNone, -1);
    // Long enough for a second time-out to show whole.
    proxy.When(c.reply, c.occurrence, [&] { std::this_thread::sleep_for(kResponse * 2 + 1s); });
    swapora::MailServer server = smtp ? Smtp() : Pop3();
    // The connection's own time-out, which covers the greeting and the login, is the longer one,
    // as it is in the settings.
    server.limits = {.connect = kResponse * 4, .response = kResponse};
    const auto started = std::chrono::steady_clock::now();
    const int id = smtp ? collector_.StartSend(server, Local(u"a.txt"_s), 0, u"hq@shop.test"_s)
                        : collector_.StartReceive(server, Local(u"a.txt"_s), 0);
    const std::string outcome = outcomes_.Await(smtp ? u"SendEMail"_s : u"GetEMail"_s, id, kOutcomeLimit);
    const auto spent = std::chrono::steady_clock::now() - started;
    std::printf("%s %s #%d held back: %s after %lld ms\n", smtp ? "SMTP" : "POP3", c.reply.constData(),
                c.occurrence, outcome.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
    EXPECT_NE(outcome, "none");
    EXPECT_GE(spent, kResponse) << "the reply was not held back";
    EXPECT_LT(spent, kResponse * 2 - 500ms) << "the reply time-out came twice";
  }
  EXPECT_TRUE(smtp_proxy_->Settle(20s));
  EXPECT_TRUE(pop3_proxy_->Settle(20s));
}

// A server that stops answering at any one of its replies and answers none after it, on new
// connections neither: the receive ends within one reply time-out of the stall, as a failure, and
// asks the stalled server nothing more. What it could not settle (mails stored whose deletes got no
// answer) the next receive settles, once the server answers again: each mail reaches the waiting
// file once, and none is lost.
TEST_F(SwaporaMailFaults, AServerThatStallsForGoodHoldsAReceiveForOneTimeOut) {
  constexpr auto kResponse = 2s;
  const QByteArray first = QByteArray(3000, 'f') + ";";
  const QByteArray second = QByteArray(2000, 'g') + ";";
  const QString waiting = Local(u"%a.txt"_s);
  // The real server, and the strict stand as a server that gives no unique ids, whose mails a
  // receive reads in a session of their own after its refusal.
  const QString mailbox = QDir(TestPath()).filePath(u"mailbox"_s);
  PythonPeer stand(u"stands/exchange/mail_peer.py"_s, {u"pop3"_s, mailbox, u"--user"_s, u"shop"_s,
                                                       u"--password"_s, u"p0p"_s, u"--uidl"_s, u"none"_s});
  FaultingProxy stand_proxy(Protocol::kPop3, static_cast<uint16_t>(stand.Port()));
  for (const bool uidl : {true, false}) {
    SCOPED_TRACE(uidl ? "a server with unique ids" : "a server without unique ids");
    FaultingProxy& proxy = uidl ? *pop3_proxy_ : stand_proxy;
    if (!uidl) folders_ = {mailbox};
    const auto ready = [&] {
      ASSERT_TRUE(proxy.Settle(20s)) << "the server still holds the previous connection";
      EmptyMailbox();
      Leave(MarkedMail(first));
      Leave(MarkedMail(second));
      Write(waiting, "kept;");
      QFile::remove(waiting + u".receiving");
      proxy.Arm(Fault::kNone, -1);
    };
    swapora::MailServer healthy = Pop3();
    healthy.port = proxy.Port();
    const auto receive = [&](const swapora::MailServer& server) {
      const int id = collector_.StartReceive(server, Local(u"a.txt"_s), 0);
      return outcomes_.Await(u"GetEMail"_s, id, kOutcomeLimit);
    };
    ready();
    ASSERT_EQ(receive(healthy), "Done");
    const int messages = proxy.Count();
    ASSERT_GT(messages, 8);
    const int quit = proxy.FindLast("QUIT");  // the server closes the connection after its answer
    swapora::MailServer stalling = healthy;
    stalling.limits = {.connect = kResponse * 4, .response = kResponse};
    std::chrono::milliseconds longest{0};
    for (int at = 0; at < messages; ++at) {
      SCOPED_TRACE("stalled from message " + std::to_string(at) + " of " + std::to_string(messages));
      ready();
      proxy.StallFrom(at);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(receive(stalling), "Error");
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      longest = std::max(longest, spent);
      if (at != quit) {
        EXPECT_GE(spent, kResponse) << "the stall was not waited for";
      }
      EXPECT_LT(spent, kResponse + 1500ms) << "the receive waited for more than one time-out";
      ASSERT_TRUE(proxy.Settle(20s));
      proxy.Arm(Fault::kNone, -1);
      EXPECT_NE(receive(healthy), "none");
      EXPECT_EQ(Runs(Read(waiting)), Runs("kept;" + first + second)) << "settled by the next receive";
      EXPECT_TRUE(Mails().empty()) << "settled by the next receive";
      EXPECT_FALSE(QFile::exists(waiting + u".receiving")) << "settled by the next receive";
    }
    std::printf("%s: a receive stalled at each of %d replies ended within %lld ms\n",
                uidl ? "With unique ids" : "Without unique ids", messages,
                static_cast<long long>(longest.count()));
  }
}

}  // namespace
}  // namespace tillon
