// Tcplet as 1C reaches it through tillhost, against the strict frame peer of stands/tcp.
#include <nlohmann/json.hpp>
#include <thread>

#include "host/testing/till_host.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

// Runs the Python peer as a process of its own. Each command is one line to it and one line of
// JSON back, so when Command returns, the peer has answered that step.
class FramePeer {
 public:
  explicit FramePeer(const QStringList& args = {}) : peer_(u"stands/tcp/frame_peer.py"_s, args) {}

  int Port() const { return peer_.Port(); }
  Json Command(const std::string& line) {
    peer_.Process().Write(QByteArray::fromStdString(line + "\n"));
    const std::optional<QByteArray> answer = peer_.Process().ReadLine(Deadline::After(20s));
    // A peer that is silent for 20 s or has ended raises an error, so the test fails with the
    // command's name and does not hang.
    if (!answer) throw Error(u"the frame peer did not answer " + QString::fromStdString(line));
    return Json::parse(answer->toStdString());
  }

 private:
  PythonPeer peer_;
};

class TcpletExchange : public testing::Test {
 protected:
  // Each test has its own host and its own add-in, reached under the name "tcp".
  void SetUp() override { host_.Attach("AddIn.Tcplet.Korvel", "tcp"); }

  bool Connect(int port, int timeout = 5) {
    return host_.Call("tcp", "Connect", {"127.0.0.1", port, timeout});
  }
  void ConnectTo(FramePeer& peer) {
    ASSERT_TRUE(Connect(peer.Port()));
    // A connect can succeed before the peer's program has taken the connection, as the system
    // completes it on its own. Waiting for the accept makes sure that later commands act on this
    // connection.
    ASSERT_EQ(peer.Command("accept"), Json({{"accepted", true}}));
  }
  // The events that 1C has had from the add-in so far.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const Json& message : host_.Get("stand", "Messages")) {
      const std::string text = message.get<std::string>();
      // The prefix is 21 characters long, so "IAsyncEvent: Tcplet: StringReceived: A" becomes
      // "StringReceived: A". Messages from another source, such as the test event, are left out.
      if (text.starts_with("IAsyncEvent: Tcplet: ")) events.push_back(text.substr(21));
    }
    return events;
  }
  // Waits for the `count`-th event, which the host hands on between requests.
  std::vector<std::string> AwaitEvents(size_t count) {
    // Gives up after 200 rounds of 50 ms, about 10 s, and returns what there is, so the caller's
    // check shows the events that did come. Each round is also a request, which lets the host hand
    // on more of them.
    for (int round = 0; round < 200; ++round) {
      std::vector<std::string> events = Events();
      if (events.size() >= count) return events;
      std::this_thread::sleep_for(50ms);
    }
    return Events();
  }

  TillHost host_;
};

TEST_F(TcpletExchange, MessagesGoBothWaysAsFrames) {
  FramePeer peer;
  ConnectTo(peer);
  EXPECT_EQ(host_.Call("tcp", "Send", {"abc"}), true);
  EXPECT_EQ(host_.Call("tcp", "Send", {"Сдача"}), true);
  const Json state = peer.Command("wait 2");
  EXPECT_EQ(state["received"], Json({"abc", "Сдача"}));
  // A Cyrillic letter is two bytes of the length.
  EXPECT_EQ(state["bytes"],
            "03000000616263"
            "0a000000" +
                QByteArray("Сдача").toHex().toStdString());

  peer.Command(R"(frame "чек 15")");
  peer.Command(R"(raw 03000000)");  // a frame over two segments
  peer.Command(R"(raw 4f4b21)");
  peer.Command(R"(raw 01000000410100000042)");  // two frames in one segment
  // The exact list in order: the cut frame became one event, the joined frames became two, and
  // none was lost or doubled.
  EXPECT_THAT(AwaitEvents(4), testing::ElementsAre("StringReceived: чек 15", "StringReceived: OK!",
                                                   "StringReceived: A", "StringReceived: B"));
}

TEST_F(TcpletExchange, EventsBeyondThePlatformsQueueAreLost) {
  FramePeer peer;
  ConnectTo(peer);
  // The add-in asks for a queue of 1000; 1C takes the events only between two calls.
  std::string frames;
  // Five bytes in hex, a frame with "A". The 1100 frames are 100 more than the queue holds, and
  // they go out in one command.
  for (int i = 0; i < 1100; ++i) frames += "0100000041";
  peer.Command("raw " + frames);
  peer.Command(R"(frame "x")");
  // The host must not be asked anything in this time: each request would let it empty the queue,
  // and more than 1000 events would get through.
  std::this_thread::sleep_for(2s);
  const std::vector<std::string> events = Events();
  EXPECT_EQ(events.size(), 1000u);
  // The newest events are the ones dropped. "x" was sent last and is missing, while the frames
  // before it fill the queue.
  EXPECT_EQ(events.back(), "StringReceived: A");
}

TEST_F(TcpletExchange, EmptyTextIsNotSent) {
  FramePeer peer;
  ConnectTo(peer);
  EXPECT_EQ(host_.Call("tcp", "Send", {""}), false);
  EXPECT_EQ(host_.Call("tcp", "Send", {"x"}), true);
  // The whole stream is the one frame of "x", so the refused empty text left no bytes behind and
  // did not harm the connection.
  EXPECT_EQ(peer.Command("wait 1")["bytes"], "0100000078");
}

TEST_F(TcpletExchange, EndOfReceptionIsOneErrorUntilTheNextConnect) {
  struct Case {
    const char* name;
    std::vector<std::string> peer_commands;
    const char* error;
  };
  // The cut frame promises 10 bytes and brings 2. The bytes 00 00 00 f0 are 0xF0000000, which as a
  // signed number is -268435456. In the last case c3 needs a continuation byte and 28 is not one.
  const Case cases[] = {
      {"the peer goes away", {"close"}, "recv() returned 0"},
      {"a frame cut in the middle", {"raw 0a0000006162", "close"}, "recv() returned 0"},
      {"length 0", {"raw 00000000"}, "String length <= 0 received: 0"},
      {"a negative length", {"raw 000000f0"}, "String length <= 0 received: -268435456"},
      {"a payload that is not UTF-8", {"raw 02000000c328"}, "bad conversion"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    host_.Attach("AddIn.Tcplet.Korvel", "tcp");
    // The host's messages pile up over all the cases, so each case counts from here.
    const size_t before = Events().size();
    FramePeer peer;
    ConnectTo(peer);
    for (const std::string& command : test.peer_commands) peer.Command(command);
    std::vector<std::string> events = AwaitEvents(before + 1);
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_THAT(events.back(), testing::StartsWith("ErrorReceived: "));
    EXPECT_THAT(events.back(), testing::HasSubstr(test.error));
    // After "close" the peer has no connection left to send on, so this part is for the cases
    // where the add-in itself gave up.
    if (test.peer_commands.back() != "close") {
      // Nothing more is received on the broken connection, and only one error is told.
      peer.Command(R"(frame "lost")");
      // The absence of an event cannot be waited for, so the test allows a fixed time for one to
      // appear.
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(Events().size(), before + 1);
    }
    // Connecting anew resumes reception.
    ConnectTo(peer);
    peer.Command(R"(frame "again")");
    // Two more than at the start of the case: the one error and the text received after connecting
    // anew.
    events = AwaitEvents(before + 2);
    EXPECT_EQ(events.back(), "StringReceived: again");
  }
}

TEST_F(TcpletExchange, ReconnectingAndEndingTellNoError) {
  FramePeer first;
  FramePeer second;
  ConnectTo(first);
  ConnectTo(second);  // closes the first connection
  EXPECT_EQ(first.Command("state")["refused"], Json::array());
  second.Command(R"(frame "from the second")");
  EXPECT_THAT(AwaitEvents(1), testing::ElementsAre("StringReceived: from the second"));
  host_.Free("tcp");  // the receive thread ends, the socket closes
  std::this_thread::sleep_for(200ms);
  // The list is the same as before the add-in was freed: neither the replaced connection nor the
  // ended one was told as an error.
  EXPECT_THAT(Events(), testing::ElementsAre("StringReceived: from the second"));
}

TEST_F(TcpletExchange, ConnectFailsWithFalse) {
  // Nothing listens on the port of a peer that has gone.
  int vacant_port = 0;
  {
    // The inner block ends the peer, which frees its port, before the port is tried.
    FramePeer gone;
    vacant_port = gone.Port();
  }
  EXPECT_EQ(Connect(vacant_port), false);
  EXPECT_EQ(host_.Call("tcp", "Send", {"x"}), false);  // no socket
  // Names under .invalid are reserved and never resolve, so this fails at the name and not at the
  // connection.
  EXPECT_EQ(host_.Call("tcp", "Connect", {"no-such-host.invalid", 1, 1}), false);

  // A peer that leaves the attempt unanswered: a short time-out.
  FramePeer stuck({u"--stuck"_s});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(stuck.Port(), 1), false);
  const auto spent = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the attempt really waited for its time-out of 1 s, with a little
  // slack for timers, and was not refused at once. The upper bound shows that the given time-out
  // was the one used.
  EXPECT_GE(spent, 900ms);
  EXPECT_LT(spent, 5s);
}

TEST_F(TcpletExchange, WrongParametersFailTheCall) {
  // Send returns the host's whole reply, where "ok" tells whether the call itself went through.
  // That differs from a Connect that runs and answers false.
  const Json text_port = host_.Send({{"on", "tcp"}, {"call", "Connect"}, {"args", {"127.0.0.1", "80", 1}}});
  EXPECT_EQ(text_port["ok"], false);
  const Json two = host_.Send({{"on", "tcp"}, {"call", "Connect"}, {"args", {"127.0.0.1", 80}}});
  EXPECT_EQ(two["ok"], false);
  EXPECT_EQ(host_.Send({{"on", "tcp"}, {"call", "send"}, {"args", {"x"}}})["ok"], false);  // names are exact
}

TEST_F(TcpletExchange, TestEventAndTheSmallMethods) {
  EXPECT_EQ(host_.Call("tcp", "EmulateExternalEvent", {"x"}), "x");
  EXPECT_EQ(host_.Call("tcp", "Version"), "0.5.3.2");
  EXPECT_EQ(host_.Call("tcp", "LogPath"),
            (TestPath(u"machine-data"_s) + u"/Отдел Немикс/Tcplet/tcp.logs/Tcplet.tcp.log").toStdString());
  const Json messages = host_.Get("stand", "Messages");
  // This event has a source other than Tcplet, which Events would filter out, so the raw messages
  // are searched.
  EXPECT_THAT(messages, testing::Contains("IAsyncEvent: ТестовыйИсточник: ТестовоеНазвание: ТестовыеДанные"));
}

}  // namespace
}  // namespace tillon
