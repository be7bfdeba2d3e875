/*
 * Checks the layers between a device call and the link. The stream, codec and answer-decoding
 * tests work on plain bytes. The tests that talk to a register build a chain instead:
 * TPrinterDevice calls a TCommandSender, which asks its host Engine to send, and Engine passes the
 * record to the protocol of a MemoryLink. Failures travel up that chain as exceptions and leave
 * the device calls as result codes, so the tests compare numbers and then look at the register's
 * run counts. Each object refers to the one declared before it, which fixes the order of the
 * declarations.
 */
#include "driver/link/bin_stream.h"
#include "driver/link/command_sender.h"
#include "driver/link/printer_device.h"
#include "driver/link/tests/link_fixture.h"
#include "platform/automation/hresult.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// WriteIntRev puts the most significant byte first and WriteInt the least significant. Both keep
// the low `size` bytes and silently drop the rest: 0xAABBCCDD in three bytes loses AA in either
// order, and 0x1FF in one byte becomes FF.
TEST(BinStreamTest, WritesAndReadsNumbersInBothOrders) {
  struct Case {
    bool reversed;
    int size;
    uint64_t value;
    const char* bytes;
  } cases[] = {
      {true, 2, 0xFF30, "FF30"},
      {false, 2, 0x1234, "3412"},
      {true, 3, 0xAABBCCDD, "BBCCDD"},
      {false, 3, 0xAABBCCDD, "DDCCBB"},
      {false, 8, ~0ULL, "FFFFFFFFFFFFFFFF"},
      {true, 1, 0x1FF, "FF"},
  };
  for (const Case& c : cases) {
    TBinStream stream;
    if (c.reversed) {
      stream.WriteIntRev(c.size, c.value);
    } else {
      stream.WriteInt(c.size, c.value);
    }
    EXPECT_EQ(stream.GetData(), Hex(c.bytes)) << c.bytes;
  }
  TBinStream stream;
  stream.SetData(Hex("017F"));
  // This takes the 01, so one byte is left for the two-byte read that follows. The 7F lands in the
  // low byte and the missing high byte counts as zero.
  EXPECT_EQ(stream.ReadByte(), 1);
  EXPECT_EQ(stream.ReadInt(2), 0x7Fu);  // past the end: zeros
  EXPECT_EQ(stream.ReadString(3), QByteArray());
  stream.SetData(Hex("0A0B0C0D"));
  // The date takes three bytes with the month in the middle. ReadString without a length then
  // takes whatever is left, here the single byte 0D.
  EXPECT_EQ(stream.ReadDate().Month, 0x0B);
  EXPECT_EQ(stream.ReadString(), Hex("0D"));
}

// All the commands get the same inputs, and each encodes just the ones its request has. A code
// that fits in a byte goes as one byte, a larger one as two with the high byte first, while the
// numbers after it go low byte first: password 30 becomes 1E000000. ReadTableInt and ReadTableStr
// send identical requests and differ in how they decode the answer.
TEST(CommandsTest, EachCommandWritesItsNameCodeAndRequest) {
  struct Case {
    TCommandKind kind;
    const char16_t* name;
    uint32_t code;
    const char* request;
  } cases[] = {
      {TCommandKind::kFNGetBufferData, u"FNGetBufferData", 0xFF30, "FF30 1E000000"},
      {TCommandKind::kFNReadBufferDataBlock, u"FNReadBufferDataBlock", 0xFF31, "FF31 1E000000 3412 56"},
      {TCommandKind::kFNStartWriteBufferData, u"StartWriteBufferData", 0xFF32, "FF32 1E000000 5600"},
      {TCommandKind::kFNWriteBufferDataBlock, u"WriteBufferDataBlock", 0xFF33, "FF33 1E000000 3412 56 ABCD"},
      {TCommandKind::kGetDeviceMetrics, u"GetDeviceMetrics", 0xFC, "FC"},
      {TCommandKind::kReadFieldStruct, u"ReadFieldStruct", 0x2E, "2E 1E000000 13 02"},
      {TCommandKind::kReadTableInt, u"ReadTableInt", 0x1F, "1F 1E000000 13 0100 02"},
      {TCommandKind::kReadTableStr, u"ReadTableStr", 0x1F, "1F 1E000000 13 0100 02"},
  };
  for (const Case& c : cases) {
    // Encoding and decoding need no sender, so a null one is enough here.
    TCommand command(nullptr, c.kind);
    SCOPED_TRACE(command.GetName());
    command.InPassword = 30;
    command.InTableNumber = 0x113;  // one byte of it goes
    command.InRowNumber = 1;
    command.InFieldNumber = 2;
    command.InDataBlockNumber = 0x1234;
    // The width depends on the command: 0x56 goes as 5600 in the request that starts a write and
    // as a single 56 in the block commands.
    command.InDataLength = 0x56;
    command.InDataBlock = Hex("ABCD");
    TBinStream data;
    command.Encode(data);
    EXPECT_EQ(command.GetName(), QString::fromUtf16(c.name));
    EXPECT_EQ(command.GetCode(), c.code);
    EXPECT_FALSE(command.GetCanRepeat());
    EXPECT_EQ(data.GetData(), Hex(c.request));  // the blanks are skipped
  }
}

// The payloads here start after the code and the error byte, which DecodeOutput takes off
// beforehand. An answer that is too short raises kBadAnswerLength instead of being filled up with
// zeros, unlike a plain read from the stream.
TEST(CommandsTest, DecodeChecksTheLengthOfTheirFields) {
  auto run = [](TCommand& command, const QByteArray& payload) {
    TBinStream data;
    data.SetData(payload);
    return ResultOf([&] { command.Decode(data); });
  };
  TCommand field(nullptr, TCommandKind::kReadFieldStruct);
  const QByteArray name = QByteArray("Name").leftJustified(40, ' ');
  // After the 40-byte name come the type, 01 for a string, and the size, 0x14 = 20. A string field
  // carries no limits, so the answer may end here and the minimum stays 0.
  EXPECT_EQ(run(field, name + Hex("0114")), 0);
  EXPECT_EQ(field.OutFieldName, u"Name"_s);
  EXPECT_TRUE(field.OutIsString);
  EXPECT_EQ(field.OutFieldSize, 20u);
  EXPECT_EQ(field.OutMinValue, 0);
  EXPECT_EQ(run(field, name + Hex("01")), kBadAnswerLength);
  // A numeric field of size 2 carries its minimum and maximum in two bytes each, low byte first:
  // 0100 is 1 and E803 is 1000.
  EXPECT_EQ(run(field, name + Hex("0002") + Hex("0100") + Hex("E803")), 0);
  EXPECT_EQ(field.OutMaxValue, 1000);

  TCommand metrics(nullptr, TCommandKind::kGetDeviceMetrics);
  // Six bytes are the least that is accepted; the device name after them may be missing. One byte
  // less is an error.
  EXPECT_EQ(run(metrics, Hex("000001020300")), 0);
  EXPECT_EQ(metrics.OutModel, 3u);
  EXPECT_TRUE(metrics.OutDeviceName.isEmpty());
  EXPECT_EQ(run(metrics, Hex("0000010203")), kBadAnswerLength);

  TCommand text(nullptr, TCommandKind::kReadTableStr);
  // The field size is an input to Decode, so it has to be set first. Text may be shorter than the
  // field and loses its trailing spaces, but a number needs all its bytes.
  text.InFieldSize = 10;
  EXPECT_EQ(run(text, QByteArray("abc  ")), 0);
  EXPECT_EQ(text.OutText, u"abc"_s);
  TCommand number(nullptr, TCommandKind::kReadTableInt);
  number.InFieldSize = 2;
  EXPECT_EQ(run(number, Hex("01")), kBadAnswerLength);
}

// The engine's side of the sender, over the in-memory register.
class Engine final : public ICommandSenderHost {
 public:
  explicit Engine(MemoryLink& link) : link_(link) {}
  void SendCmd2(TCommandRec& command) override {
    // Counted before the send, so that an attempt that throws is counted too.
    ++sends;
    link_.Protocol().Send(command);
  }
  int32_t GetCmdTimeout(uint16_t) override { return 1000; }
  int32_t GetCommandRetryCount() override { return retries; }
  void SetConnected(bool value) override { connected = value; }

  int sends = 0;
  int32_t retries = 4;
  bool connected = false;

 private:
  MemoryLink& link_;
};

// An answer is the code, an error byte and the payload. A nonzero error byte is raised as the
// error code, and an answer without one has a bad length. FF05 is read as a bare FF followed by
// error 5, not as a two-byte code with its error missing. An empty answer to FEFB is accepted.
TEST(CommandSenderTest, ChecksTheAnswersCodeAndErrorByte) {
  struct Case {
    const char* request;
    const char* answer;
    const char* payload;
    int error;
  } cases[] = {
      {"1F", "1F00", "", 0},        {"FF30", "FF3000100080", "100080", 0},
      {"FF05", "FF05", nullptr, 5}, {"FF31", "FF3102", nullptr, 2},
      {"FEFB", "", "", 0},          {"11", "11", nullptr, kBadAnswerLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    QByteArray payload;
    const int result =
        ResultOf([&] { payload = TCommandSender::DecodeOutput(Hex(c.request), Hex(c.answer)); });
    EXPECT_EQ(result, c.error);
    // A null payload marks a case that raises; an empty one is still compared.
    if (c.payload) {
      EXPECT_EQ(payload, Hex(c.payload));
    }
  }
}

// A driver error keeps its own code, an automation error becomes kConnectionError, and another
// Error becomes kOtherError. The text is passed on unchanged in each case.
TEST(CommandSenderTest, TurnsEachKindOfFailureIntoItsCode) {
  MemoryLink link(stand::LinkProtocol::kV1);
  Engine engine(link);
  TCommandSender sender(&engine);
  struct Case {
    std::function<void()> raise;
    int code;
    const char* text;
  } cases[] = {
      {[] { RaiseError(0x4F, u"Неверный пароль"_s); }, 0x4F, "Неверный пароль"},
      {[] { NoHardwareError(); }, kNoHardware, "Нет связи"},
      {[] { throw AutomationError(HResult(0x800706BA), u"The server is gone"); }, kConnectionError,
       "The server is gone"},
      {[] { throw Error(u"Something else"); }, kOtherError, "Something else"},
  };
  for (const Case& c : cases) {
    int32_t code = 0;
    QString text;
    try {
      c.raise();
    } catch (const std::exception& error) {
      sender.HandleException(error, code, text);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
}

TEST(CommandSenderTest, ADeviceErrorKeepsTheEngineConnected) {
  MemoryLink link(stand::LinkProtocol::kV2, stand::ModelFamily::kSecond);
  Engine engine(link);
  auto sender = std::make_shared<TCommandSender>(&engine);
  TPrinterDevice device(sender, 30);
  // An error byte in an answer proves that the register is there, so the engine stays connected.
  // The output arguments keep their old values.
  link.port->device.FailNext(0xFF30, 0x02);
  uint32_t length = 7, block = 7;
  EXPECT_EQ(device.FNGetBufferData(length, block), 2);
  EXPECT_EQ(length, 7u);
  EXPECT_TRUE(engine.connected);

  link.port->mute = true;
  EXPECT_EQ(device.FNGetBufferData(length, block), kNoHardware);
  EXPECT_FALSE(engine.connected);
  EXPECT_EQ(engine.sends, 2);  // command objects are never repeated
}

TEST(PrinterDeviceTest, MovesTheBufferBlockByBlockAndStopsAtTheFirstFailure) {
  MemoryLink link(stand::LinkProtocol::kV1, stand::ModelFamily::kSecond);
  Engine engine(link);
  TPrinterDevice device(std::make_shared<TCommandSender>(&engine), 30);
  link.port->device.QueueOFDMessage(Hex("0102030405060708090A"));
  QByteArray data;
  ASSERT_EQ(device.ReadOFDData(data), 0);
  EXPECT_EQ(data, Hex("0102030405060708090A"));
  EXPECT_EQ(link.Runs(0xFF31), 3);  // 4, 4 and 2 bytes

  // The last argument lets one run pass, so the second of three blocks fails. The failed run
  // counts and the third block is not asked for, hence 3 + 2. The bytes of the first block are not
  // handed out.
  link.port->device.FailNext(0xFF31, 0x02, 1);  // the middle block
  EXPECT_EQ(device.ReadOFDData(data), 2);
  EXPECT_TRUE(data.isEmpty());
  EXPECT_EQ(link.Runs(0xFF31), 3 + 2);

  EXPECT_EQ(device.WriteOFDData(Hex("AABBCCDDEEFF")), 0);
  EXPECT_EQ(link.Runs(0xFF33), 2);
  // Six bytes took two blocks above. Now the first one fails, so the second is not sent and the
  // count rises by one.
  link.port->device.FailNext(0xFF33, 0x03, 0);
  EXPECT_EQ(device.WriteOFDData(Hex("AABBCCDDEEFF")), 3);
  EXPECT_EQ(link.Runs(0xFF33), 3);
}

TEST(PrinterDeviceTest, ReadsTheOperatorsAddressFromTheTables) {
  MemoryLink link(stand::LinkProtocol::kV2);
  Engine engine(link);
  TPrinterDevice device(std::make_shared<TCommandSender>(&engine), 30);
  EXPECT_EQ(device.GetOFDTableNumber(), 19);
  QString server;
  int32_t port = 0;
  device.ReadOFDParams(server, port);
  EXPECT_EQ(server, u"ofd.test"_s);
  EXPECT_EQ(port, 7779);
  // In table 19, field 1 holds the server as text and field 2 the port as a number, so each read
  // asks for the wrong type.
  EXPECT_EQ(RaisedText([&] { device.ReadTableInt(19, 1, 1); }), u"Field is not integer type"_s);
  EXPECT_EQ(RaisedText([&] { device.ReadTableStr(19, 1, 2); }), u"Field is not string type"_s);
  device.FSysAdminPassword = 31;
  // Field 2 is an integer, so the type is right and the password is what fails. The text is
  // matched without its first letter, which may be a capital or not.
  EXPECT_THAT(RaisedText([&] { device.ReadTableInt(19, 1, 2); }), HasText(u"ароль"_s));
}

}  // namespace
}  // namespace tillon::driver
