/*
 * Drives the first link protocol against the in-memory register and checks both the bytes on the
 * line and how often a command ran. An exchange starts with ENQ: a NAK means the register is ready
 * for a frame, and an ACK means it still holds an answer. A refused frame is sent again, but a
 * missing answer is asked for with ENQ, since sending the frame again would run the command twice.
 * The tests therefore set their parameters and faults first, send, and then compare the result
 * with the register's run count. The last ones cover the log and the plain transfer over TCP.
 */
#include "driver/link/link_protocol_v1.h"

#include "driver/common/bin_utils.h"

#include "driver/link/tests/link_fixture.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

using stand::LinkProtocol;
using stand::WireFault;
using What = WireFault::What;
using Action = WireFault::Action;

// The code and password 30 in four bytes, low byte first: 11 1E 00 00 00.
const QByteArray kStatus = Hex("11") + Password();

TEST(LinkProtocolV1Test, FramesWithLengthAndCheckByte) {
  MemoryLink link(LinkProtocol::kV1);
  // A frame is the start byte 02, the length, the data and a check byte, the XOR of the length and
  // the data: 01 ^ FC = FD.
  EXPECT_EQ(link.Protocol().Encode(Hex("FC")), Hex("0201FCFD"));
  EXPECT_TRUE(dynamic_cast<TPrinterProtocol*>(ProtocolFactoryClassByType(2)(link.port, &link.params).get()));

  ASSERT_EQ(link.Send(kStatus), 0);
  // The length is 5 and the check is 05 ^ 11 ^ 1E = 0A; the zero bytes of the password change
  // nothing.
  EXPECT_EQ(link.last.TxData, Hex("020511") + Password() + Hex("0A"));
  EXPECT_TRUE(link.last.Answer.startsWith(Hex("11001E")));
  // The three extra bytes are the start byte, the length and the check.
  EXPECT_EQ(link.last.RxData.size(), link.last.Answer.size() + 3);
  // ENQ and NAK first, then the frame, then the ACK of the answer.
  EXPECT_EQ(link.port->written, Hex("05") + link.last.TxData + Hex("06"));
}

// Whatever goes wrong on the line, a command runs once, or the caller hears -1.
TEST(LinkProtocolV1Test, RunsACommandOnceWhateverTheLineDoes) {
  // A place of -1 in a damage fault means the last byte, and the mask is XORed in: 06 ^ 13 = 15
  // turns ACK into NAK, and 06 ^ 01 = 07 is neither. The delays of 900 and 3000 ms lie on either
  // side of the 1000 ms that Record gives a command. The two failing cases differ in the run
  // count: with no frame taken nothing ran, while with every answer lost the command did run once.
  struct Case {
    const char* name;
    std::vector<WireFault> faults;
    int result;
    int runs;
  } cases[] = {
      {"clean line", {}, 0, 1},
      {"ACK damaged into NAK", {{What::kAck, Action::kDamage, 0, 0, 0x13}}, 0, 1},
      {"ACK damaged into another byte", {{What::kAck, Action::kDamage, 0, 0, 0x01}}, 0, 1},
      {"ACK lost", {{What::kAck, Action::kDrop}}, 0, 1},
      {"frame not taken once", {{What::kFrame, Action::kDrop}}, 0, 1},
      {"answer with a wrong check byte", {{What::kAnswer, Action::kDamage, 0, -1, 0x01}}, 0, 1},
      {"answer with a damaged data byte", {{What::kAnswer, Action::kDamage, 0, 4, 0x40}}, 0, 1},
      {"answer lost", {{What::kAnswer, Action::kDrop}}, 0, 1},
      {"answer lost twice", {{What::kAnswer, Action::kDrop}, {What::kAnswer, Action::kDrop}}, 0, 1},
      {"answer byte repeated", {{What::kAnswer, Action::kRepeat, 0, 3}}, 0, 1},
      {"answer late within the time-out", {{What::kAnswer, Action::kDelay, 0, -1, 0, 900}}, 0, 1},
      {"answer later than the time-out", {{What::kAnswer, Action::kDelay, 0, -1, 0, 3000}}, 0, 1},
      {"frame not taken four times", std::vector<WireFault>(4, {What::kFrame, Action::kDrop}), kNoHardware,
       0},
      {"every answer lost", std::vector<WireFault>(8, {What::kAnswer, Action::kDrop}), kNoHardware, 1},
  };
  for (const Case& c : cases) {
    for (bool tcp : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(tcp ? "TCP" : "serial");
      // A new link for each case starts with zero run counts and no faults left over. The protocol
      // object is made at the first Send, after UseTCP is set.
      MemoryLink link(LinkProtocol::kV1);
      link.params.UseTCP = tcp;
      for (const WireFault& fault : c.faults) link.port->wire.AddFault(fault);
      EXPECT_EQ(link.Send(kStatus), c.result);
      EXPECT_EQ(link.Runs(0x11), c.runs);
      if (c.result == 0) {
        EXPECT_TRUE(link.last.Answer.startsWith(Hex("11001E")));
        // The code, the error byte and 46 bytes of status. The exact size shows that a repeated or
        // lost byte did not slip through.
        EXPECT_EQ(link.last.Answer.size(), 2 + 46);
      }
    }
  }
}

TEST(LinkProtocolV1Test, GivesUpAfterTheNaksThatTheRetryCountAllows) {
  MemoryLink link(LinkProtocol::kV1);
  link.params.CommandRetryCount = 4;
  for (int i = 0; i < 4; ++i) link.port->wire.AddFault({What::kFrame, Action::kDrop});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  // The count is written back into the connection parameters, where the caller can read it.
  EXPECT_EQ(link.params.NakCount, 4);
  EXPECT_EQ(link.port->written.count(Hex("020511") + Password() + Hex("0A")), 4);
  // With the flag cleared, the next command starts with ENQ again.
  EXPECT_FALSE(link.params.ENQSent);
}

TEST(LinkProtocolV1Test, DropsAStaleAnswerBeforeTheCommand) {
  MemoryLink link(LinkProtocol::kV1);
  // An answer to another command, 13, that the host has not taken yet. It must be acknowledged and
  // thrown away before the frame goes out, or it would pass for the answer to the status command.
  link.port->wire.HoldStaleAnswer(Hex("1300") + Hex("1D"));
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_TRUE(link.last.Answer.startsWith(Hex("1100")));
  EXPECT_EQ(link.Runs(0x11), 1);
  EXPECT_EQ(link.port->written.left(3), Hex("050605"));  // ENQ, ACK of the stale answer, ENQ
}

TEST(LinkProtocolV1Test, ASilentDeviceCostsTheEnqTriesAndNoMore) {
  MemoryLink link(LinkProtocol::kV1);
  link.port->mute = true;
  const Milliseconds start = Ticks();
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_EQ(link.port->written, QByteArray(5, '\x05'));  // MaxENQCount 4, so five ENQ
  // Each ENQ waits the 100 ms of the connection's own Timeout, not the 1000 ms of the command,
  // which makes 500 ms in all.
  EXPECT_EQ(Ticks() - start, 5 * 100ms);
}

TEST(LinkProtocolV1Test, OneAnswerReadWhenMaxAnsCountIsOne) {
  CapturedLog log;
  MemoryLink link(LinkProtocol::kV1);
  // The single read is used up by the lost answer, so no ENQ asks for it again. The call fails
  // although the command ran once.
  link.params.MaxAnsCount = 1;
  link.port->wire.AddFault({What::kAnswer, Action::kDrop});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_THAT(log.Lines(), testing::Contains(HasText(u"TPrinterProtocol No Answer. MaxAnsCount = 1"_s)));
  EXPECT_EQ(link.Runs(0x11), 1);
}

TEST(LinkProtocolV1Test, SkipsEnqOnlyBeforeCommandsWithDoNotSendEnq) {
  MemoryLink link(LinkProtocol::kV1);
  link.params.DoNotSendENQ = true;
  // The first command still makes the ENQ exchange; the setting takes effect from the second one
  // on.
  ASSERT_EQ(link.Send(kStatus), 0);
  const QByteArray frame = link.last.TxData;
  link.port->written.clear();
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_EQ(link.port->written, frame + Hex("06"));

  // An answer that does not come is still asked for with ENQ, not returned empty.
  link.port->written.clear();
  link.port->wire.AddFault({What::kAnswer, Action::kDrop});
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_TRUE(link.last.Answer.startsWith(Hex("1100")));
  // The frame goes out once, ENQ fetches the lost answer, and ACK confirms it.
  EXPECT_EQ(link.port->written, frame + Hex("05") + Hex("06"));
  EXPECT_EQ(link.Runs(0x11), 3);
}

// Found by the byte sweep: the host's ACK of an answer is lost, so the device holds that answer;
// the next frame, sent without ENQ, is refused, and the ENQ that follows the NAK finds the old
// answer held. Taken, it would report a command that never ran as done.
TEST(LinkProtocolV1Test, WithDoNotSendEnqTheHeldPreviousAnswerIsNotTakenForARefusedCommand) {
  MemoryLink link(LinkProtocol::kV1);
  link.params.DoNotSendENQ = true;
  ASSERT_EQ(link.Send(kStatus), 0);
  bool lose_ack = true;
  // Swallows the next write that is a lone ACK, once. The first command is over, so this is the
  // ACK of the second one's answer.
  link.port->to_register = [&](const QByteArray& bytes) {
    if (!lose_ack || bytes != Hex("06")) return bytes;
    lose_ack = false;
    return QByteArray();
  };
  // The host already has the answer in full and can't tell that its ACK was lost, so this still
  // succeeds.
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_FALSE(lose_ack);
  link.port->wire.AddFault({What::kFrame, Action::kDrop});
  EXPECT_EQ(link.Send(kStatus), -1);
  EXPECT_EQ(link.Runs(0x11), 2) << "the refused frame never ran";
  EXPECT_EQ(link.Send(kStatus), 0) << "the next command makes the ENQ exchange again";
  EXPECT_EQ(link.Runs(0x11), 3);
}

TEST(LinkProtocolV1Test, RefusesDataLongerThanItsLengthByte) {
  MemoryLink link(LinkProtocol::kV1);
  // The length byte holds at most 255, so 256 bytes are refused before anything is written. The
  // command below has 1 + 4 + 1 + 249 = 255 bytes and goes through.
  EXPECT_EQ(link.Send(QByteArray(256, '\x17')), kOtherError);
  EXPECT_TRUE(link.port->written.isEmpty());
  EXPECT_EQ(link.Send(Hex("17") + Password() + Hex("02") + QByteArray(249, 'x')), 0);
}

TEST(LinkProtocolV1Test, AwaitsNoAnswerToFeFb) {
  MemoryLink link(LinkProtocol::kV1);
  const Milliseconds start = Ticks();
  EXPECT_EQ(link.Send(Hex("FEFB0102")), 0);
  EXPECT_TRUE(link.last.Answer.isEmpty());
  // No time passes, so there was no wait for an answer.
  EXPECT_EQ(Ticks() - start, 0ms);
  EXPECT_EQ(link.Runs(0xFE), 1);
}

TEST(LinkProtocolV1Test, LogsNoKeyOfTheAuthorisationCommand) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain transfer" : "framed");
    CapturedLog log;
    MemoryLink link(LinkProtocol::kV1);
    link.params.UseTCP = plain;
    link.params.PlainTransferMode = plain ? 1 : 0;
    // The result doesn't matter here, just what was logged. The code and 16 key bytes make 18, the
    // 12 in the expected lines.
    link.Send(Hex("FEE9") + "secret-key-bytes");
    const QStringList lines = log.Lines();
    EXPECT_THAT(lines, testing::Contains(HasText(plain ? u"TPrinterProtocol -> 12 FE E9"_s
                                                       : u"TPrinterProtocol -> 02 12 FE E9"_s)));
    EXPECT_THAT(lines.join(u'\n'), testing::Not(HasText(u"73 65 63"_s)));  // "sec"
  }
}

// What came shows as the device's replies and then the answer frame, from its start byte to its
// check byte, in one entry of twenty bytes a line.
TEST(LinkProtocolV1Test, LogsAnAnswerFrameAsOneEntry) {
  CapturedLog log;
  MemoryLink link(LinkProtocol::kV1);
  ASSERT_EQ(link.Send(kStatus), 0);
  // The NAK that answers ENQ and the ACK that takes the frame are entries of their own, before the
  // answer.
  QStringList expected = {u"15"_s, u"06"_s};
  const QByteArray frame = link.last.RxData;
  ASSERT_EQ(frame.front(), '\x02');
  // The 51 bytes of the frame make lines of 20, 20 and 11.
  for (qsizetype at = 0; at < frame.size(); at += 20) expected << StrToHex(frame.mid(at, 20));
  QStringList received;
  for (const QString& line : log.Lines()) {
    if (const qsizetype at = line.indexOf(u"TPrinterProtocol <- "); at >= 0) received << line.sliced(at + 20);
  }
  EXPECT_EQ(received, expected);
}

TEST(LinkProtocolV1Test, PlainTransferOverTcp) {
  MemoryLink link(LinkProtocol::kV1);
  link.params.UseTCP = true;
  link.params.PlainTransferMode = 1;
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_TRUE(link.port->wire.PlainTransfer());
  // The test sent no FE command itself: the protocol sends one to switch the register to plain
  // transfer.
  EXPECT_EQ(link.Runs(0xFE), 1);
  // In this mode the start byte and the check byte are left out, and the length stays.
  EXPECT_EQ(link.last.TxData, Hex("0511") + Password());
  EXPECT_TRUE(link.last.Answer.startsWith(Hex("1100")));

  // An answer missing twice is no link, never an empty answer.
  link.port->wire.AddFault({What::kAnswer, Action::kDrop});
  link.port->wire.AddFault({What::kAnswer, Action::kDrop});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_EQ(link.Runs(0x11), 2);
  // The failure also switches the mode off in the protocol object.
  EXPECT_FALSE(static_cast<TPrinterProtocol&>(link.Protocol()).PlainTransferMode());
}

}  // namespace
}  // namespace tillon::driver
