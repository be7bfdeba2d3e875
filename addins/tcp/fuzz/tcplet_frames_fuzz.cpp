// Any bytes as what the peer sends the add-in over one connection, which then ends: each frame
// comes out whole and as it was sent, in its order, a bad length ends reception with the add-in's
// error and never with another, and a payload reaches the platform's texts or raises the
// conversion's error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "addins/tcp/errors.h"
#include "addins/tcp/strings_1c.h"
#include "addins/tcp/tcp_client.h"
#include "platform/io/tcp.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::tcplet;
  static TcpListener listener;
  const QByteArray sent(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  WinTcpClient client;
  std::jthread peer([&] {
    std::unique_ptr<TcpSocket> socket = listener.Accept(Deadline::After(std::chrono::seconds(10)));
    if (!socket) std::abort();
    try {
      socket->Write(sent, Deadline::After(std::chrono::seconds(10)));
    } catch (const std::exception&) {
      // The add-in stopped reading at a bad length and closed.
    }
  });
  client.connect("127.0.0.1", listener.Port(), 10);
  qsizetype at = 0;
  for (;;) {
    std::string payload;
    try {
      payload = client.receive();
    } catch (const InvalidStateEx&) {
      break;
    }
    int32_t length = 0;
    if (sent.size() - at < 4) std::abort();  // a frame out of no header
    std::memcpy(&length, sent.constData() + at, 4);
    at += 4;
    if (length <= 0 || sent.size() - at < length || sent.mid(at, length).toStdString() != payload)
      std::abort();
    at += length;
    try {
      (void)Utf8ToUtf16(payload);
    } catch (const std::range_error&) {
    }
  }
  client.close();
  return 0;
}
