// The two ways to the receiver, against a receiver of the test's own and against socat.
#include "driver/plugins/cash_control/output_streams.h"
#include "driver/plugins/cash_control/tests/cash_control_fixture.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"

namespace tillon::driver {
namespace {

QByteArray Packet(int n) { return QByteArray::number(n) + "\r\n"; }

// Reads from `socket` until `count` lines have come.
QList<QByteArray> ReadLines(TcpSocket& socket, int count) {
  QByteArray got;
  const Deadline deadline = Deadline::After(10s);
  while (got.count('\n') < count && !deadline.Passed()) got += socket.ReadSome(65536, deadline);
  QList<QByteArray> lines = got.split('\n');
  lines.removeLast();
  return lines;
}

TEST(TcpOutputStreamThreads, PacketsWaitWhileTheReceiverIsDownAndGoInOrderOnceItIsUp) {
  const uint16_t port = PortForALaterListener();
  TTCPOutputStream stream(u"127.0.0.1"_s, QString::number(port));
  for (int n = 1; n <= 1200; ++n) stream.Write(Packet(n));
  EXPECT_EQ(stream.QueuedCount(), TTCPOutputStream::kQueueLimit) << "the oldest were dropped";

  TcpListener receiver(port);
  int next = 1201;
  std::unique_ptr<TcpSocket> connection;
  // Each write tries the connection again until it is up.
  ASSERT_TRUE(Eventually([&] {
    stream.Write(Packet(next++));
    if (!connection) connection = receiver.Accept(Deadline::After(20ms));
    return stream.Connected() && stream.QueuedCount() == 0;
  }));
  const int written = next - 1;
  // Writes made while the connection came up pushed out more of the oldest.
  QByteArray got;
  const Deadline deadline = Deadline::After(10s);
  while (!got.endsWith(Packet(written)) && !deadline.Passed()) got += connection->ReadSome(65536, deadline);
  QList<QByteArray> lines = got.split('\n');
  lines.removeLast();
  ASSERT_GE(lines.size(), 1000);
  const int first = lines[0].chopped(1).toInt();
  EXPECT_GE(first, 201);
  for (int i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], QByteArray::number(first + i) + "\r") << i;
  EXPECT_EQ(first + lines.size() - 1, written);
}

TEST(TcpOutputStreamThreads, ALostConnectionIsMadeAgainByALaterWrite) {
  TcpListener receiver(0);
  TTCPOutputStream stream(u"127.0.0.1"_s, QString::number(receiver.Port()));
  stream.Open();
  std::unique_ptr<TcpSocket> first = receiver.Accept(Deadline::After(5s));
  ASSERT_TRUE(first);
  ASSERT_TRUE(Eventually([&] { return stream.Connected(); }));
  stream.Write(Packet(1));
  EXPECT_EQ(ReadLines(*first, 1).value(0), "1\r");
  first.reset();  // the receiver goes away

  std::unique_ptr<TcpSocket> second;
  int n = 2;
  ASSERT_TRUE(Eventually([&] {
    stream.Write(Packet(n++));
    if (!second) second = receiver.Accept(Deadline::After(20ms));
    return second && stream.Connected() && stream.QueuedCount() == 0;
  }));
  const QList<QByteArray> lines = ReadLines(*second, 1);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_GT(lines[0].chopped(1).toInt(), 1);
}

// The receiver's port is a number or a name of the system's services database, looked up for the
// stream's own transport; anything else is a conversion error.
TEST(OutputStreams, APortIsANumberOrAKnownServiceAndAnythingElseAConversionError) {
  const struct {
    const char16_t* port;
    Transport transport;
    std::optional<uint16_t> number;
  } cases[] = {
      {u"4000", Transport::kTcp, 4000}, {u" 4001 ", Transport::kUdp, 4001},
      {u"http", Transport::kTcp, 80},   {u"www", Transport::kTcp, 80},
      {u"domain", Transport::kUdp, 53}, {u"postgresql", Transport::kTcp, 5432},
      {u"0", Transport::kTcp, {}},      {u"65536", Transport::kTcp, {}},
      {u"-1", Transport::kUdp, {}},     {u"no-such-service", Transport::kTcp, {}},
      {u"", Transport::kUdp, {}},       {u"http", Transport::kUdp, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.port).toStdString());
    if (c.number) {
      EXPECT_EQ(CashControlPortNumber(QString::fromUtf16(c.port), c.transport), *c.number);
    } else {
      EXPECT_THAT(RaisedText([&] { CashControlPortNumber(QString::fromUtf16(c.port), c.transport); }),
                  HasText(u"'"_s + QString::fromUtf16(c.port) + u"' is not a valid integer value"_s));
    }
  }
  TTCPOutputStream tcp(u"127.0.0.1"_s, u"no-such-service"_s);
  EXPECT_THAT(RaisedText([&] { tcp.Write("x"); }),
              HasText(u"'no-such-service' is not a valid integer value"));
  TUDPOutputStream udp(u"127.0.0.1"_s, u"0"_s);
  EXPECT_THROW(udp.Open(), Error);
}

TEST(UdpOutputStream, EachPacketIsOneDatagramAndNoReceiverLosesItQuietly) {
  UdpSocket receiver(0, Interface::kLoopback);
  TUDPOutputStream stream(u"127.0.0.1"_s, QString::number(receiver.Port()));
  stream.Write("#CREP;1001*00\r\n");
  stream.Write("second\r\n");
  EXPECT_EQ(receiver.Receive(Deadline::After(5s))->bytes, "#CREP;1001*00\r\n");
  EXPECT_EQ(receiver.Receive(Deadline::After(5s))->bytes, "second\r\n");
  TUDPOutputStream nowhere(u"127.0.0.1"_s, QString::number(PortForALaterListener()));
  EXPECT_NO_THROW(nowhere.Write("lost\r\n"));
}

// One receipt in each protocol, received by socat and decoded by iconv.
class ReceiptToSocat : public CashControlOnStand,
                       public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // Starts socat on a free port and returns the port once a probe line has come out of it. Another
  // program may take the port after it was found free, and socat then stops at once; it is started
  // again on another port, since a probe that reached the other program proves nothing.
  uint16_t StartSocat(bool tcp) {
    for (int tries = 0; tries < 10; ++tries) {
      const uint16_t port = PortForALaterListener();
      socat.emplace(u"socat"_s, QStringList{u"-u"_s,
                                            tcp ? u"TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork"_s.arg(port)
                                                : u"UDP-RECV:%1,bind=127.0.0.1"_s.arg(port),
                                            u"STDOUT"_s});
      bool probed = false;
      const bool settled = Eventually([&] {
        if (socat->Wait(Deadline::After(0ms))) return true;
        try {
          if (tcp) {
            TcpSocket(u"127.0.0.1"_s, port, Deadline::After(100ms)).Write("probe\n", Deadline::After(100ms));
          } else {
            UdpSocket(0, Interface::kLoopback).SendTo({u"127.0.0.1"_s, port}, "probe\n");
          }
        } catch (const std::exception&) {
          return false;
        }
        probed = socat->ReadLine(Deadline::After(50ms)).has_value();
        return probed;
      });
      if (probed) return port;
      if (!settled) break;
    }
    ADD_FAILURE() << "socat did not pass a probe on";
    return 0;
  }

  std::optional<ChildProcess> socat;
};

TEST_P(ReceiptToSocat, ReachesTheReceiverAndDecodes) {
  const auto [protocol, tcp] = GetParam();
  const uint16_t port = StartSocat(tcp);
  ASSERT_NE(port, 0);
  UseProtocol(protocol);
  printer.SetCashControlUseTCP(tcp);
  printer.SetCashControlPort(QString::number(port));
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  Sell(1, 12.30, u"Чай зелёный"_s);
  Close(Currency(20));
  printer.StringForPrinting = u"Конец смены"_s;
  printer.WrapStrings = false;
  ASSERT_TRUE(Eventually([&] {
    printer.PrintString();
    auto& stream = dynamic_cast<TCashControl&>(printer.GetCashControl()).GetStream();
    auto* queue = dynamic_cast<TTCPOutputStream*>(&stream);
    return queue == nullptr || (queue->Connected() && queue->QueuedCount() == 0);
  }));
  printer.PrintString();
  QByteArray got;
  const Deadline deadline = Deadline::After(10s);
  const QByteArray end = protocol == 1 ? ToAnsi(u"Конец смены") : Str1251To866(ToAnsi(u"Конец смены"));
  while (got.count(end) < 2 && !deadline.Passed()) {
    if (auto line = socat->ReadLine(Deadline::After(100ms))) got += *line + "\n";
  }
  const ProcessResult decoded =
      RunProcess(u"iconv"_s, {u"-f"_s, protocol == 1 ? u"CP1251"_s : u"CP866"_s, u"-t"_s, u"UTF-8"_s}, got);
  ASSERT_EQ(decoded.exit_code, 0) << decoded.error_output.toStdString();
  const QString text = QString::fromUtf8(decoded.output);
  EXPECT_TRUE(text.contains(u"Чай зелёный")) << text;
  EXPECT_TRUE(text.contains(protocol == 1 ? u"=12.30" : u"12.30")) << text;
  EXPECT_TRUE(text.contains(u"Конец смены")) << text;
  if (protocol != 1) {
    EXPECT_TRUE(text.contains(u"\"КОРВЕЛ-Т\"")) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, ReceiptToSocat,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool()));

}  // namespace
}  // namespace tillon::driver
