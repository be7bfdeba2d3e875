// The connection drivers over a real pseudo terminal and a real socket, against the register stand.
#include "driver/link/com_port.h"
#include "driver/link/connection_drivers.h"
#include "driver/link/tests/link_fixture.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

using stand::LinkProtocol;
using stand::RegisterStand;
using stand::WireFault;
using What = WireFault::What;
using Action = WireFault::Action;

constexpr int kCom = 7;
// The status request: command code 0x11 followed by the password.
const QByteArray kStatus = Hex("11") + Password();

// The driver is built from the address of `params`, so `params` is declared first and destroyed
// last.
struct Link {
  TConnectionParams params;
  PrinterDriverPtr driver;

  int Send(const QByteArray& data, TCommandRec* out = nullptr) {
    TCommandRec record = Record(data, 400);
    const int result = ResultOf([&] {
      // Opening belongs to every send, so a test can go on with the same Link after an error has
      // closed the port.
      driver->OpenPort();
      driver->Send(record);
    });
    // The record is handed out after a failure too, with whatever the driver left in it.
    if (out) *out = record;
    return result;
  }
};

Link SerialLink(LinkProtocol protocol) {
  Link link;
  link.params.ComNumber = kCom;
  // An index, not a speed: 6 is 115200, as the speed test below shows.
  link.params.BaudRate = 6;
  link.params.Timeout = 200;
  link.params.ProtocolType = protocol == LinkProtocol::kV2 ? 1 : 0;
  link.driver = MakeLocalDriver(&link.params);
  return link;
}

Link SocketLink(LinkProtocol protocol, uint16_t port, bool plain = false) {
  Link link;
  link.params.ComputerName = u"localhost"_s;
  link.params.UseIPAddress = true;
  link.params.IPAddress = u"127.0.0.1"_s;
  link.params.TCPPort = port;
  link.params.Timeout = 200;
  link.params.UseTCP = true;
  link.params.PlainTransferMode = plain ? 1 : 0;
  link.params.ProtocolType = protocol == LinkProtocol::kV2 ? 1 : 0;
  link.driver = MakeTCPSocketDriver(&link.params);
  return link;
}

// Counts how often the register carried out a command, which is how the tests tell a repeated
// answer from a repeated run.
int Runs(RegisterStand& stand, uint16_t code) {
  return stand.With(
      [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(code); });
}

void AddFault(RegisterStand& stand, const WireFault& fault) {
  stand.With([&](stand::FiscalRegister&, stand::RegisterWire& wire) { wire.AddFault(fault); });
}

TEST(StandLinkThreads, IdentifiesAndReadsTheStatusOverAPseudoTerminal) {
  for (LinkProtocol protocol : {LinkProtocol::kV1, LinkProtocol::kV2}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    RegisterStand stand({.protocol = protocol});
    stand.ServePty(kCom);
    Link link = SerialLink(protocol);
    TCommandRec record;
    ASSERT_EQ(link.Send(Hex("FC"), &record), 0);
    EXPECT_TRUE(record.Answer.startsWith(Hex("FC00")));
    ASSERT_EQ(link.Send(kStatus, &record), 0);
    // Two leading bytes, the command code and the 00 of success, and then 46 bytes of status.
    EXPECT_EQ(record.Answer.size(), 2 + 46);
    EXPECT_TRUE(link.driver->GetPortOpened());
    EXPECT_THAT(link.driver->GetPortNames(), HasText(u"COM7"_s));

    // A lost answer and a damaged one are taken again, and run nothing twice.
    AddFault(stand, {What::kAnswer, Action::kDrop});
    ASSERT_EQ(link.Send(kStatus, &record), 0);
    // The last two numbers are the place of the byte and the mask XORed into it, so the answer
    // arrives whole in length but wrong in content.
    AddFault(stand, {What::kAnswer, Action::kDamage, 0, 5, 0x10});
    ASSERT_EQ(link.Send(kStatus, &record), 0);
    EXPECT_TRUE(record.Answer.startsWith(Hex("1100")));
    // Three status commands were sent and three were run, although two of the answers had to be
    // fetched again.
    EXPECT_EQ(Runs(stand, 0x11), 3);
  }
}

TEST(StandLinkThreads, NaksAndAStaleAnswerOverAPseudoTerminal) {
  RegisterStand stand;
  stand.ServePty(kCom);
  Link link = SerialLink(LinkProtocol::kV1);
  AddFault(stand, {What::kFrame, Action::kDrop});
  // An ACK is 0x06 and a NAK 0x15, and 0x06 ^ 0x13 = 0x15.
  AddFault(stand, {What::kAck, Action::kDamage, 0, 0, 0x13});  // the second frame's ACK reads as NAK
  TCommandRec record;
  ASSERT_EQ(link.Send(kStatus, &record), 0);
  // The held bytes answer command 0x13, so the driver must pass over them and wait for the answer
  // that begins with FC.
  stand.With([](stand::FiscalRegister&, stand::RegisterWire& wire) { wire.HoldStaleAnswer(Hex("13001E")); });
  ASSERT_EQ(link.Send(Hex("FC"), &record), 0);
  EXPECT_TRUE(record.Answer.startsWith(Hex("FC00")));
  EXPECT_EQ(Runs(stand, 0x11), 1);
  EXPECT_EQ(Runs(stand, 0xFC), 1);
  EXPECT_EQ(link.params.NakCount, 2);
}

TEST(StandLinkThreads, OpensThePortAtTheSpeedOfItsIndex) {
  struct Case {
    int32_t index;
    // An index outside the table, on either side, falls back to 4800, the speed of index 1.
    int speed;
  } cases[] = {{0, 2400}, {1, 4800}, {6, 115200}, {9, 921600}, {10, 4800}, {-1, 4800}};
  PseudoTerminal terminal;
  terminal.LinkAsCom(kCom);
  for (const Case& c : cases) {
    TConnectionParams params;
    params.ComNumber = kCom;
    params.BaudRate = c.index;
    TComPort port(&params);
    port.Open();
    EXPECT_EQ(terminal.PeerSpeed(), c.speed) << c.index;
    // A time-out of zero is refused as an error; it does not mean an endless wait.
    EXPECT_EQ(ResultOf([&] { port.ReadEx(1, 0); }), kNoHardware);
    port.Close();
    EXPECT_FALSE(port.GetOpened());
  }
}

TEST(LineErrors, EachCountThatGrewSetsItsBitAndTheNamesFollowTheirOrder) {
  // The overrun count starts at its maximum so that one more error wraps it to 0. A count
  // therefore has to be compared for being different, not for being larger.
  const LineErrorCounts before{.frame = 5, .overrun = 0xFFFFFFFF, .parity = 1, .brk = 0, .buf_overrun = 2};
  // Bits add up: a new frame error (0x8) and new parity errors (0x4) give 0xC. Parity rising by
  // two still sets one bit.
  struct Case {
    LineErrorCounts now;
    uint32_t bits;
    const char16_t* names;
  } cases[] = {
      {before, 0, u""},
      {{.frame = 6, .overrun = 0xFFFFFFFF, .parity = 1, .brk = 0, .buf_overrun = 2}, 0x8, u" CE_FRAME"},
      {{.frame = 6, .overrun = 0xFFFFFFFF, .parity = 3, .brk = 0, .buf_overrun = 2},
       0xC,
       u" CE_FRAME CE_RXPARITY"},
      {{.frame = 5, .overrun = 0, .parity = 1, .brk = 0, .buf_overrun = 2}, 0x2, u" CE_OVERRUN"},  // wrapped
      {{.frame = 5, .overrun = 0xFFFFFFFF, .parity = 1, .brk = 1, .buf_overrun = 3},
       0x11,
       u" CE_BREAK CE_RXOVER"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineErrorBits(before, c.now), c.bits) << QStringView(c.names);
    EXPECT_EQ(LineErrorNames(c.bits), QStringView(c.names));
  }
  // With all 32 bits set, the eleven that have a name are listed and the rest add nothing.
  EXPECT_EQ(LineErrorNames(0xFFFFFFFF),
            u" CE_BREAK CE_DNS CE_FRAME CE_IOE CE_MODE CE_OOP CE_OVERRUN CE_PTO "
            u"CE_RXOVER CE_RXPARITY CE_TXFULL");
}

TEST(StandLinkThreads, EachTimeOutOnALineThatCountsNoErrorsLogsTheFailedLook) {
  PseudoTerminal terminal;
  terminal.LinkAsCom(kCom);
  TConnectionParams params;
  params.ComNumber = kCom;
  CapturedLog log;
  TComPort port(&params);
  for (int opening = 1; opening <= 2; ++opening) {
    port.Open();
    port.SetCmdTimeout(20);
    uint8_t c = 0;
    // A quiet line makes ReadChar return false once the 20 ms have passed; it does not raise.
    EXPECT_FALSE(port.ReadChar(c));
    EXPECT_FALSE(port.ReadChar(c));
    port.Close();
    const QStringList looks = log.Lines().filter(u"ClearCommError"_s);
    // The log keeps growing over both openings, so two time-outs in each give 2 lines and then 4.
    // A failed look must not stop the later ones, even after the port is reopened.
    ASSERT_EQ(looks.size(), 2 * opening);
    for (const QString& line : looks) EXPECT_TRUE(line.endsWith(u"ClearCommError function failed"_s)) << line;
  }
}

TEST(StandLinkThreads, ReadsTheStatusOverTcp) {
  struct Case {
    LinkProtocol protocol;
    bool plain;
  } cases[] = {{LinkProtocol::kV1, false}, {LinkProtocol::kV1, true}, {LinkProtocol::kV2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.protocol) * 10 + c.plain);
    RegisterStand stand({.protocol = c.protocol});
    Link link = SocketLink(c.protocol, stand.ServeTcp(), c.plain);
    TCommandRec record;
    ASSERT_EQ(link.Send(kStatus, &record), 0);
    EXPECT_TRUE(record.Answer.startsWith(Hex("11001E")));
    ASSERT_EQ(link.Send(Hex("FC"), &record), 0);
    EXPECT_EQ(Runs(stand, 0x11), 1);
    // Plain mode costs one extra command, 0xFE, which is run once for the connection although two
    // commands are sent over it.
    EXPECT_EQ(Runs(stand, 0xFE), c.plain ? 1 : 0);
    EXPECT_EQ(stand.With([](auto&, stand::RegisterWire& wire) { return wire.PlainTransfer(); }), c.plain);
  }
}

TEST(StandLinkThreads, ABusyPortGivesMinusThree) {
  RegisterStand stand;
  stand.ServePty(kCom);
  // Holds the port open, so the driver finds it taken; after Close the same link gets through.
  SerialPort holder(kCom);
  Link link = SerialLink(LinkProtocol::kV1);
  link.params.ReconnectPort = true;
  EXPECT_EQ(link.Send(kStatus), kPortBusy);
  holder.Close();
  EXPECT_EQ(link.Send(kStatus), 0);
}

TEST(StandLinkThreads, RecoversWhenTheCableIsPutBack) {
  RegisterStand stand;
  stand.ServePty(kCom);
  Link link = SerialLink(LinkProtocol::kV1);
  ASSERT_EQ(link.Send(kStatus), 0);
  stand.Unplug();
  // The port notices that its device went away and closes; opening it again fails.
  EXPECT_EQ(link.Send(kStatus), kPortUnavailable);
  EXPECT_EQ(link.Send(kStatus), kPortUnavailable);
  stand.Replug();
  EXPECT_EQ(link.Send(kStatus), 0);
  // The sends before the unplugging and after the replugging are the two that ran; the two
  // failures between them never reached the register.
  EXPECT_EQ(Runs(stand, 0x11), 2);
}

TEST(StandLinkThreads, ReconnectsAfterTheRegisterHangsUp) {
  RegisterStand stand({.protocol = LinkProtocol::kV2});
  Link link = SocketLink(LinkProtocol::kV2, stand.ServeTcp());
  ASSERT_EQ(link.Send(kStatus), 0);
  AddFault(stand, {What::kAnswer, Action::kHangUp});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_FALSE(link.driver->GetPortOpened());
  EXPECT_EQ(link.Send(kStatus), 0);
  // Three sends but two runs. The first accounts for one, so the send that lost its answer and the
  // one after it share the other.
  EXPECT_EQ(Runs(stand, 0x11), 2);
}

TEST(StandLinkThreads, ATimeOutInsideAnAnswerClosesTheSocket) {
  RegisterStand stand;
  Link link = SocketLink(LinkProtocol::kV1, stand.ServeTcp());
  // The answer is cut after its first 4 bytes, so the time-out strikes when reading has already
  // begun. Closing the socket keeps a late remainder from being read as the start of the next
  // answer.
  AddFault(stand, {What::kAnswer, Action::kDrop, 0, 4});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_FALSE(link.driver->GetPortOpened());
  TCommandRec record;
  EXPECT_EQ(link.Send(kStatus, &record), 0);
  EXPECT_TRUE(record.Answer.startsWith(Hex("1100")));
  // Here the failed send and its successor each count as a run, unlike in the hang-up test above.
  EXPECT_EQ(Runs(stand, 0x11), 2);
}

TEST(StandLinkThreads, ConnectsOnceEvenWithNoRetries) {
  uint16_t free_port = 0;
  {
    // The listener is used to obtain a port number and is closed at the end of the block, which
    // leaves a port where nobody listens.
    TcpListener listener;
    free_port = listener.Port();
  }
  Link link = SocketLink(LinkProtocol::kV1, free_port);
  // Zero retries still means one attempt: the log must show one opening and no repeat.
  link.params.CommandRetryCount = 0;
  CapturedLog log;
  EXPECT_THAT(RaisedText([&] { link.driver->OpenPort(); }), testing::Not(u"(nothing raised)"_s));
  EXPECT_EQ(log.Lines().filter(u"TTCPSocketPort.Open:"_s).size(), 1);
  EXPECT_TRUE(log.Lines().filter(u"Repeat connect"_s).isEmpty());
}

}  // namespace
}  // namespace tillon::driver
