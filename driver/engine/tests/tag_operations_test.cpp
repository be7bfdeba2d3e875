/*
 * Checks how the engine encodes tags and sends them, against a scripted device that records each
 * frame. Tag properties set on the printer are turned into TLV items (number and length as two
 * bytes each, low byte first, then the value), which go out alone, as a container tree or as ready
 * TLVData. Command FF0C carries data for the document and FF4D for an operation, while 0xDD blocks
 * followed by FF64 carry document data too long for one frame. The expected bytes are written out
 * in full, so a change in the encoding shows up here.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/tlv_tags.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

class Tags : public EngineTest {
 protected:
  // Two-byte commands are answered with ff, their low byte and a zero result. Password 30 is why
  // the frames below carry 1e000000 after the command code.
  Tags() {
    for (uint16_t code : {0xFF0C, 0xFF4D, 0xFF64}) {
      device.Answer(code, Hex("ff") + QByteArray(1, static_cast<char>(code & 0xFF)) + Hex("00"));
    }
    device.Answer(0xDD, Hex("dd 00 1e"));
    printer.Set_Password(30);
  }
  // Returns copies of the frames with this code in the order they were sent, so back() is the
  // latest.
  std::vector<QByteArray> Sent(uint16_t code) const {
    std::vector<QByteArray> frames;
    for (const QByteArray& data : device.received) {
      if (CommandCode(data) == code) frames.push_back(data);
    }
    return frames;
  }
  QByteArray Tlv() const { return ToAnsi(printer.TLVData); }
};

// The expected bytes start with the tag number, low byte first: 1055 is 0x041F, hence 1f04. Tag
// 1018 has a length of 12, so "7700" gets eight blanks, while tag 1009 has no fixed length and its
// two letters stay two bytes.
TEST_F(Tags, OneTagIsEncodedByTheCallersType) {
  struct Case {
    const char* what;
    int32_t number;
    uint32_t type;
    std::function<void(TFiscalPrinter&)> set;
    const char* tlv;
  };
  const Case cases[] = {
      {"a byte", 1055, ttByte, [](TFiscalPrinter& p) { p.TagValueInt = 3; }, "1f04 0100 03"},
      {"a fixed-length text is blank-padded", 1018, ttString,
       [](TFiscalPrinter& p) { p.TagValueStr = u"7700"_s; }, "fa03 0c00 37373030 2020202020202020"},
      {"other texts keep their length", 1009, ttString, [](TFiscalPrinter& p) { p.TagValueStr = u"ул"_s; },
       "f103 0200 e3ab"},
      {"a short number is zero-extended to its length", 1102, ttVLN,
       [](TFiscalPrinter& p) { p.TagValueBin = FromAnsi(Hex("0201")); }, "4e04 0600 020100000000"},
      {"a byte array goes as it is", 1162, ttByteArray,
       [](TFiscalPrinter& p) { p.TagValueBin = FromAnsi(Hex("00ff10")); }, "8a04 0300 00ff10"},
      {"a tag the catalogue lacks keeps the caller's type and length", 9999, ttVLN,
       [](TFiscalPrinter& p) {
         // For a tag the catalogue does not know, the length comes from this property: one byte 0a
         // is stretched with zeros to three.
         p.TagValueLength = 3;
         p.TagValueBin = FromAnsi(Hex("0a"));
       },
       "0f27 0300 0a0000"},
  };
  // One printer serves all cases and keeps its values between them, so each case sets the value
  // property its type reads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer.TagNumber = c.number;
    printer.TagType = static_cast<int32_t>(c.type);
    c.set(printer);
    ASSERT_EQ(printer.GetTagAsTLV(), 0) << printer.ResultCodeDescription.toStdString();
    EXPECT_EQ(Tlv(), Hex(c.tlv));
    EXPECT_EQ(printer.TagType, static_cast<int32_t>(c.type));
  }
}

TEST_F(Tags, AnEmptyTextAndAnUnknownTypeAreRefused) {
  printer.TagNumber = 1009;
  printer.TagType = ttString;
  printer.TagValueStr.clear();
  EXPECT_EQ(printer.FNSendTag(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства TagValueStr.");
  printer.TagType = ttStringNotFixed;
  EXPECT_EQ(printer.FNSendTag(), -9);
  // Both refusals come before anything is sent to the device.
  EXPECT_TRUE(device.received.empty());
}

// The same answer 0x33 is success for tag 1119 and error 51 for tag 1055, so the exception hangs
// on the tag number, not on the code. ResultCode is cleared as well as the return value.
TEST_F(Tags, TheRegistersRefusalOfTag1119IsNoError) {
  device.Answer(0xFF0C, Hex("ff0c 33"));
  printer.TagType = ttByte;
  printer.TagNumber = 1119;
  EXPECT_EQ(printer.FNSendTag(), 0);
  EXPECT_EQ(printer.ResultCode, 0);
  printer.TagNumber = 1055;
  EXPECT_EQ(printer.FNSendTag(), 51);
}

// The border is 249 bytes: that much still fits one FF0C frame, and 250 go out in blocks of 64. As
// 250 is 3 * 64 + 58, there are four blocks; block 2 starts at byte 128 and so holds the last two
// b's and 62 c's. Each block carries its number from 0, and FF64 must come last, after the data it
// refers to.
TEST_F(Tags, LongDataGoesThroughTheBufferAtDocumentLevelOnly) {
  printer.TLVData = QString(249, u'a');
  ASSERT_EQ(printer.FNSendTLV(), 0);
  EXPECT_EQ(Sent(0xFF0C).back(), Hex("ff0c 1e000000") + QByteArray(249, 'a'));

  printer.TLVData = QString(130, u'b') + QString(120, u'c');
  ASSERT_EQ(printer.FNSendTLV(), 0);
  const auto blocks = Sent(0xDD);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], Hex("dd 1e000000 01 00") + QByteArray(64, 'b'));
  EXPECT_EQ(blocks[2], Hex("dd 1e000000 01 02") + QByteArray(2, 'b') + QByteArray(62, 'c'));
  EXPECT_EQ(blocks[3], Hex("dd 1e000000 01 03") + QByteArray(58, 'c'));
  EXPECT_EQ(Sent(0xFF64).back(), Hex("ff64 1e000000"));
  EXPECT_EQ(device.received.back(), Hex("ff64 1e000000"));

  const size_t before = device.received.size();
  // At operation level there is no way through the buffer, so the same 250 bytes are refused
  // before a frame is sent.
  EXPECT_EQ(printer.FNSendTLVOperation(), -42);
  EXPECT_EQ(printer.ResultCodeDescription, u"Длина данных TLV структуры превышает допустимую");
  EXPECT_EQ(device.received.size(), before);

  printer.SetProtocolType(1);
  ASSERT_EQ(printer.FNSendTLVOperation(), 0);
  // Under protocol type 1 the limit does not apply and the data goes whole: two bytes of command,
  // four of password and 250 of data.
  EXPECT_EQ(Sent(0xFF4D).back().size(), 6 + 250);
}

TEST_F(Tags, AFailedBlockEndsTheLoadAndTheDocumentCommandIsNotSent) {
  // 300 bytes would need five blocks. The second is refused, so the other three and the closing
  // FF64 must not follow.
  device.AnswerInTurn(0xDD, {Hex("dd 00 1e"), Hex("dd 33")});
  printer.TLVData = QString(300, u'x');
  EXPECT_EQ(printer.FNSendTLV(), 51);
  EXPECT_EQ(device.Count(0xDD), 2);
  EXPECT_EQ(device.Count(0xFF64), 0);
}

// FNBeginSTLVTag opens a container, inside the current one if there is one, and sets TagID to its
// index. FNAddTag puts the tag into the container that TagID names, so setting it back to 0
// returns to the outer one, and an index that does not exist, such as 7, is refused.
TEST_F(Tags, ContainersNestAndCarryEveryValue) {
  const auto add = [&](int32_t number, uint32_t type) {
    printer.TagNumber = number;
    printer.TagType = static_cast<int32_t>(type);
    return printer.FNAddTag();
  };
  EXPECT_EQ(add(1030, ttString), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Call FNBeginSTLVTag first");

  printer.TagNumber = 1059;
  ASSERT_EQ(printer.FNBeginSTLVTag(), 0);
  EXPECT_EQ(printer.TagID, 0);
  printer.TagValueStr = u"Хлеб"_s;
  ASSERT_EQ(add(1030, ttString), 0);
  printer.TagNumber = 1223;
  ASSERT_EQ(printer.FNBeginSTLVTag(), 0);
  EXPECT_EQ(printer.TagID, 1);
  printer.TagValueStr = u"ABC"_s;
  ASSERT_EQ(add(1005, ttStringNotFixed), 0);  // an unpadded text keeps its value
  printer.TagValueBin = FromAnsi(Hex("0102"));
  ASSERT_EQ(add(1162, ttByteArray), 0);  // and so does a byte array
  EXPECT_EQ(add(1224, ttSTLV), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Use FNBeginSTLVTag to add STLV");
  printer.TagID = 0;
  printer.TagValueInt = 4;
  ASSERT_EQ(add(1214, ttByte), 0);
  printer.TagID = 7;
  EXPECT_EQ(add(1214, ttByte), -9);

  // The whole tree is sent from its root, whatever TagID holds; here it is still 7.
  ASSERT_EQ(printer.FNSendSTLVTagOperation(), 0);
  const QByteArray inner = Hex("ed03 0300") + QByteArray("ABC") + Hex("8a04 0200 0102");
  // The inner container holds 7 + 6 = 13 bytes. The outer one holds 8 for the text, 4 + 13 for the
  // inner container and 5 for the byte, 30 in all.
  const QByteArray items = Hex("0604 0400") + ToOem(u"Хлеб"_s) + Hex("c704") +
                           QByteArray(1, static_cast<char>(inner.size())) + Hex("00") + inner +
                           Hex("be04 0100 04");
  EXPECT_EQ(Sent(0xFF4D).back(),
            Hex("ff4d 1e000000 2304") + QByteArray(1, static_cast<char>(items.size())) + Hex("00") + items);
  EXPECT_EQ(add(1030, ttString), -8);  // the tree was taken
}

// Texts longer than the tag allows are cut, not refused: 70 characters become 64 (4000) and 25
// become 20 (1400). The user attribute is a container of two one-letter tags, 5 + 5 = 10 bytes
// (0a00).
TEST_F(Tags, FixedTagsCutTheirTexts) {
  printer.CustomerEmail = QString(70, u'm');
  ASSERT_EQ(printer.FNSendCustomerEmail(), 0);
  EXPECT_EQ(Sent(0xFF0C).back(), Hex("ff0c 1e000000 f003 4000") + QByteArray(64, 'm'));
  ASSERT_EQ(printer.FNSendAutomatNumber(QString(25, u'7')), 0);
  EXPECT_EQ(Sent(0xFF0C).back(), Hex("ff0c 1e000000 0c04 1400") + QByteArray(20, '7'));

  printer.UserAttributeName = u"N"_s;
  printer.UserAttributeValue = u"V"_s;
  ASSERT_EQ(printer.FNSendUserAttribute(), 0);
  EXPECT_EQ(Sent(0xFF0C).back(), Hex("ff0c 1e000000 3c04 0a00 3d04 0100 4e 3e04 0100 56"));
}

// 258 is 0x0102, stored low byte first and filled with zeros to eight bytes. A text that is no
// number is still kept as text, but the bytes stay those of the last valid one.
TEST_F(Tags, ANumberTextSetsTheBytesOnlyWhenItIsANumber) {
  printer.SetTagValueVLN(u"258"_s);
  EXPECT_EQ(ToAnsi(printer.TagValueBin), Hex("0201000000000000"));
  printer.SetTagValueVLN(u"12x"_s);
  EXPECT_EQ(ToAnsi(printer.TagValueBin), Hex("0201000000000000"));
  EXPECT_EQ(printer.TagValueVLN, u"12x");
}

}  // namespace
}  // namespace tillon::driver
