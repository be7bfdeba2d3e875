/*
 * Exercises TCP and UDP sockets over the loopback, with both ends in one thread. That works
 * because the system completes a connection to a listening socket before Accept is called, and
 * holds written bytes and datagrams until they are read. Patience is a generous limit for steps
 * that should succeed, while waits meant to run out use 5 ms.
 */
#include "platform/io/tcp.h"
#include "platform/io/udp.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

Deadline Patience() { return Deadline::After(60s); }

TEST(TcpThreads, ConnectsByNameAndReadsToTheEnd) {
  TcpListener listener;
  TcpSocket client(u"localhost"_s, listener.Port(), Patience());
  EXPECT_EQ(client.Peer(), (Endpoint{u"127.0.0.1"_s, listener.Port()}));
  client.Write("last words");
  client.FinishWriting();

  const auto server = listener.Accept(Patience());
  EXPECT_EQ(server->ReadExactly(10, Patience()), "last words");
  // FinishWriting closes one direction only: the server meets the end after the ten bytes, yet can
  // still reply.
  EXPECT_THROW(server->ReadSome(1, Patience()), StreamClosedError);
  server->Write("reply");
  EXPECT_EQ(client.ReadExactly(5, Patience()), "reply");
}

TEST(TcpThreads, FailuresAreToldApart) {
  TcpListener listener;
  std::stop_source stopped;
  stopped.request_stop();
  // Running out of time and being stopped both give nullptr; neither throws.
  EXPECT_EQ(listener.Accept(Deadline::After(5ms)), nullptr);
  EXPECT_EQ(listener.Accept(Deadline::Never(), stopped.get_token()), nullptr);

  EXPECT_THROW(TcpListener{listener.Port()}, SystemError);
  EXPECT_THROW(TcpSocket(QString(), 1, Patience()), ResolveError);
  // The port is in use, but on another loopback address, so the connection is refused.
  EXPECT_THROW(TcpSocket(u"127.0.0.2"_s, listener.Port(), Patience()), ConnectionRefusedError);
  EXPECT_THROW(TcpSocket(u"127.0.0.1"_s, listener.Port(), Patience(), stopped.get_token()), StoppedError);
}

TEST(Udp, AnswersABroadcastAndKeepsDatagramsWhole) {
  UdpSocket device;
  UdpSocket seeker(0, Interface::kLoopback);
  EXPECT_FALSE(device.Receive(Deadline::After(5ms)));

  seeker.SendTo({u"127.255.255.255"_s, device.Port()}, "who");
  const Datagram question = device.Receive(Patience()).value();
  EXPECT_EQ(question.bytes, "who");
  EXPECT_EQ(question.sender, (Endpoint{u"127.0.0.1"_s, seeker.Port()}));

  // An empty datagram is still a datagram: Receive gives a value of size 0, unlike the empty
  // optional after a time-out.
  for (const qsizetype size : {0, 60000}) {
    device.SendTo(question.sender, QByteArray(size, 'x'));
    EXPECT_EQ(seeker.Receive(Patience()).value().bytes.size(), size);
  }
}

}  // namespace
}  // namespace tillon
