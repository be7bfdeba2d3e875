#include "platform/io/remote_object.h"

#include <thread>

#include "platform/io/stream.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A peer that answers each message with the next canned answer, and keeps what it was sent.
class CannedPeer {
 public:
  explicit CannedPeer(std::vector<QByteArray> answers) {
    thread_ = std::jthread([this, answers = std::move(answers)](std::stop_token stop) {
      std::unique_ptr<TcpSocket> socket = listener_.Accept(Deadline::After(10s), stop);
      if (!socket) return;
      for (const QByteArray& answer : answers) {
        const QByteArray head = socket->ReadExactly(4, Deadline::After(10s), stop);
        const auto size =
            (uint8_t(head[0]) << 24) | (uint8_t(head[1]) << 16) | (uint8_t(head[2]) << 8) | uint8_t(head[3]);
        received_.push_back(socket->ReadExactly(size, Deadline::After(10s), stop));
        if (answer.isEmpty()) return;  // the peer goes away
        QByteArray frame(4, '\0');
        frame[3] = static_cast<char>(answer.size());
        socket->Write(frame + answer, Deadline::After(10s));
      }
    });
  }
  uint16_t Port() const { return listener_.Port(); }
  const std::vector<QByteArray>& Received() {
    thread_.join();
    return received_;
  }

 private:
  TcpListener listener_;
  std::vector<QByteArray> received_;
  std::jthread thread_;
};

TEST(RemoteObject, CallsGoByNameAndByReferenceArgumentsComeBack) {
  CannedPeer peer({"{}", R"({"result":"0aff","args":[5,"x",-18]})", "{}", R"({"error":"Unknown name"})"});
  RemoteObject object(u"127.0.0.1"_s, peer.Port(), u"{ID}"_s, 5s);
  std::vector<RemoteValue> args{int64_t{5}, u"x"_s, int64_t{0}};
  EXPECT_EQ(RemoteText(object.Call(u"SendData"_s, args, 5s)), u"0aff");
  EXPECT_EQ(RemoteInteger(args[2]), -18);
  object.Put(u"ProtocolType"_s, int64_t{1}, 5s);
  EXPECT_EQ(RaisedText([&] { object.Call(u"Nothing"_s, 5s); }), u"Unknown name");
  EXPECT_TRUE(object.Connected()) << "a refused call leaves the connection usable";
  EXPECT_EQ(peer.Received(), (std::vector<QByteArray>{
                                 R"({"object":"{ID}"})", R"({"call":"SendData","args":[5,"x",0]})",
                                 R"({"put":"ProtocolType","args":[1]})", R"({"call":"Nothing","args":[]})"}));
}

TEST(RemoteObject, AServerThatGoesAwayLeavesTheObjectUnconnected) {
  CannedPeer peer({"{}", ""});
  RemoteObject object(u"127.0.0.1"_s, peer.Port(), u"{ID}"_s, 5s);
  EXPECT_THROW(object.Call(u"FileVersion"_s, 5s), StreamClosedError);
  EXPECT_FALSE(object.Connected());
  EXPECT_THROW(object.Call(u"FileVersion"_s, 5s), StreamClosedError);

  CannedPeer refusing({R"({"error":"Класс не зарегистрирован"})"});
  EXPECT_EQ(RaisedText([&] { RemoteObject(u"127.0.0.1"_s, refusing.Port(), u"{X}"_s, 5s); }),
            u"Класс не зарегистрирован");
}

}  // namespace
}  // namespace tillon
