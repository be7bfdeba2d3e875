// Any bytes as one client's request to the relay, whose connection then ends writing: the relay
// answers with a status line or not at all, 1C's answer goes to the client, and no file outside the
// relay's folder is ever served ("wx" lies beside the folder "w").
#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "addins/relay/web_server.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

using namespace Qt::StringLiterals;

namespace {

using namespace tillon;
using namespace tillon::relayon;
using namespace std::chrono_literals;

RelayonServer* server = nullptr;

QString Home(QStringView name) { return JoinPath(qEnvironmentVariable("TILLON_HOME"), name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  uint16_t port = 0;
  {
    const TcpListener probe;
    port = probe.Port();
  }
  qputenv("TILLON_RELAYON_PORT", QByteArray::number(port));
  qputenv("TILLON_RELAYON_INTERFACE", "loopback");
  MakeFolders(Home(u"w/sub"));
  ReplaceFile(Home(u"w/index.html"), "<html>the page</html>");
  ReplaceFile(Home(u"w/sub/data.json"), R"({"a": 1})");
  ReplaceFile(Home(u"wx"), "SECRET beside the folder");
  ReplaceFile(Home(u"secret.txt"), "SECRET above the folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A server for each input, stopped before the next: every thread it started has ended by then.
  RelayonServer relay([&](const QString&, const QString&, const QString& body) {
    server->Postresponse(200, u"text/plain"_s, u"1C: "_s + body);
  });
  server = &relay;
  if (!relay.Start(Home(u"w"), u"/index.html"_s)) std::abort();
  TcpSocket socket(u"127.0.0.1"_s, ListenPort(), Deadline::After(10s));
  QByteArray answer;
  try {
    socket.Write(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                 Deadline::After(10s));
    socket.FinishWriting();
    for (;;) {
      const QByteArray part = socket.ReadSome(65536, Deadline::After(20s));
      if (part.isEmpty()) std::abort();  // the relay neither answered nor closed
      answer += part;
    }
  } catch (const StreamClosedError&) {
  }
  if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 ")) std::abort();
  if (answer.contains("SECRET")) std::abort();  // a file outside the folder was served
  relay.Stop();
  return 0;
}
