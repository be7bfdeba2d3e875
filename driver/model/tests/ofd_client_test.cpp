#include <atomic>
#include <thread>

#include "driver/model/ofd_client.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

QByteArray Header(int body_length) {
  QByteArray header(30, '\x11');
  header.replace(24, 2, ToLittleEndian(static_cast<uint64_t>(body_length), 2));
  return header;
}

// An operator's server on a thread of its own: it takes one message of `expected` bytes and then
// does what the test gives it to do with the connection.
class Operator {
 public:
  using Reply = std::function<void(TcpSocket&)>;
  Operator(qsizetype expected, Reply reply)
      : thread_([this, expected, reply = std::move(reply)](std::stop_token stop) {
          auto socket = listener_.Accept(Deadline::After(60s), stop);
          if (!socket) return;
          received_ = socket->ReadExactly(expected, Deadline::After(60s), stop);
          reply(*socket);
          // Holds the connection until the client ends it.
          try {
            while (!stop.stop_requested()) socket->ReadSome(1, Deadline::After(10ms), stop);
          } catch (const std::exception&) {
          }
        }) {}
  uint16_t Port() const { return listener_.Port(); }
  QByteArray Received() {
    thread_.request_stop();
    thread_.join();
    return received_;
  }

 private:
  TcpListener listener_;
  QByteArray received_;
  std::jthread thread_;
};

void Aim(TOFDClient& client, const Operator& server, int32_t timeout = 5000) {
  client.Server = u"127.0.0.1"_s;
  client.Port = server.Port();
  client.Timeout = timeout;
}

TEST(OFDClientThreads, TheAnswerIsTheHeaderAndTheBodyItAnnounces) {
  const QByteArray message = Header(3) + "abc";
  for (const int body : {0, 300}) {
    SCOPED_TRACE(body);
    const QByteArray answer = Header(body) + QByteArray(body, 'z');
    Operator server(message.size(), [&](TcpSocket& socket) {
      // In pieces, as a slow network hands it over.
      for (qsizetype at = 0; at < answer.size(); at += 64) {
        socket.Write(answer.mid(at, 64), Deadline::After(60s));
        Sleep(2ms);
      }
    });
    TOFDClient client;
    Aim(client, server);
    EXPECT_EQ(client.SendData(message), answer);
    EXPECT_EQ(server.Received(), message);
  }
}

TEST(OFDClientThreads, SilenceACutAnswerAndACancellationEndTheExchange) {
  {
    Operator server(4, [](TcpSocket&) {});
    TOFDClient client;
    Aim(client, server, 200);
    EXPECT_EQ(RaisedText([&] { client.SendData("ping"); }), u"No answer from server");
  }
  {
    Operator server(4, [](TcpSocket& socket) {
      socket.Write(Header(10).left(12), Deadline::After(60s));
      socket.Close();
    });
    TOFDClient client;
    Aim(client, server);
    EXPECT_FALSE(RaisedText([&] { client.SendData("ping"); }).isEmpty());
  }
  {
    Operator server(4, [](TcpSocket&) {});
    TOFDClient client;
    Aim(client, server, 600000);
    std::atomic<bool> cancel{false};
    client.CheckCancel = [&] { return cancel.load(); };
    std::jthread canceller([&] {
      Sleep(50ms);
      cancel = true;
    });
    const Milliseconds start = Ticks();
    EXPECT_EQ(RaisedText([&] { client.SendData("ping"); }), u"TCP transer cancelled");
    EXPECT_LT(Ticks() - start, 60s);
    EXPECT_TRUE(client.Cancel());
  }
}

}  // namespace
}  // namespace tillon::driver
