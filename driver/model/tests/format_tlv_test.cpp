/*
 * Checks the conversions between values and the bytes of TLV fields: integers, decimal numbers,
 * times and OEM text. The first test pins the bytes that the encoders give, the second reads such
 * bytes back, and the others cover refused input and the kind looked up for a tag. Numbers go low
 * byte first, and a decimal number begins with a byte that counts its digits after the point.
 */
#include "driver/model/format_tlv.h"

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(FormatTLV, EncodersGiveTheBytesOfEachForm) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QByteArray expected;
  };
  // An integer drops its high zero bytes but keeps at least one, so 0 is 00 and 256 is 00 01. A
  // decimal number drops trailing zeros after the point: 1.5 is 01 0F (one digit, 15), 0.125 is 03
  // 7D (three digits, 125), 2 is 00 02. A given length includes the leading point byte and is
  // filled up with zeros, so 1.5 in four bytes is 01 0F 00 00. In text, a letter and its combining
  // accent are joined before encoding, and a character that the code page lacks becomes a question
  // mark, 3F.
  const Case cases[] = {
      {"VLN 0", TFormatTLV::VLN2ValueTLV(0), Hex("00")},
      {"VLN 255", TFormatTLV::VLN2ValueTLV(255), Hex("FF")},
      {"VLN 256", TFormatTLV::VLN2ValueTLV(256), Hex("0001")},
      {"VLN 2^32", TFormatTLV::VLN2ValueTLV(int64_t{1} << 32), Hex("0000000001")},
      {"VLN -1 takes all eight bytes", TFormatTLV::VLN2ValueTLV(-1), Hex("FFFFFFFFFFFFFFFF")},
      {"VLN of a given length is cut", TFormatTLV::VLN2ValueTLVLen(2, 0x123456), Hex("5634")},
      {"VLN past the eighth byte is zero", TFormatTLV::VLN2ValueTLVLen(10, -1), Hex("FFFFFFFFFFFFFFFF0000")},
      {"2-byte integer", TFormatTLV::Int2ValueTLV(2, 0x12345), Hex("4523")},
      {"FVLN 1.5", TFormatTLV::FVLN2ValueTLV(Currency::FromScaled(15, 1)), Hex("010F")},
      {"FVLN 2", TFormatTLV::FVLN2ValueTLV(2), Hex("0002")},
      {"FVLN 0.125", TFormatTLV::FVLN2ValueTLV(Currency::FromScaled(125, 3)), Hex("037D")},
      {"FVLN 0.0001", TFormatTLV::FVLN2ValueTLV(Currency::FromRaw(1)), Hex("0401")},
      {"FVLN 100", TFormatTLV::FVLN2ValueTLV(100), Hex("0064")},
      {"FVLN of length 4", TFormatTLV::FVLN2ValueTLVLen(4, Currency::FromScaled(15, 1)), Hex("010F0000")},
      {"FVLND 1.25", TFormatTLV::FVLND2ValueTLVLen(6, 1.25), Hex("027D00000000")},
      {"FVLND 2.9999996 rounds up", TFormatTLV::FVLND2ValueTLVLen(6, 2.9999996), Hex("000300000000")},
      {"FVLND 0.000001", TFormatTLV::FVLND2ValueTLVLen(3, 0.000001), Hex("060100")},
      {"Unix time", TFormatTLV::UnixTime2ValueTLV(DateTime::Make(2021, 1, 2, 3, 4, 5)), Hex("A5E2EF5F")},
      {"Unix time rounds half to even",
       TFormatTLV::UnixTime2ValueTLV(DateTime::FromUnix(2) + std::chrono::milliseconds(500)),
       Hex("02000000")},
      {"OEM text", TFormatTLV::ASCII2ValueTLV(u"Чек 1"), Hex("97A5AA2031")},
      {"joined accent", TFormatTLV::ASCII2ValueTLV(u"и\u0306"), Hex("A9")},
      {"lacking character", TFormatTLV::ASCII2ValueTLV(u"a€b"), Hex("613F62")},
      {"empty text", TFormatTLV::ASCII2ValueTLV(u""), QByteArray()},
      {"Format of a 16-bit integer", TFormatTLV::Format(tlvInt16, Variant(int32_t{258})), Hex("0201")},
      {"Format of a container", TFormatTLV::Format(tlvSTLV, Variant(int32_t{1})), QByteArray()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(FormatTLV, DecodersReadTheFormsBack) {
  EXPECT_EQ(TFormatTLV::ValueTLV2Int(Hex("")), 0u);
  EXPECT_EQ(TFormatTLV::ValueTLV2Int(Hex("0102030405060708FF")), 0x0807060504030201u) << "eight bytes count";
  // DC05 is 0x05DC = 1500. With three digits after the point it reads 1.500, trailing zeros kept;
  // with none it reads 1500.
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLNstr(Hex("03DC05")), u"1.500");
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLNstr(Hex("00DC05")), u"1500");
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLNstr(Hex("0305")), u"0.005");
  // The text form gives empty text for empty input, while ValueTLV2FVLN refuses it, as the next
  // test shows.
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLNstr(Hex("")), u"");
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLN(Hex("037D")), Currency::FromScaled(125, 3));
  // Currency holds four decimals, and 0x95 is 149. The fifth division gives 0.00149, kept as
  // 0.0015, and the sixth 0.00015, kept as 0.0002; a single rounding at the end would give 0.0001.
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLN(Hex("0695")), Currency::FromRaw(2))
      << "0.000149 rounded at each of the six divisions: 0.00015, then 0.0002";
  // 0x19 is 25. The fifth division gives 0.00025, a half that goes to the even 0.0002, and the
  // sixth 0.00002, which rounds to zero.
  EXPECT_EQ(TFormatTLV::ValueTLV2FVLN(Hex("0619")), Currency::FromRaw(0)) << "0.000025: halves go to even";
  EXPECT_EQ(TFormatTLV::ValueTLV2UnixTime(Hex("A5E2EF5F")), DateTime::Make(2021, 1, 2, 3, 4, 5));
  // Three bytes are too few for a time and give an empty DateTime, not an error.
  EXPECT_EQ(TFormatTLV::ValueTLV2UnixTime(Hex("A5E2EF")), DateTime());
  EXPECT_LT(TFormatTLV::ValueTLV2UnixTime(Hex("00000080")), DateTime::Make(1970, 1, 1)) << "signed";
  EXPECT_EQ(TFormatTLV::ValueTLV2ASCII(Hex("97A5AA")), u"Чек");
  // None of these has more than six decimals, the finest step FVLND is seen to write, so the round
  // trip loses nothing.
  for (const double value : {0.0, 1.0, 2.5, 0.000001, 123.456789}) {
    const QByteArray bytes = TFormatTLV::FVLND2ValueTLVLen(8, value);
    EXPECT_DOUBLE_EQ(TFormatTLV::ValueTLV2FVLNstr(bytes).toDouble(), value);
  }
}

TEST(FormatTLV, RefusesWhatItMust) {
  EXPECT_EQ(RaisedText([] { TFormatTLV::Int2ValueTLV(9, 1); }), u"to large data");
  EXPECT_EQ(RaisedText([] { TFormatTLV::Int2ValueTLV(0, 1); }), u"to large data");
  // In turn: a point position of 9, a point byte with no digits after it, and no bytes at all.
  for (const char* bad : {"0901", "02", ""}) {
    EXPECT_EQ(RaisedText([&] { TFormatTLV::ValueTLV2FVLN(Hex(bad)); }), u"Неверная длина FVLN") << bad;
  }
  EXPECT_EQ(RaisedText([] { TFormatTLV::ValueTLV2FVLNstr(Hex("0901")); }), u"Неверная длина FVLN");
  EXPECT_EQ(RaisedText([] { TFormatTLV::ValueTLV2FVLNstr(Hex("02")); }), u"Неверная длина FVLN");
  // Checks that a negative number is refused, whatever the text.
  EXPECT_NE(RaisedText([] { TFormatTLV::FVLN2ValueTLV(-1); }), u"(nothing raised)");
}

TEST(FormatTLV, KnowsTheKindsOfAFewTags) {
  EXPECT_EQ(TFormatTLV::GetTypeTLV(1068), tlvSTLV);
  EXPECT_EQ(TFormatTLV::GetTypeTLV(1017), tlvASCII);
  EXPECT_EQ(TFormatTLV::GetTypeTLV(1078), tlvInt32);
  EXPECT_EQ(TFormatTLV::GetTypeTLV(1022), tlvByte);
  EXPECT_EQ(TFormatTLV::GetTypeTLV(1020), tlvUnknown);
}

}  // namespace
}  // namespace tillon::driver
