// The relay add-in as 1C attaches it, with HTTP clients on the loopback in front of it.
#include <zlib.h>

#include <future>
#include <optional>

#include "host/testing/till_host.h"
#include "platform/automation/attached_addin.h"
#include "platform/automation/member_table.h"
#include "platform/io/http.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/swaps.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Connection = EventConnection;

class RelayonServer : public testing::Test {
 protected:
  RelayonServer() {
    {
      TcpListener probe;
      port_ = probe.Port();
    }
    qputenv("TILLON_RELAYON_PORT", QByteArray::number(port_));
    qputenv("TILLON_RELAYON_INTERFACE", "loopback");
    QDir().mkpath(TestPath(u"site"_s));
    Write(u"site/index.html"_s, "<h1>Меню</h1>");
    Write(u"site/app.js"_s, "let total = 0;");
    Write(u"site/logo.png"_s, QByteArray(200, 'P'));
  }
  ~RelayonServer() override {
    relay_ = {};
    qunsetenv("TILLON_RELAYON_PORT");
    qunsetenv("TILLON_RELAYON_INTERFACE");
  }

  static void Write(const QString& name, const QByteArray& bytes) {
    QFile file(TestPath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void Start() { ASSERT_EQ(relay_.Call(u"Запустить", TestPath(u"site/"_s), u"index.html"_s), Variant(true)); }
  HttpResponse Post(const QByteArray& body, std::vector<HttpHeader> headers = {}) {
    return SendHttp({.method = "POST", .url = Url(u"/api"), .headers = std::move(headers), .body = body});
  }
  HttpResponse Get(QStringView path, std::vector<HttpHeader> headers = {}) {
    return SendHttp({.url = Url(path), .headers = std::move(headers)});
  }
  QString Url(QStringView path) const { return u"http://127.0.0.1:" + QString::number(port_) + path; }

  std::shared_ptr<Connection> connection_ = std::make_shared<Connection>();
  Variant relay_ = AttachAddIn(u"AddIn.RelayonServer", connection_);
  int port_ = 0;
};

TEST_F(RelayonServer, RelaysARequestOfAConnectedClientTo1CAndBack) {
  Start();
  EXPECT_EQ(relay_.Get(u"Connections"), Variant(u""_s));
  // The bare word is no CONNECT: it must be a JSON string.
  EXPECT_EQ(Post("CONNECT").body, R"({"status": "NOT CONNECTED", "message": "Не установлено соединение"})");
  EXPECT_EQ(Post(R"("CONNECT")").body, R"({"status": "OK"})");
  EXPECT_EQ(relay_.Get(u"Подключения"), Variant(u"1/10"_s));

  const struct {
    int code;
    const char* type;
    QString body;
  } answers[] = {
      {200, "application/json", uR"({"paid": "150.00", "кассир": "Иванова"})"_s},
      {500, "application/json", uR"({"error": "нет связи с банком"})"_s},
      {200, "text/plain", u"not json at all"_s},
  };
  int events = 0;
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.code);
    // Text that code page 1251 cannot hold reaches 1C whole.
    auto reply = std::async(std::launch::async,
                            [&] { return Post(uR"({"sum": 150, "чек": 7, "note": "✓ 中"})"_s.toUtf8()); });
    ASSERT_EQ(connection_->Await(++events).size(), events);
    EXPECT_EQ(connection_->Await(events).back(),
              uR"(WebServer|127.0.0.1|{"sum": 150, "чек": 7, "note": "✓ 中"})");
    relay_.Call(u"Ответ", answer.code, QString::fromLatin1(answer.type), answer.body);
    const HttpResponse response = reply.get();
    EXPECT_EQ(response.status, answer.code);
    EXPECT_EQ(response.Header("Content-Type"), answer.type);
    EXPECT_EQ(response.Header("Content-Encoding"), "utf-8");
    EXPECT_EQ(QString::fromUtf8(response.body), answer.body);
  }

  EXPECT_EQ(Post(R"("DISCONNECT")").body, R"({"status": "OK"})");
  EXPECT_EQ(relay_.Get(u"Connections"), Variant(u"0/10"_s));
  EXPECT_EQ(Post(R"({"sum": 1})").body,
            R"({"status": "NOT CONNECTED", "message": "Не установлено соединение"})");
}

TEST_F(RelayonServer, RefusesClientsBeyondTheMaximum) {
  Start();
  // Clients are told apart by their address: each of these posts from one of its own.
  const char* script = R"(
import socket, sys
port = int(sys.argv[1])
for n in range(2, 14):
    body = b'"CONNECT"' if n != 13 else b'"DISCONNECT"'
    s = socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % n, 0))
    s.sendall(b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    answer = b""
    while chunk := s.recv(4096):
        answer += chunk
    print(answer.split(b"\r\n\r\n", 1)[1].decode())
)";
  const ProcessResult run =
      RunProcess(u"python3"_s, {u"-c"_s, QString::fromUtf8(script), QString::number(port_)});
  ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
  const QStringList answers = QString::fromUtf8(run.output).trimmed().split(u'\n');
  ASSERT_EQ(answers.size(), 12);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(answers[i], uR"({"status": "OK"})") << i;
  // Full, whatever the body says.
  EXPECT_EQ(answers[10], uR"({"status": "NOT CONNECTED", "message": "Достигнут максимум подключений"})");
  EXPECT_EQ(answers[11], uR"({"status": "NOT CONNECTED", "message": "Достигнут максимум подключений"})");
  EXPECT_EQ(relay_.Get(u"Connections"), Variant(u"10/10"_s));
}

TEST_F(RelayonServer, StopAnswersTheRequestThatWaits) {
  Start();
  Post(R"("CONNECT")");
  auto reply = std::async(std::launch::async, [&] { return Post("{}"); });
  connection_->Await(1);
  EXPECT_EQ(relay_.Call(u"Stop"), Variant(true));
  const HttpResponse response = reply.get();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"status": "NOT CONNECTED", "message": "Сервер остановлен"})");
  EXPECT_THROW(Post("{}"), HttpError);  // nobody listens

  // Started again, it remembers its clients.
  Start();
  auto again = std::async(std::launch::async, [&] { return Post("{}"); });
  connection_->Await(2);
  relay_.Call(u"Postresponse", 200, u"application/json"_s, uR"({"status": "OK"})"_s);
  EXPECT_EQ(again.get().body, R"({"status": "OK"})");
}

TEST_F(RelayonServer, ServesFilesOfItsFolder) {
  Start();
  const HttpResponse index = Get(u"/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, "<h1>Меню</h1>");
  EXPECT_EQ(index.Header("Content-Type"), "text/html");
  EXPECT_EQ(Get(u"/app.js").Header("Content-Type"), "application/javascript");
  EXPECT_EQ(Get(u"/missing.html").status, 404);

  // A path out of the folder finds nothing, however it is written.
  for (const char* target : {"/../site/index.html", "/%2e%2e/site/index.html", "/..\\site/index.html"}) {
    TcpSocket socket(u"127.0.0.1"_s, static_cast<uint16_t>(port_), Deadline::After(5s));
    socket.Write(QByteArray("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    try {
      for (;;) answer += socket.ReadSome(4096, Deadline::After(5s));
    } catch (const StreamClosedError&) {
    }
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 ")) << target << ": " << answer.toStdString();
  }

  const HttpResponse gzip = Get(u"/", {{"Accept-Encoding", "gzip, deflate"}});
  EXPECT_EQ(gzip.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(gzip.body.left(2), Hex("1f 8b"));
  const HttpResponse deflate = Get(u"/", {{"Accept-Encoding", "deflate"}});
  EXPECT_EQ(deflate.Header("Content-Encoding"), "deflate");
  uLongf size = 100;
  QByteArray plain(100, '\0');
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                       reinterpret_cast<const Bytef*>(deflate.body.constData()), deflate.body.size()),
            Z_OK);
  EXPECT_EQ(plain.left(static_cast<qsizetype>(size)), "<h1>Меню</h1>");
  const HttpResponse picture = Get(u"/logo.png", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(picture.Header("Content-Type"), "image/png");
  EXPECT_FALSE(picture.Header("Content-Encoding"));
  EXPECT_EQ(picture.body, QByteArray(200, 'P'));
}

// Run as root over a folder of another account's, which puts a link to root's file, a pipe, a device
// or a huge sparse file at a document's name, or replaces the folder by a link to root's folder:
// nothing of root's is sent, no request hangs the server and its memory stays bounded.
TEST_F(RelayonServer, SendsNothingOfRootsThroughWhatAnotherAccountPlants) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder site(TestPath(u"others-site"_s));
  ASSERT_EQ(relay_.Call(u"Запустить", site.Path() + u"/", u"index.html"_s), Variant(true));
  site.PutLink(u"link.html", site.RootsFolder() + u"/secret");
  site.PutPipe(u"pipe.html");
  site.PutDevice(u"device.html");
  site.PutHugeFile(u"huge.html");
  const int64_t memory = PeakMemory();
  for (const char16_t* target : {u"/link.html", u"/pipe.html", u"/device.html", u"/huge.html"}) {
    std::optional<HttpResponse> answer;
    EXPECT_TRUE(FinishesWithin(
        10, [&] { answer = Get(target); }, [&] { site.Unjam(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << QStringView(target).toString().toStdString();
  }
  EXPECT_LT(PeakMemory() - memory, MemoryBound(int64_t{256} << 20));
  site.ReplaceByLink();
  const HttpResponse secret = Get(u"/secret");
  EXPECT_EQ(secret.status, 404);
  EXPECT_FALSE(secret.body.contains("root's own secret"));
  EXPECT_EQ(site.Damage(), "");
}

TEST_F(RelayonServer, ATargetWithoutItsLeadingSlashReachesNoNeighbourOfTheFolder) {
  Write(u"sitex"_s, "beside the folder");
  ASSERT_EQ(relay_.Call(u"Запустить", TestPath(u"site"_s), u"/index.html"_s), Variant(true));
  const auto get = [&](const char* target) {
    TcpSocket socket(u"127.0.0.1"_s, static_cast<uint16_t>(port_), Deadline::After(5s));
    socket.Write(QByteArray("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    try {
      for (;;) answer += socket.ReadSome(4096, Deadline::After(5s));
    } catch (const StreamClosedError&) {
    }
    return answer;
  };
  EXPECT_TRUE(get("x").startsWith("HTTP/1.1 404 ")) << "the file beside the folder was served";
  EXPECT_TRUE(get("app.js").startsWith("HTTP/1.1 404 "));
  EXPECT_TRUE(get("/app.js").startsWith("HTTP/1.1 200 "));
}

TEST_F(RelayonServer, NamesAndStarts) {
  const auto extender = Query<ILanguageExtender>(CreateObject(u"AddIn.RelayonServer"));
  int index = 0;
  EXPECT_EQ(extender->FindMethod(u"start", index), hr::kOk);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(extender->FindProp(u"подключения", index), hr::kOk);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(extender->FindProp(u"Start", index), hr::kFalse);
  EXPECT_EQ(index, -1);
  QString name;
  EXPECT_EQ(extender->GetMethodName(3, 0, name), hr::kOk);
  EXPECT_EQ(name, u"Запустить");
  EXPECT_EQ(extender->GetMethodName(3, 1, name), hr::kOk);
  EXPECT_EQ(name, u"Start");
  EXPECT_EQ(extender->GetMethodName(0, 0, name), hr::kFalse);
  int count = 0;
  EXPECT_EQ(extender->GetNMethods(count), hr::kOk);
  EXPECT_EQ(count, 3);

  Start();
  // Started already: the folder stays.
  EXPECT_EQ(relay_.Call(u"Start", TestPath(u"elsewhere/"_s), u"x.html"_s), Variant(true));
  EXPECT_EQ(Get(u"/").body, "<h1>Меню</h1>");

  // A second relay cannot have the port.
  Variant second = AttachAddIn(u"AddIn.RelayonServer", connection_);
  EXPECT_EQ(second.Call(u"Start", TestPath(u"site/"_s), u"index.html"_s), Variant(false));
  EXPECT_THAT(second.Get(u"LastError").ToText().toStdString(), testing::Not(testing::IsEmpty()));
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

using RelayonServerThreads = RelayonServer;

TEST_F(RelayonServerThreads, EachWaitingClientGetsItsOwnAnswer) {
  Start();
  Post(R"("CONNECT")");
  constexpr int kClients = 6;
  std::vector<std::future<HttpResponse>> replies;
  for (int i = 0; i < kClients; ++i) {
    replies.push_back(
        std::async(std::launch::async, [&, i] { return Post("request " + QByteArray::number(i)); }));
  }
  // One request is with 1C at a time; 1C answers each with what it asked.
  for (int answered = 1; answered <= kClients; ++answered) {
    const QStringList events = connection_->Await(answered);
    ASSERT_EQ(events.size(), answered);
    const QString body = events.back().section(u'|', 2);
    relay_.Call(u"Ответ", 200, u"text/plain"_s, u"answer to " + body);
  }
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(replies[i].get().body, "answer to request " + QByteArray::number(i));
  }
}

// 1C lets the relay go, by Done or by its last release, while clients keep posting to it: once that
// has returned no event reaches 1C, and every waiting client is answered or hung up on.
TEST_F(RelayonServerThreads, NoEventReaches1COnceTheRelayIsLetGo) {
  relay_ = {};
  const int rounds = Soaking() ? 300 : 30;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const auto connection = std::make_shared<Connection>();
    relay_ = AttachAddIn(u"AddIn.RelayonServer", connection);
    Start();
    ASSERT_EQ(Post(R"("CONNECT")").body, R"({"status": "OK"})");
    std::vector<std::jthread> clients;
    for (int client = 0; client < 4; ++client) {
      clients.emplace_back([&, client](std::stop_token stop) {
        try {
          while (!stop.stop_requested()) Post("request " + QByteArray::number(client));
        } catch (const std::exception&) {  // the relay is gone
        }
      });
    }
    ASSERT_GE(connection->Await(1).size(), 1);
    // Every other round 1C answers first, so that the next request is on its way.
    if (round % 2 == 0) relay_.Call(u"Ответ", 200, u"text/plain"_s, u"answer"_s);
    relay_ = {};  // Done, then the last release
    const qsizetype told = connection->Events().size();
    for (std::jthread& client : clients) client.request_stop();
    clients.clear();
    EXPECT_EQ(connection->Events().size(), told);
  }
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

// A fault at every byte of a connected client's request: the n-th byte is lost, has one bit
// changed or comes twice, or the client hangs up there. A request goes to 1C at most once and only
// when it came whole by its length; one cut short never does and gets no answer; the answer 1C
// gives reaches the client; and the next request goes through. HTTP has no check of its own, so a
// body, or a length, changed on the way is taken as the client's.
TEST_F(RelayonServer, ARequestReaches1COnceAndOnlyWhole) {
  Start();
  ASSERT_EQ(Post(R"("CONNECT")").body, R"({"status": "OK"})");
  const QByteArray body = R"({"sum": 150, "чек": 7})";
  const QByteArray request =
      "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      QByteArray::number(body.size()) + "\r\n\r\n" + body;
  const qsizetype body_at = request.size() - body.size();
  const qsizetype length_at = request.indexOf("Content-Length: ") + 16;
  enum class Kind { kDrop, kFlip, kRepeat, kCut };
  int events = 0, cases = 0, changed = 0;
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
    for (qsizetype at = 0; at < request.size(); ++at) {
      ++cases;
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " byte " << at);
      QByteArray bytes = request;
      if (kind == Kind::kDrop) bytes.remove(at, 1);
      if (kind == Kind::kFlip) bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
      if (kind == Kind::kRepeat) bytes.insert(at, bytes[at]);
      if (kind == Kind::kCut) bytes.truncate(at);
      TcpSocket client(u"127.0.0.1"_s, static_cast<uint16_t>(port_), Deadline::After(5s));
      client.Write(bytes, Deadline::After(5s));
      client.FinishWriting();
      // The server hangs up on what it does not take; what it takes goes to 1C, which answers.
      auto answer = std::async(std::launch::async, [&] {
        QByteArray got;
        try {
          for (;;) got += client.ReadSome(4096, Deadline::After(10s));
        } catch (const StreamClosedError&) {
        }
        return got;
      });
      bool relayed = false;
      while (answer.wait_for(1ms) != std::future_status::ready) {
        if (connection_->Await(0).size() > static_cast<qsizetype>(events)) {
          relayed = true;
          break;
        }
      }
      if (!relayed) relayed = connection_->Await(0).size() > static_cast<qsizetype>(events);
      EXPECT_FALSE(kind == Kind::kCut && relayed) << "a request cut short went to 1C";
      if (relayed) {
        const QStringList seen = connection_->Await(++events);
        ASSERT_EQ(seen.size(), events) << "one request went to 1C twice";
        const QString data = seen.back().section(u'|', 2);
        // The body, its length, or the blank line before it, which a byte more or less moves.
        const bool in_body_or_length = at >= body_at - 4 || (at >= length_at && at < length_at + 2);
        if (data != QString::fromUtf8(body)) {
          ++changed;
          EXPECT_TRUE(kind != Kind::kCut && in_body_or_length) << "1C got " << data.toStdString();
        }
        relay_.Call(u"Ответ", 200, u"application/json"_s, uR"({"status": "OK"})"_s);
        const QByteArray got = answer.get();
        EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK") && got.endsWith(R"({"status": "OK"})"))
            << got.toStdString();
      } else {
        // Refused (a method damaged past knowing gets 501) or hung up on, never answered as done.
        const QByteArray got = answer.get();
        EXPECT_TRUE(got.isEmpty() || got.startsWith("HTTP/1.1 4") || got.startsWith("HTTP/1.1 5"))
            << "a request not taken was answered: " << got.toStdString();
      }
      // The next request goes through.
      auto next = std::async(std::launch::async, [&] { return Post(body); });
      ASSERT_EQ(connection_->Await(++events).size(), events);
      relay_.Call(u"Ответ", 200, u"application/json"_s, uR"({"status": "OK"})"_s);
      EXPECT_EQ(next.get().body, R"({"status": "OK"})");
    }
  }
  EXPECT_EQ(connection_->Await(0).size(), events);
  RecordProperty("cases", cases);
  RecordProperty("changed", changed);
}

TEST(RelayonThroughHost, StartsServesAndStopsByItsNames) {
  QDir().mkpath(TestPath(u"site"_s));
  QFile page(TestPath(u"site/index.html"_s));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<p>Открыто</p>");
  page.close();
  // A port that was free when probed may be taken by another test's connection before the relay
  // binds it: a start that fails is tried again, on another port, a few times.
  int port = 0;
  std::optional<TillHost> started;
  for (int tries = 0; tries < 5 && !started; ++tries) {
    {
      TcpListener probe;
      port = probe.Port();
    }
    TillHost& host = started.emplace(
        QStringList{}, ProcessOptions{.environment = {{u"TILLON_RELAYON_PORT"_s, QString::number(port)},
                                                      {u"TILLON_RELAYON_INTERFACE"_s, u"loopback"_s}}});
    host.Attach("AddIn.RelayonServer", "relay");
    if (host.Call("relay", "Запустить", {(TestPath(u"site"_s) + u"/").toStdString(), "index.html"}) != true)
      started.reset();
  }
  ASSERT_TRUE(started) << "the relay started on none of five free ports";
  TillHost& host = *started;
  const QString url = u"http://127.0.0.1:" + QString::number(port) + u"/";
  EXPECT_EQ(SendHttp({.method = "POST", .url = url, .body = R"("CONNECT")"}).body, R"({"status": "OK"})");
  EXPECT_EQ(host.Get("relay", "Connections"), "1/10");
  EXPECT_EQ(SendHttp({.url = url}).body, "<p>Открыто</p>");
  EXPECT_EQ(host.Call("relay", "Stop"), true);
  EXPECT_THROW(SendHttp({.url = url}), HttpError);
}

}  // namespace
}  // namespace tillon
