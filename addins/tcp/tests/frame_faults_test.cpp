// A fault at every byte of three frames that the peer sends to the add-in's receive thread: the
// n-th byte is lost, has one bit changed or comes twice, or the connection ends there; the peer then
// hangs up. Frames carry no check, so a changed byte of a payload is taken as the peer's; what
// must hold is that the add-in raises StringReceived for exactly the whole frames that came, by
// their lengths, never for a frame cut short, that the end of the connection is one ErrorReceived,
// and that the next connection's frames come. The peer is in this process, so no case waits.
#include <condition_variable>
#include <mutex>

#include "addins/tcp/recv_loop.h"
#include "addins/tcp/tcp_client.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"

namespace tillon::tcplet {
namespace {

enum class Kind { kDrop, kFlip, kRepeat, kCut };
constexpr const char* kKindNames[] = {"drop", "flip", "repeat", "cut"};

class Events final : public IExternalEventService {
 public:
  void setConnection1C(native::IAddInDefBaseEx*) override {}
  void setMemoryManager(native::IMemoryManager*) override {}
  void close() override {}
  void send(const ExternalEvent& event) override {
    // As the platform's service does: a text that is not UTF-8 is refused.
    if (QString::fromUtf8(event.data).toUtf8() != QByteArray::fromStdString(event.data))
      throw std::range_error("not UTF-8");
    const std::lock_guard guard(mutex_);
    events_.push_back(event.name + ": " + event.data);
    changed_.notify_all();
  }
  // The events up to the first ErrorReceived or the `count`-th StringReceived, and the rest gone.
  std::vector<std::string> Until(size_t count) {
    std::unique_lock lock(mutex_);
    const bool came = changed_.wait_for(lock, 10s, [&] {
      return events_.size() >= count || std::ranges::any_of(events_, [](const std::string& e) {
               return e.starts_with("ErrorReceived");
             });
    });
    if (!came) return {"(nothing more came)"};
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

QByteArray Frame(const QByteArray& payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  QByteArray frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(length >> (8 * i) & 0xff);
  return frame + payload;
}

// The StringReceived events of `bytes`, frame after frame by the lengths, up to the first that is
// not whole; the end of the bytes is one ErrorReceived.
std::vector<std::string> Due(QByteArray bytes) {
  std::vector<std::string> due;
  while (bytes.size() >= 4) {
    const auto length = static_cast<int32_t>(
        static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
        static_cast<uint8_t>(bytes[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
    if (length <= 0 || bytes.size() - 4 < length) break;
    const QByteArray payload = bytes.mid(4, length);
    if (QString::fromUtf8(payload).toUtf8() != payload) break;  // refused, which ends reception
    due.push_back("StringReceived: " + payload.toStdString());
    bytes.remove(0, 4 + length);
  }
  return due;
}

TEST(TcpletFrameFaults, OnlyWholeFramesAreReceivedAndTheNextConnectionWorks) {
  TcpListener peer;
  auto client = std::make_shared<WinTcpClient>();
  auto events = std::make_shared<Events>();
  RecvLoop loop(client, events);
  const auto connect = [&] {
    loop.ClearConnected();
    client->connect("127.0.0.1", peer.Port(), 5);
    loop.SetConnected();
    return peer.Accept(Deadline::After(5s));
  };

  const QByteArray frames = Frame("чек 15") + Frame("OK") + Frame(QByteArray(300, 'x'));
  std::unique_ptr<TcpSocket> next;
  int cases = 0;
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
    for (qsizetype at = 0; at < frames.size(); ++at) {
      ++cases;
      const std::string name =
          std::string(kKindNames[static_cast<int>(kind)]) + " byte " + std::to_string(at);
      QByteArray bytes = frames;
      if (kind == Kind::kDrop) bytes.remove(at, 1);
      if (kind == Kind::kFlip) bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
      if (kind == Kind::kRepeat) bytes.insert(at, bytes[at]);
      if (kind == Kind::kCut) bytes.truncate(at);
      {
        const std::unique_ptr<TcpSocket> link = connect();
        next.reset();  // the last case's connection, which the add-in has left for this one
        link->Write(bytes, Deadline::After(5s));
      }  // hung up
      std::vector<std::string> due = Due(bytes);
      const std::vector<std::string> got = events->Until(due.size() + 1);
      ASSERT_FALSE(got.empty()) << name;
      EXPECT_TRUE(got.back().starts_with("ErrorReceived: ")) << name << ": " << got.back();
      EXPECT_EQ(std::vector(got.begin(), got.end() - 1), due) << name;

      next = connect();
      next->Write(Frame("next"), Deadline::After(5s));
      EXPECT_EQ(events->Until(1), std::vector<std::string>{"StringReceived: next"}) << name;
    }
  }
  client->close();
  loop.SetStopped();
  RecordProperty("cases", cases);
}

}  // namespace
}  // namespace tillon::tcplet
