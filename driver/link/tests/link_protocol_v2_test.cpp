/*
 * Drives the second link protocol, then checks what both protocols write to the log. Here a
 * synchronisation asks the register for its last frame number, and the next command takes the
 * number after it. Sending a frame again under the same number makes the register return its
 * stored answer, which is how a command runs once even when answers get lost; an answer with
 * another number leads to a new synchronisation. The tests count sync frames and runs to tell
 * these paths apart. The log tests send commands with passwords or keys and look for masked bytes
 * in place of the real ones.
 */
#include "driver/link/link_protocol_v2.h"

#include "driver/common/bin_utils.h"
#include "driver/link/tests/link_fixture.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

using stand::LinkProtocol;
using stand::WireFault;
using What = WireFault::What;
using Action = WireFault::Action;

const QByteArray kStatus = Hex("11") + Password();
// The start byte and FFFF where a frame would have its length. Counting it in the written bytes
// gives the number of synchronisations.
const QByteArray kSyncFrame = Hex("8FFFFF");

TEST(LinkProtocolV2Test, ChecksWithCrc16AndStuffsTheFrame) {
  EXPECT_EQ(LinkCrc16("123456789"), 0x29B1);
  MemoryLink link(LinkProtocol::kV2);
  // Chosen so that the next number, 0x8F01, contains the start byte 8F, which may not appear as it
  // is inside a frame.
  link.port->wire.SetLastFrameNumber(0x8F00);
  link.Protocol().Sync();
  EXPECT_EQ(link.port->written, kSyncFrame);
  const QByteArray frame = link.Protocol().Encode(Hex("FC"));
  // The length 0300 counts the number and the one data byte before stuffing. The number goes low
  // byte first, 01 8F, and its 8F is sent as 9F 81. The CRC follows these seven bytes.
  EXPECT_EQ(frame.left(7), Hex("8F0300019F81FC"));

  ASSERT_EQ(link.Send(Hex("FC")), 0);
  // Encode does not use up the number, so the command sent afterwards gives the same frame.
  EXPECT_EQ(link.last.TxData, frame);
  EXPECT_TRUE(link.last.Answer.startsWith(Hex("FC00")));
  EXPECT_EQ(link.port->wire.LastFrameNumber(), 0x8F01);
}

TEST(LinkProtocolV2Test, FrameNumbersWrapAfterFfff) {
  MemoryLink link(LinkProtocol::kV2);
  link.port->wire.SetLastFrameNumber(0xFFFE);
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_EQ(link.port->wire.LastFrameNumber(), 0xFFFF);
  // FrameNumber is the number of the next frame, already wrapped from FFFF to 0.
  EXPECT_EQ(static_cast<TPrinterProtocol2&>(link.Protocol()).FrameNumber(), 0);
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_EQ(link.port->wire.LastFrameNumber(), 0);
  // Wrapping needs no new synchronisation; one serves both commands.
  EXPECT_EQ(link.port->written.count(kSyncFrame), 1);
}

// A repeated frame number is answered from the register's stored answer, so a command runs once,
// or the caller hears -1.
TEST(LinkProtocolV2Test, RunsACommandOnceWhateverTheLineDoes) {
  // `syncs` counts from the creation of the link, so 1 means that nothing after the first command
  // made the protocol synchronise again. Three lost answers still leave a fourth read, and four do
  // not. A stale answer to a frame the register did not run leads to a new synchronisation and
  // another try. If the command did run, the caller gets kNoHardware instead, because sending it
  // under a new number would run it twice.
  struct Case {
    const char* name;
    std::vector<WireFault> faults;
    int result;
    int runs;
    int syncs;
    bool fresh = false;  // no command before
  } cases[] = {
      {"clean line", {}, 0, 1, 1},
      {"answer with a wrong CRC", {{What::kAnswer, Action::kDamage, 0, 5, 0x01}}, 0, 1, 1},
      {"answer cut short", {{What::kAnswer, Action::kDrop, 0, 9}}, 0, 1, 1},
      {"answer with a byte repeated", {{What::kAnswer, Action::kRepeat, 0, 6}}, 0, 1, 1},
      {"answer lost three times", std::vector<WireFault>(3, {What::kAnswer, Action::kDrop}), 0, 1, 1},
      {"answer lost four times", std::vector<WireFault>(4, {What::kAnswer, Action::kDrop}), kNoHardware, 1,
       1},
      {"stale answer, then the register's own not taken twice",
       std::vector<WireFault>(2, {What::kFrame, Action::kStale}), 0, 1, 3},
      {"stale answer in place of the one of a command that ran",
       {{What::kAnswer, Action::kStale}},
       kNoHardware,
       1,
       2},
      {"synchronisation unanswered", {{What::kSyncAnswer, Action::kDrop}}, kNoHardware, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLink link(LinkProtocol::kV2);
    if (!c.fresh) {
      ASSERT_EQ(link.Send(Hex("FC")), 0);  // an earlier answer for the stale cases to give
    }
    // Added after the earlier command, so that the faults hit the status command.
    for (const WireFault& fault : c.faults) link.port->wire.AddFault(fault);
    EXPECT_EQ(link.Send(kStatus), c.result);
    EXPECT_EQ(link.Runs(0x11), c.runs);
    EXPECT_EQ(link.port->written.count(kSyncFrame), c.syncs);
    if (c.result == 0) {
      EXPECT_TRUE(link.last.Answer.startsWith(Hex("11001E")));
      EXPECT_EQ(link.last.Answer.size(), 2 + 46);
    }
  }
}

TEST(LinkProtocolV2Test, GivesUpAfterMaxCmdCountMismatches) {
  MemoryLink link(LinkProtocol::kV2);
  ASSERT_EQ(link.Send(Hex("FC")), 0);
  for (int i = 0; i < 5; ++i) link.port->wire.AddFault({What::kFrame, Action::kStale});
  EXPECT_EQ(link.Send(kStatus), kNoHardware);
  EXPECT_EQ(link.Runs(0x11), 0);
  // The first synchronisation belongs to the FC command, and the other four come from mismatches.
  EXPECT_EQ(link.port->written.count(kSyncFrame), 1 + 4);
}

// A repeat of the failed command goes out under its old number and gets the stored answer, without
// a second run. Another command under that number would get the wrong answer, so it synchronises
// first and takes a new one.
TEST(LinkProtocolV2Test, AfterAFailureOnlyTheSameCommandKeepsItsNumber) {
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same command again" : "another command");
    MemoryLink link(LinkProtocol::kV2);
    // Four drops match the four reads of one Send, so none is left to disturb the next command.
    for (int i = 0; i < 4; ++i) link.port->wire.AddFault({What::kAnswer, Action::kDrop});
    ASSERT_EQ(link.Send(kStatus), kNoHardware);
    ASSERT_EQ(link.Runs(0x11), 1);

    const QByteArray next = same ? kStatus : Hex("10") + Password();
    ASSERT_EQ(link.Send(next), 0);
    EXPECT_EQ(link.last.Answer.left(2), next.left(1) + Hex("00"));
    EXPECT_EQ(link.Runs(0x11), 1);
    EXPECT_EQ(link.Runs(0x10), same ? 0 : 1);
    EXPECT_EQ(link.port->written.count(kSyncFrame), same ? 1 : 2);
  }
}

TEST(LinkProtocolV2Test, ReadTimeOutsMoveTheClockByTheCommandsTimeOut) {
  MemoryLink link(LinkProtocol::kV2);
  // Gets the synchronisation out of the way, so that the time measured below is spent on reading
  // answers alone.
  ASSERT_EQ(link.Send(kStatus), 0);
  link.port->mute = true;
  const Milliseconds start = Ticks();
  EXPECT_EQ(link.Send(kStatus, 700), kNoHardware);
  // The wait is the 700 ms given with the command, not the 100 ms of the connection, and four
  // reads make 2800 ms.
  EXPECT_EQ(Ticks() - start, 4 * 700ms);  // MaxAnsCount reads
}

TEST(LinkProtocolV2Test, WaitsSyncTimeoutAfterSynchronising) {
  MemoryLink link(LinkProtocol::kV2);
  link.params.SyncTimeout = 250;
  // Taken before the first command, since that is the one that synchronises.
  const Milliseconds start = Ticks();
  ASSERT_EQ(link.Send(kStatus), 0);
  EXPECT_EQ(Ticks() - start, 250ms);
}

TEST(LinkProtocolV2Test, LogsNoKeyOfTheAuthorisationCommand) {
  CapturedLog log;
  MemoryLink link(LinkProtocol::kV2);
  link.Send(Hex("FEE9") + "secret-key-bytes");
  EXPECT_THAT(log.Lines().join(u'\n'), testing::Not(HasText(u"73 65 63"_s)));
  // The length is 0x14 = 20: two bytes of frame number, two of code and 16 of key.
  EXPECT_THAT(log.Lines(), testing::Contains(HasText(u"TPrinterProtocol2 -> 8F 14 00"_s)));
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST(LinkLogTest, ShowsNoOperatorPasswordInEitherProtocol) {
  for (auto protocol : {stand::LinkProtocol::kV1, stand::LinkProtocol::kV2}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    CapturedLog log;
    MemoryLink link(protocol);
    // The password contains both 8F and 9F, so the second protocol stuffs it and it looks
    // different on the line. Masking has to cover both forms, which is why the text is searched
    // for the plain bytes and for 9F 81.
    ASSERT_EQ(link.Send(Hex("11") + Hex("1E008F9F")), 0);  // password 30 would not show stuffing
    const QString text = log.Lines().join(u'\n');
    EXPECT_THAT(text, HasText(u"2A 2A"_s));
    EXPECT_THAT(text, testing::Not(HasText(u"1E 00 8F"_s)));
    EXPECT_THAT(text, testing::Not(HasText(u"1E 00 9F 81"_s)));
  }
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// The line of the log that shows the frame of command `code` going out.
QString SentLine(const QStringList& lines, QStringView start) {
  // The first matching line wins, and whatever the logger puts before `start` is cut off.
  for (const QString& line : lines)
    if (line.contains(start)) return line.mid(line.indexOf(start));
  // An empty string means that no line matched; callers have to check for it before they look
  // inside.
  return {};
}

TEST(LinkLogTest, AMaskedFrameHidesItsCheckTooAndAFrameWithoutSecretsKeepsIt) {
  struct Case {
    stand::LinkProtocol protocol;
    const char* password_frame;  // how the 0x10 frame, password 30, must show
    const char* plain_frame;     // how the 0xFC frame must show, check included
  };
  const Case cases[] = {
      {stand::LinkProtocol::kV1, "-> 02 05 10 2A 2A 2A 2A 2A", "-> 02 01 FC FD"},
      {stand::LinkProtocol::kV2, "-> 8F 07 00 ", "-> 8F 03 00 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.protocol));
    CapturedLog log;
    MemoryLink link(c.protocol);
    ASSERT_EQ(link.Send(Hex("10") + Password()), 0);
    const QByteArray secret_frame = link.last.TxData;
    ASSERT_EQ(link.Send(Hex("FC")), 0);
    const QByteArray plain_frame = link.last.TxData;
    const QStringList lines = log.Lines();

    const QString shown_secret = SentLine(lines, QString::fromLatin1(c.password_frame));
    ASSERT_FALSE(shown_secret.isEmpty()) << lines.join(u'\n').toStdString();
    // Every byte after the code is hidden: the password and the check computed over it.
    const qsizetype code_at = shown_secret.indexOf(u" 10 "_s);
    ASSERT_GE(code_at, 0);
    // Four password bytes and one check byte make five masked bytes in the first protocol; the
    // two-byte CRC makes six in the second. Comparing the whole rest of the line also shows that
    // nothing follows them.
    EXPECT_EQ(shown_secret.mid(code_at),
              c.protocol == stand::LinkProtocol::kV1 ? u" 10 2A 2A 2A 2A 2A"_s : u" 10 2A 2A 2A 2A 2A 2A"_s);
    // The first three characters are the arrow and a space. TxData keeps the real bytes; the
    // masking applies to the log text.
    EXPECT_NE(StrToHex(secret_frame), shown_secret.mid(3));

    // Nothing secret: the frame shows as it went, its check included.
    EXPECT_EQ(SentLine(lines, QString::fromLatin1(c.plain_frame)), u"-> "_s + StrToHex(plain_frame));
  }
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

MATCHER_P(EndsWithText, suffix, "") { return QString(arg).endsWith(suffix); }

TEST(LinkLogTest, AnAnswerWithAPasswordHidesItAndItsCrc) {
  CapturedLog log;
  MemoryLink link(stand::LinkProtocol::kV2);
  ASSERT_EQ(link.Send(kStatus), 0);  // synchronised: the next frame's number is known
  // The played answer must carry the number of the command about to be sent, or it would be taken
  // for a stale one. The cast makes it wrap like the protocol's own counter.
  const auto number = static_cast<uint16_t>(link.port->wire.LastFrameNumber() + 1);

  // The answer to the fiscalization data, with the tax inspector's password 0x12345678, as the
  // register would frame it. The stand does not keep that document, so the answer is played in.
  const QByteArray data = Hex("69 00 78 56 34 12");
  QByteArray body;
  // The length, 6 + 2 = 8, and then the number, both low byte first.
  for (uint32_t word : {static_cast<uint32_t>(data.size() + 2), static_cast<uint32_t>(number)})
    body += static_cast<char>(word & 0xFF), body += static_cast<char>(word >> 8);
  body += data;
  // The CRC covers the length, the number and the data, but not the start byte, which is added
  // when the frame is injected.
  const uint16_t crc = LinkCrc16(body);
  body += static_cast<char>(crc & 0xFF);
  body += static_cast<char>(crc >> 8);
  ASSERT_FALSE(body.contains('\x8F') || body.contains('\x9F')) << "the fixture needs no stuffing";
  // Keeps the stand's own answer off the line, so that the injected one is what the host reads.
  link.port->mute = true;
  link.port->Inject(Hex("8F") + body, 1ms);

  ASSERT_EQ(link.Send(Hex("69") + Password()), 0);
  EXPECT_EQ(link.last.Answer, data) << "masking the log changes nothing of what is decoded";
  const QStringList lines = log.Lines();
  // Six masked bytes: four of the password and two of the CRC. The code and the error byte stay
  // readable.
  const auto shown = std::ranges::find_if(lines, [](const QString& line) {
    return line.endsWith(u"TPrinterProtocol2 <- 69 00 2A 2A 2A 2A 2A 2A");
  });
  ASSERT_NE(shown, lines.end()) << lines.join(u'\n').toStdString();
  EXPECT_THAT(lines.join(u'\n'), testing::Not(HasText(u"78 56 34 12"_s)));
  // Nor does the real CRC follow byte by byte.
  const QString crc_low = u"TPrinterProtocol2 <- "_s + StrToHex(body.mid(body.size() - 2, 1));
  // Just the entries after the masked one are searched, because an earlier entry could end in the
  // same byte by chance.
  EXPECT_THAT(QStringList(std::next(shown), lines.end()),
              testing::Not(testing::Contains(EndsWithText(crc_low))));
}

}  // namespace
}  // namespace tillon::driver
