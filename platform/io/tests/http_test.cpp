/*
 * Sends real HTTP requests with SendHttp to a peer process run from a Python script, and checks
 * the answers, the failures and what reached the peer. FailureOf turns a thrown HttpError into a
 * comparable pair, while Seen asks the peer itself which requests it got, so a test can tell a
 * request refused locally from one that left. The TLS tests add certificates made for the run.
 * Some tests change the process environment or need root.
 */
#include "platform/io/http.h"

#include "platform/core/scope_guard.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/swaps.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

const QString kPeer = u"platform/io/tests/http_peer.py"_s;

// The stage of the failure, and whether the request may have reached the server.
using Failure = std::pair<HttpStage, bool>;

// Gives nullopt when SendHttp returns, so a request that unexpectedly succeeds compares unequal to
// any Failure. Only HttpError is caught; another exception escapes into the test.
std::optional<Failure> FailureOf(const HttpRequest& request, std::stop_token stop = {}) {
  try {
    SendHttp(request, stop);
  } catch (const HttpError& error) {
    return Failure(error.Stage(), error.MayHaveReachedServer());
  }
  return std::nullopt;
}

// The peer leaves the /seen requests themselves out of its list, so this may be polled. It passes
// no ca_file: a peer that speaks TLS can be asked only while TILLON_CA_FILE names its authority.
QByteArray Seen(const PythonPeer& peer) { return SendHttp({.url = peer.Url(u"/seen")}).body; }

TEST(Http, CarriesMethodHeadersBodyAndCredentials) {
  const PythonPeer peer(kPeer);
  HttpProgress progress{};
  const HttpResponse response = SendHttp({.method = "PUT",
                                          .url = peer.Url(u"/echo"),
                                          .headers = {{"X-Till", "7"}},
                                          .body = Hex("00 FF 0A"),
                                          .basic_authentication = HttpCredentials{"user", ""},
                                          .on_progress = [&](const HttpProgress& now) { progress = now; }});
  // A zero byte, a byte that is not valid UTF-8 and a line feed come back unchanged, so the body
  // is carried as bytes and not as text.
  EXPECT_EQ(response.body, Hex("00 FF 0A"));
  EXPECT_EQ(response.Header("got-x-till"), "7");
  // An empty password still leaves the colon: "user:" in Base64 is "dXNlcjo=".
  EXPECT_EQ(response.Header("Got-Authorization"), "Basic dXNlcjo=");
  // The callback overwrites progress, so this is the last report: three bytes sent of three, and
  // three received of three.
  EXPECT_THAT(progress, testing::FieldsAre(3, 3, 3, 3));
  EXPECT_EQ(Seen(peer), "PUT /echo");
}

TEST(Http, AnErrorStatusIsAnAnswerAndRedirectsAreFollowedOnlyOnRequest) {
  const PythonPeer peer(kPeer);
  const HttpResponse missing = SendHttp({.url = peer.Url(u"/other")});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.reason, u"Not Found"_s);
  EXPECT_EQ(missing.body, "no such page");
  EXPECT_EQ(SendHttp({.url = peer.Url(u"/moved")}).status, 302);
  // The request carries no cookie of its own, so visit=1 gets here only if a cookie given with the
  // redirect is sent on to the next address.
  EXPECT_EQ(SendHttp({.url = peer.Url(u"/moved"), .follow_redirects = true}).Header("Got-Cookie"), "visit=1");
}

TEST(Http, GoesThroughAProxy) {
  const PythonPeer proxy(kPeer);
  // Names under .invalid never resolve, so an answer shows that the name was left to the proxy,
  // which sees the whole URL in the request line. "YTpi" is "a:b" in Base64.
  const HttpResponse response =
      SendHttp({.url = u"http://bank.invalid/echo"_s,
                .proxy = {u"127.0.0.1"_s, proxy.Port(), HttpCredentials{"a", "b"}}});
  EXPECT_EQ(response.Header("Got-Proxy-Authorization"), "Basic YTpi");
  EXPECT_EQ(Seen(proxy), "GET http://bank.invalid/echo");
}

TEST(Http, ADroppedPostIsNotRepeated) {
  const PythonPeer peer(kPeer);
  SendHttp({.url = peer.Url(u"/echo")});
  // Once the body may have arrived, sending it again could pay twice. The list below would show a
  // second "POST /drop" if the client had retried by itself.
  EXPECT_EQ(FailureOf({.method = "POST", .url = peer.Url(u"/drop"), .body = "pay"}),
            Failure(HttpStage::kReceive, true));
  EXPECT_EQ(Seen(peer), "GET /echo,POST /drop");
}

TEST(Http, KnowsWhenNothingWasSent) {
  const QString closed = u"http://127.0.0.1:1/"_s;
  EXPECT_EQ(FailureOf({.url = closed}), Failure(HttpStage::kConnect, false));
  // A scheme other than HTTP is turned down while the request is being prepared.
  EXPECT_EQ(FailureOf({.url = u"file:///etc/passwd"_s}), Failure(HttpStage::kRequest, false));
  // The line break inside the value would otherwise start a second header, "B: 2". The port is
  // closed, so kRequest instead of kConnect shows that headers are checked before connecting.
  EXPECT_EQ(FailureOf({.url = closed, .headers = {{"A", "1\r\nB: 2"}}}), Failure(HttpStage::kRequest, false));
  // Told in Russian as the platform's sockets tell it, the system's reason after.
  EXPECT_EQ(RaisedText([&] { SendHttp({.url = closed}); }),
            u"Ошибка отправки HTTP-запроса: Нет связи с 127.0.0.1:1: В соединении отказано");
}

TEST(Http, ASilentServerTimesOut) {
  const PythonPeer peer(kPeer);
  // Only the stage is compared: whether the request may have reached the server is left open for a
  // time-out.
  EXPECT_EQ(FailureOf({.url = peer.Url(u"/hang"), .total_timeout = 50ms}).value().first, HttpStage::kTimeout);
  EXPECT_EQ(RaisedText([&] { SendHttp({.url = peer.Url(u"/hang"), .total_timeout = 50ms}); }),
            u"Ошибка отправки HTTP-запроса: Таймаут ожидания ответа от 127.0.0.1:"_s +
                QString::number(peer.Port()));
}

TEST(HttpThreads, StopInterruptsAWait) {
  const PythonPeer peer(kPeer);
  // The destructor of jthread requests the stop and then joins. The peer is declared first, so it
  // outlives the sender.
  std::jthread sender([&](std::stop_token stop) {
    EXPECT_EQ(FailureOf({.url = peer.Url(u"/hang")}, stop), Failure(HttpStage::kCancelled, true));
  });
  // Waiting until the peer has the request makes the stop fall into the wait for an answer, which
  // is why the expected flag is true.
  EXPECT_TRUE(Eventually([&] { return Seen(peer) == "GET /hang"; }));
}

TEST(Https, TrustsOnlyAKnownAuthority) {
  const TestCertificates certificates, strangers(u"strangers"_s);
  const PythonPeer peer(kPeer, certificates.ServerArguments());
  EXPECT_EQ(FailureOf({.url = peer.Url(u"/echo")}), Failure(HttpStage::kTls, false));

  qputenv("TILLON_CA_FILE", QFile::encodeName(certificates.ca_file));
  // The variable belongs to the whole process, so it is removed even if the test leaves early;
  // later tests would otherwise trust this authority.
  const ScopeGuard unset([] { qunsetenv("TILLON_CA_FILE"); });
  // The request's own ca_file replaces the one from the environment. Were the two merged, the
  // peer's authority would be known and this would succeed.
  EXPECT_EQ(FailureOf({.url = peer.Url(u"/echo"), .ca_file = strangers.ca_file}),
            Failure(HttpStage::kTls, false));
  // With the variable still set, Seen trusts the peer. The empty list confirms that neither
  // refused request got through.
  EXPECT_EQ(Seen(peer), "");
}

TEST(Https, RefusesACertificateForAnotherName) {
  // The authority is known here, so the name alone causes the refusal: the certificate is for
  // bank.invalid, and the peer is reached under another host.
  const TestCertificates certificates(u"other"_s, u"DNS:bank.invalid"_s);
  const PythonPeer peer(kPeer, certificates.ServerArguments());
  EXPECT_EQ(FailureOf({.url = peer.Url(), .ca_file = certificates.ca_file}), Failure(HttpStage::kTls, false));
}

TEST(Https, PresentsTheClientCertificate) {
  const TestCertificates certificates;
  const PythonPeer peer(kPeer, certificates.MutualArguments());
  HttpRequest request{.url = peer.Url(u"/client"), .ca_file = certificates.ca_file};
  // No stage is checked: under TLS 1.3 a client can finish its side of the handshake before it
  // learns that the server rejects it for having no certificate.
  EXPECT_THROW(SendHttp(request), HttpError);
  request.client_certificate = {certificates.client_file, certificates.client_key_file};
  EXPECT_EQ(SendHttp(request).body, "client");

  const QString bundle = TestPath(u"client.p12"_s);
  RunProcess(u"openssl"_s,
             {u"pkcs12"_s, u"-export"_s, u"-in"_s, certificates.client_file, u"-inkey"_s,
              certificates.client_key_file, u"-passout"_s, u"pass:secret"_s, u"-out"_s, bundle});
  // The bundle holds both certificate and key. Assigning the whole structure also clears the
  // key_file set above.
  request.client_certificate = {.file = bundle, .password = u"secret"_s};
  EXPECT_EQ(SendHttp(request).body, "client");
  request.client_certificate.password = u"wrong"_s;
  EXPECT_EQ(FailureOf(request), Failure(HttpStage::kTls, false));
}

// Run as root with the authorities' file, the client certificate or its key in another account's
// folder: what that account puts at the name is refused at once, before anything is sent, and read
// no further than such a file may hold; a file of that account's own is still taken.
TEST(Https, ACertificateOrKeyThatAnotherAccountPutsAtItsNameIsRefusedAtOnce) {
  ASSERT_TRUE(RunsAsRoot());
  const TestCertificates certificates;
  const PythonPeer peer(kPeer, certificates.MutualArguments());
  // Exactly one of the two member pointers is set in each role, and it selects the path that
  // request_with replaces.
  struct Role {
    const char* name;
    QString HttpRequest::*ca = nullptr;
    QString ClientCertificate::*client = nullptr;
    QString ours;  // root's own file of the role, which a link at the name leads to
  };
  const Role roles[] = {
      {"the authorities' file", &HttpRequest::ca_file, nullptr, certificates.ca_file},
      {"the client certificate", nullptr, &ClientCertificate::file, certificates.client_file},
      {"the client key", nullptr, &ClientCertificate::key_file, certificates.client_key_file},
  };
  // Starts from a request that the peer accepts and changes one path, so a refusal can come only
  // from that file.
  const auto request_with = [&](const Role& role, const QString& path) {
    HttpRequest request{.url = peer.Url(u"/client"),
                        .ca_file = certificates.ca_file,
                        .client_certificate = {certificates.client_file, certificates.client_key_file}};
    if (role.ca) request.*role.ca = path;
    if (role.client) request.client_certificate.*role.client = path;
    return request;
  };
  for (const Role& role : roles) {
    SCOPED_TRACE(role.name);
    for (const Planted what : kPlanted) {
      SCOPED_TRACE(Name(what));
      OthersFolder folder(TestPath(u"others"_s));
      Plant(folder, u"file.pem", what, role.ours);
      std::optional<Failure> failure;
      // The time limit catches a refusal that comes only after waiting on what lies at the name.
      EXPECT_TRUE(FinishesWithin(
          10, [&] { failure = FailureOf(request_with(role, folder.PathOf(u"file.pem"))); },
          [&] { folder.Unjam(); }));
      // kRequest with false means that the file was turned down before any connection was made.
      EXPECT_EQ(failure, Failure(HttpStage::kRequest, false));
      EXPECT_EQ(folder.Damage(), "");
    }
    OthersFolder folder(TestPath(u"others"_s));
    const QString own = folder.PathOf(u"file.pem");
    // The counterpart of the refusals: the same contents as root's file, in the same kind of
    // folder and owned by the other account, must work.
    ReplaceFile(own, ReadFile(role.ours));
    GiveTo(own, {.account = 65534, .group = 65534});
    EXPECT_EQ(SendHttp(request_with(role, own)).body, "client");
  }
  // The peak never falls during a process's life, so one check after the loop covers every planted
  // file. Shifting by 20 bits turns bytes into megabytes.
  const int64_t peak = PeakMemoryOf(static_cast<int>(CurrentProcessId()));
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t{200} << 20));
}

TEST(Http, ATooLargeCertificateIsRefusedWithItsBound) {
  const QString huge = TestPath(u"huge.pem"_s);
  ReplaceFile(huge, {});
  // Extending an empty file gives it a size of 2 GiB without writing the data.
  TruncateFile(huge, int64_t{2} << 30);
  try {
    SendHttp({.url = u"https://127.0.0.1:1/"_s, .ca_file = huge});
    ADD_FAILURE() << "sent";
  } catch (const HttpError& error) {
    // Nothing is expected to listen on port 1, yet the stage is kRequest and not kConnect: the
    // size is checked before connecting.
    EXPECT_EQ(error.Stage(), HttpStage::kRequest);
    EXPECT_THAT(error.what(), ::testing::HasSubstr("больше 1024 КБ"));
  }
}

TEST(Http, PercentEncoding) {
  // Letters and "-._~" stay, a space becomes %20 and not "+", and the lone byte FF becomes %FF, so
  // bytes are encoded without being read as text.
  EXPECT_EQ(PercentEncode("a-._~ &=+%\xFF"), u"a-._~%20%26%3D%2B%25%FF"_s);
  // Hex digits count in either case: d0 and AF are the two UTF-8 bytes of "Я". A plus stays a
  // plus, and "%zz" and the final "%" are kept because no two hex digits follow.
  EXPECT_EQ(PercentDecode("%d0%AF+%zz%"), "Я+%zz%");
}

}  // namespace
}  // namespace tillon
