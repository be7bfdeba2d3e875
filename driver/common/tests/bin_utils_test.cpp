#include "driver/common/bin_utils.h"

#include "driver/common/driver_types.h"
#include "driver/common/string_utils.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(BinUtils, RoundingTakesHalvesAwayFromZeroAndHairsUp) {
  const std::tuple<double, double, double> cases[] = {
      {2.5, 1, 3},         {-2.5, 1, -3},       {2.4999999999, 1, 3},  {2.4999, 1, 2},
      {0.125, 0.01, 0.13}, {1.005, 0.01, 1.01}, {-1.005, 0.01, -1.01}, {0, 1, 0},
  };
  for (const auto& [value, step, rounded] : cases) EXPECT_DOUBLE_EQ(ExRound(value, step), rounded) << value;
  EXPECT_EQ(Round2(2.5), 3);
  EXPECT_EQ(Round2(-7.5), -8);
  EXPECT_EQ(DoubleToCurrency(12.345678), Currency::FromRaw(123457));
  EXPECT_EQ(DoubleToCurrency(0.00005), Currency::FromRaw(0));  // ties to even
  EXPECT_EQ(DoubleToCurrency(1e300), Currency());
}

TEST(BinUtils, NumbersInBytesAndBcd) {
  EXPECT_EQ(BinToInt(Hex("01 02"), 1, 2), 0x0201u);
  EXPECT_EQ(BinToInt(Hex("01 02"), 1, 3), 0u);
  EXPECT_EQ(BinToInt(Hex("01 02"), 2, 1), 0x02u);
  EXPECT_EQ(BinToInt(Hex("01 02"), 0, 1), 0u);
  EXPECT_EQ(BinToInt(QByteArray(9, '\1'), 1, 9), 0u);
  EXPECT_EQ(IntToBin(0x0102030405, 3), Hex("05 04 03"));
  EXPECT_EQ(IntToBin(1, 0), QByteArray());
  EXPECT_EQ(Int64ToBCDStr(1234), Hex("34 12"));
  EXPECT_EQ(Int64ToBCDStr2(1234), Hex("12 34"));
  EXPECT_EQ(Int64ToBCDStr(0), Hex("00"));
  EXPECT_EQ(BCDStrToInt2(Hex("12 34")), 1234);
  EXPECT_EQ(ByteBCDToInt(0x59), 59);
  EXPECT_EQ(IntToByteBCD(1987), 0x87);
  EXPECT_EQ(SwapBytes(Hex("01 80 f0")), Hex("80 01 0f"));
  uint8_t byte = 0;
  SetBit(byte, 3);
  SetBit(byte, 9);
  EXPECT_EQ(byte, 8);
  uint32_t word = 0;
  SetBitInt(word, 33);
  EXPECT_EQ(word, 2u);
  EXPECT_TRUE(TestBit(word, 1));
  EXPECT_TRUE(TestBit(word, 33));
  EXPECT_FALSE(TestBit(word, 0));
}

TEST(BinUtils, BytesAsDecimalAndHexadecimalText) {
  EXPECT_EQ(StrToDec(Hex("01 ff")), u"1;255");
  EXPECT_EQ(DecToStr(u"1;255"), Hex("01 ff"));
  EXPECT_EQ(DecToStr(u"1;256;x;4"), Hex("01 00"));
  EXPECT_EQ(StrToHex(Hex("1f 00 a5")), u"1F 00 A5");
  EXPECT_EQ(StrToHex2(Hex("1f 00 a5")), u"1F00A5");
  for (const char16_t* text : {u"1F00A5", u"1F 00 A5", u"1F 0 A5", u"1f 00 a5 "}) {
    EXPECT_EQ(HexToStr(text), Hex("1f 00 a5")) << QString::fromUtf16(text);
  }
  EXPECT_EQ(HexToStr(u"1F 0G"), Hex("1f"));
  EXPECT_EQ(HexToStr(u"1F 0"), Hex("1f 00"));
  EXPECT_EQ(HexToStr(u""), QByteArray());
}

TEST(BinUtils, DeviceDatesAndTimes) {
  EXPECT_EQ(Str2Date(Hex("1f 02 18"), 1), DateTime());
  EXPECT_EQ(Str2Date(Hex("1d 02 18"), 1), DateTime::Make(2024, 2, 29));
  EXPECT_EQ(Str2Date(Hex("00 1d 02 18"), 2), DateTime::Make(2024, 2, 29));
  EXPECT_EQ(Str2Date(Hex("1d 02"), 1), DateTime());
  EXPECT_EQ(Str2DateBCD(Hex("29 02 24"), 1), DateTime::Make(2024, 2, 29));
  EXPECT_EQ(Str2Time(Hex("17 3b 3b"), 1), DateTime::MakeTime(23, 59, 59));
  EXPECT_EQ(Str2Time(Hex("18 00 00"), 1), DateTime());
  EXPECT_EQ(Str2TimeBCD(Hex("23 59 58"), 1), DateTime::MakeTime(23, 59, 58));
  EXPECT_FALSE(DoEncodeDate(2023, 2, 29));
  EXPECT_TRUE(DoEncodeDate(2000, 2, 29));
  EXPECT_FALSE(DoEncodeTime(12, 0, 0, 1000));
  EXPECT_EQ(ECRDateTimeToDateTime({.Day = 5, .Month = 6, .Year = 26, .Hour = 7, .Min = 8, .Sec = 9}),
            DateTime::Make(2026, 6, 5, 7, 8, 9));
  EXPECT_EQ(ECRDateTimeToDateTime({.Day = 5, .Month = 6, .Year = 26, .Hour = 24}), DateTime());
}

TEST(StringUtils, PaddingAndPieces) {
  EXPECT_EQ(AddLeadingZeros("12345", 3), "123");
  EXPECT_EQ(AddLeadingZeros("5", 3), "005");
  EXPECT_EQ(AddLeadingZerobytes("5", 3), QByteArray("\0\0"
                                                    "5",
                                                    3));
  EXPECT_EQ(AddFinalSpaces("ab", 4), "ab  ");
  EXPECT_EQ(AddFinalZeroByts("ab", 3), QByteArray("ab\0", 3));
  EXPECT_EQ(GetString(u"a;;b", 2, u";"), u"");
  EXPECT_EQ(GetString(u"a;;b", 3, u";"), u"b");
  EXPECT_FALSE(GetSubString(u"a;;b", 4, u";"));
  EXPECT_EQ(GetString(u"a,b;c", 2, u",;"), u"b");
  EXPECT_EQ(GetInteger(u"1;22;x", 2, u";"), 22);
  EXPECT_EQ(GetInteger(u"1;22;x", 4, u";"), 0);
  EXPECT_THROW(GetInteger(u"1;22;x", 3, u";"), ConvertError);
  EXPECT_TRUE(IsDigit(u'7'));
  EXPECT_TRUE(IsDigit(QChar(8)));
  EXPECT_FALSE(IsDigit(u'a'));
}

TEST(StringUtils, MoneyTextIgnoresTheRegionalSeparator) {
  EXPECT_EQ(CurrencyToStr(Currency::FromRaw(125000)), u"12.50");
  EXPECT_EQ(CurrencyToStr(Currency::FromRaw(-5)), u"0.00");
  EXPECT_EQ(StrToCurrency(u"12.345"), Currency::FromRaw(123450));
  EXPECT_THROW(StrToCurrency(u"12,5"), ConvertError);
  EXPECT_EQ(DecimalToString(Currency::FromRaw(125000)), u"12.5");
  EXPECT_EQ(DecimalToString(Currency(3)), u"3");
  EXPECT_EQ(BoolToStr(true), u"True");
}

TEST(StringUtils, DosAndWindowsCyrillicMapByteForByte) {
  EXPECT_EQ(Str866To1251(Hex("80 a0 e0 f0 f1 fc 41")), Hex("c0 e0 f0 a8 b8 b9 41"));
  for (const int lost : {0xB0, 0xC5, 0xDF, 0xF9, 0xFB, 0xFE}) EXPECT_EQ(Char866To1251(lost), '?') << lost;
  EXPECT_EQ(Str1251To866(Hex("c0 e0 ff a8")), Hex("80 a0 ef f0"));
  EXPECT_EQ(Str1251To866(Hex("82 92 bd be")), QByteArray(",,js"));
  EXPECT_EQ(Char1251To866(0x98), '?');
  EXPECT_EQ(Char1251To866(0x9A), '?');
  for (int byte = 0; byte < 0x80; ++byte) EXPECT_EQ(Char1251To866(byte), byte);
}

TEST(DriverTypes, ThePerUserFoldersLieInTheApplicationData) {
  const QString folder = GetUserKorvelPath();
  EXPECT_TRUE(folder.endsWith(u"/KORVEL-T/Fiskora")) << folder;
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_EQ(GetDefaultLogFileName(), folder + u"/Logs/Fiskora.log");
  EXPECT_TRUE(FolderExists(folder + u"/Logs"));
  EXPECT_EQ(GetBackupTablesPath(), folder + u"/Tables");
  EXPECT_FALSE(FolderExists(GetBackupTablesPath()));
  EXPECT_EQ(GetRegRootKey(0), RegistryRoot::kLocalMachine);
  EXPECT_EQ(GetRegRootKey(1), RegistryRoot::kCurrentUser);
  EXPECT_TRUE(GetDllFileName().endsWith(u"driver_common_tests")) << GetDllFileName();
}

}  // namespace
}  // namespace tillon::driver
