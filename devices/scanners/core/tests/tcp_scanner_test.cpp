#include "devices/scanners/core/tcp_scanner.h"

#include "devices/scanners/core/scaner.h"
#include "platform/core/code_page.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"
#include "stands/scanner/tcp_scanner_terminal.h"

namespace tillon::scanners {
namespace {

TEST(ScannerTcpPacket, IsLaidOutHighByteFirst) {
  TKorvelPacket packet;
  packet.MakePaket(1, kKorvelOpen, 0, {});
  EXPECT_EQ(packet.PacketStr, Hex("02 00 01 03 00 02 03 00 00 03 04"));
  ASSERT_TRUE(packet.ParsePacket(Hex("02 01 00 03 00 00 03 00 05 03 34 36 30"), true));
  EXPECT_EQ(packet.Num, 256);
  EXPECT_EQ(packet.ReturnCode, 0);
  EXPECT_EQ(packet.DataStr, u"460");  // cut short with the text
  EXPECT_FALSE(packet.ParsePacket(Hex("02 01 00 03 00 00 03 00 05 02 34"), true));
  EXPECT_FALSE(packet.ParsePacket(Hex("02 01 00 03 00 00 03 00 00 03"), true));
  EXPECT_EQ(packet.Num, 256);
}

TEST(ScannerTcpPacket, IsCutFromTheReceivedBytesByItsLength) {
  const QByteArray packet = Hex("02 00 01 03 00 01 03 00 03 03 04 05 06 04");  // data may hold EOT
  struct Case {
    const char* name;
    QByteArray received;
    std::vector<QByteArray> packets;
    QByteArray left;
  };
  const Case cases[] = {
      {"whole", packet, {packet}, {}},
      {"in two pieces, the first", packet.first(9), {}, packet.first(9)},
      {"two at once, CR LF after each", packet + "\r\n" + packet + "\r\n", {packet, packet}, {}},
      {"noise before", "4600\r" + packet, {packet}, {}},
      {"a broken header skipped", Hex("02 00 01 02") + packet, {packet}, {}},
      {"no EOT where the length ends", Hex("02 00 01 03 00 01 03 00 01 03 41 41") + packet, {packet}, {}},
      {"the next one begun", packet + packet.first(3), {packet}, packet.first(3)},
  };
  for (const Case& c : cases) {
    QByteArray received = c.received;
    std::vector<QByteArray> taken;
    while (const std::optional<QByteArray> next = TakeKorvelPacket(received)) taken.push_back(*next);
    EXPECT_EQ(taken, c.packets) << c.name;
    EXPECT_EQ(received, c.left) << c.name;
  }
}

class ScannerTcpThreads : public testing::Test {
 protected:
  void SetUp() override {
    qputenv("TILLON_SCANNER_TCP_SERVER_PORT", QByteArray::number(server_port_));
    qputenv("TILLON_SCANNER_TCP_TERMINAL_PORT", QByteArray::number(terminal_port_));
  }
  void TearDown() override {
    qunsetenv("TILLON_SCANNER_TCP_SERVER_PORT");
    qunsetenv("TILLON_SCANNER_TCP_TERMINAL_PORT");
  }
  bool ServerListens() {
    try {
      TcpSocket probe(u"127.0.0.1"_s, server_port_, Deadline::After(2s));
      return true;
    } catch (const ConnectionRefusedError&) {
      return false;
    }
  }

  const uint16_t server_port_ = PortForALaterListener();
  const uint16_t terminal_port_ = PortForALaterListener();
};

TEST_F(ScannerTcpThreads, ATerminalOpensAndItsBarcodesAreAnsweredAndQueued) {
  TcpScannerTerminal terminal(terminal_port_, server_port_);
  TScaner core;
  core.SetModel(9);
  core.SetIPAddress(u"127.0.0.1"_s);
  core.SetDeviceEnabled(true);
  ASSERT_TRUE(core.DeviceEnabled());
  EXPECT_TRUE(terminal.Opened());
  EXPECT_NO_THROW(core.TestConnection());

  EXPECT_TRUE(terminal.Scan("4600000000017"));
  EXPECT_TRUE(terminal.Scan(ToAnsi(u"Штрих")));
  ASSERT_TRUE(Eventually([&] { return core.DataCount() == 2; }));
  core.SetEventNumber(core.DeviceDataEvent2({}) - 2);
  EXPECT_EQ(core.ScanData(), u"4600000000017");
  EXPECT_EQ(core.EventSource(), u"TCPIPKorvel600");
  EXPECT_EQ(core.DataEvent().Port, QString());
  core.SetEventNumber(core.EventNumber() + 1);
  EXPECT_EQ(core.ScanData(), u"Штрих");

  // No answer, no event: another command, or no packet at all.
  EXPECT_EQ(terminal.SendRaw(Hex("02 00 09 03 00 04 03 00 00 03 04")), QByteArray());
  EXPECT_EQ(terminal.SendRaw("4600000000017\r"), QByteArray());
  EXPECT_EQ(core.DataCount(), 3);

  // Two packets in one write, with the CR LF a terminal may send after each, are both answered
  // and queued; a packet cut short is not answered.
  const QByteArray first = Hex("02 00 21 03 00 01 03 00 04 03") + "1111" + "\x04";
  const QByteArray second = Hex("02 00 22 03 00 01 03 00 04 03") + "2222" + "\x04";
  EXPECT_EQ(
      terminal.SendRaw(first + "\r\n" + second + "\r\n"),
      Hex("02 00 21 03 00 00 03 00 04 03") + "1111\x04" + Hex("02 00 22 03 00 00 03 00 04 03") + "2222\x04");
  EXPECT_EQ(terminal.SendRaw(first.first(12)), QByteArray());
  ASSERT_TRUE(Eventually([&] { return core.DataCount() == 5; }));
  core.SetEventNumber(core.EventNumber() + 2);
  EXPECT_EQ(core.ScanData(), u"1111");
  core.SetEventNumber(core.EventNumber() + 1);
  EXPECT_EQ(core.ScanData(), u"2222");

  core.SetDeviceEnabled(false);
  EXPECT_FALSE(terminal.Opened());
  EXPECT_FALSE(ServerListens());
}

TEST_F(ScannerTcpThreads, ASilentTerminalIsNotFoundAndLeavesTheServerClosed) {
  TcpScannerTerminal terminal(terminal_port_, server_port_);
  terminal.SetSilent(true);
  TScaner core;
  core.SetModel(9);
  core.SetIPAddress(u"127.0.0.1"_s);
  try {
    core.SetDeviceEnabled(true);
    ADD_FAILURE() << "a silent terminal opened";
  } catch (const EDriverError& error) {
    EXPECT_EQ(error.ErrorCode(), -9);
  }
  EXPECT_FALSE(core.DeviceEnabled());
  EXPECT_FALSE(ServerListens());
  try {
    core.TestConnection();
    ADD_FAILURE() << "a silent terminal answered";
  } catch (const EDriverError& error) {
    EXPECT_EQ(error.ErrorCode(), -9);
  }
}

}  // namespace
}  // namespace tillon::scanners
