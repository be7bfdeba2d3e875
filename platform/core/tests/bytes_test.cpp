/*
 * Pins down how integers are laid out in bytes and read back, which reads are refused, and what
 * the hexadecimal reader accepts.
 */
#include "platform/core/bytes.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Bytes, IntegersGoInBothOrders) {
  // Two bytes are asked for, so the top byte 01 is dropped without an error.
  EXPECT_EQ(ToLittleEndian(0x0102F3, 2), Hex("F3 02"));
  EXPECT_EQ(ToBigEndian(UINT64_MAX, 9), Hex("00 FF FF FF FF FF FF FF FF"));
  EXPECT_EQ(ReadLittleEndian(Hex("00 F3 82"), 1, 2), 0x82F3u);
  EXPECT_EQ(ReadBigEndian(Hex("00 F3 82"), 1, 2), 0xF382u);
}

TEST(Bytes, ReadingOutsideRaises) {
  EXPECT_THROW(ByteAt(Hex("01"), 1), Error);
  EXPECT_THROW(ByteAt(Hex("01"), -1), Error);
  EXPECT_THROW(ReadLittleEndian(Hex("01 02"), 1, 2), Error);
  // All nine bytes are there, so it is the width itself that raises.
  EXPECT_THROW(ReadBigEndian(QByteArray(9, 1), 0, 9), Error);
}

TEST(Bytes, Hexadecimal) {
  EXPECT_EQ(ToHex(Hex("00 ab"), ' '), u"00 AB");
  EXPECT_EQ(TryFromHex(u" 00aB  1f "), Hex("00 AB 1F"));
  for (const QStringView bad : {u"0", u"0 0", u"0G", u"00-11"})
    EXPECT_FALSE(TryFromHex(bad)) << bad.toString();
}

}  // namespace
}  // namespace tillon
