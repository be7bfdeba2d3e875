#include "driver/common/text_encoding.h"

#include "platform/core/code_page.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// The device bytes of system-page text, and byte-valued text of device bytes.
QByteArray DeviceBytes(const QString& system_page_text) { return ToAnsi(system_page_text); }
QString ByteValued(QByteArrayView bytes) { return QString::fromLatin1(bytes); }

TEST(TextEncoding, AnsiTextEndsAtTheFirstZero) {
  EXPECT_EQ(AnsiToUnicode(Hex("c0 00 c1"), 1251), u"А");
  EXPECT_EQ(AnsiToUnicode(Hex("80 81"), 866), u"АБ");
  EXPECT_EQ(AnsiToUnicode({}, 1251), u"");
  EXPECT_EQ(UnicodeToAnsi(u"Чек №5", 1251), Hex("d7 e5 ea 20 b9 35"));
  EXPECT_EQ(UnicodeToAnsi(u"ab\0cd"_s, 1251), "ab");
  EXPECT_THROW(AnsiToUnicode("a", 1250), Error);
}

TEST(TextEncoding, AccentsJoinTheirLettersOrFallAway) {
  EXPECT_EQ(UnicodeToAnsi(u"е\u0308", 1251), Hex("b8"));  // е and a combining diaeresis: ё
  EXPECT_EQ(UnicodeToAnsi(u"é", 1251), "e");
  EXPECT_EQ(UnicodeToAnsi(u"日", 1251), "?");
  EXPECT_EQ(UnicodeToAnsi(u"é", 28591), Hex("e9"));
}

TEST(TextEncoding, ArmenianFollowsTheDevicesTableOneWay) {
  EXPECT_EQ(ArmenianToUnicode(ByteValued(Hex("b2 b3"))), u"\u0531\u0561");
  EXPECT_EQ(ArmenianToUnicode(ByteValued(Hex("a4 a5"))), u"\u0535\u0535");
  EXPECT_EQ(ArmenianToUnicode(ByteValued(Hex("a0 af b1 b0 fe ff 41"))),
            u"\u0531\u0540\u055e\u00b0\u0557\u0587A");
  EXPECT_EQ(DeviceBytes(UnicodeToArmenian(u"\u0589")), Hex("3a"));
  EXPECT_EQ(DeviceBytes(UnicodeToArmenian(u"\u0559")), Hex("00"));
  EXPECT_EQ(DeviceBytes(UnicodeToArmenian(u"\u0556\u0586\u0587\u0530A")), Hex("fc fd a8 3f 41"));
  // Every capital and small letter comes back; the 0xA0 series does not, by the device's design.
  QString letters;
  for (char16_t k = 0; k < 38; ++k) letters.append(QChar(0x0531 + k)).append(QChar(0x0561 + k));
  EXPECT_EQ(ArmenianToUnicode(ByteValued(DeviceBytes(UnicodeToArmenian(letters)))), letters);
  EXPECT_EQ(DeviceBytes(UnicodeToArmenian(ArmenianToUnicode(ByteValued(Hex("a0"))))), Hex("b2"));
  EXPECT_EQ(AsciiToArmenian(ByteValued(Hex("c0 41"))), u"АA");
  EXPECT_EQ(ArmenianToAscii(u"\u04c0"), u"А");
}

TEST(TextEncoding, KazakhLettersGoBothWays) {
  EXPECT_EQ(DeviceBytes(UnicodeToKazakh(u"\u2116")), Hex("b9"));
  EXPECT_EQ(DeviceBytes(UnicodeToKazakh(u"\u0492")), Hex("aa"));
  EXPECT_EQ(KazakhToUnicode(ByteValued(Hex("aa"))), u"\u0492");
  EXPECT_EQ(DeviceBytes(UnicodeToKazakh(u"\u0405\u0456\u0404\u0490")), "Si??");
  EXPECT_EQ(KazakhToUnicode(ByteValued(Hex("82 b0 c0 ff 41"))), u"??АяA");
  const QString kazakh = u"Қазақстан Республикасы ӘӨҮҰҢҒ әөүұңғ Һһ"_s;
  EXPECT_EQ(KazakhToUnicode(ByteValued(DeviceBytes(UnicodeToKazakh(kazakh)))), kazakh);
}

TEST(TextEncoding, TurkmenLettersTakeTheirDeviceBytes) {
  EXPECT_EQ(UnicodeToTurkmen(u"Çek №1 Аш"), u"Ђek №1 Аш");
  EXPECT_EQ(ToAnsi(UnicodeToTurkmen(u"ÇçĞğÄäŽžŇňÖöÜüÝýŞş")),
            Hex("80 81 84 85 86 87 8c 8d 8e 8f 9c 9d 9e 9f a1 a2 bd be"));
  EXPECT_EQ(TurkmenToUnicode(ByteValued(Hex("80 41 be"))), u"ÇAş");
  const QString turkmen = u"Türkmenistan Aşgabat Ýaňy"_s;
  EXPECT_EQ(TurkmenToUnicode(ByteValued(ToAnsi(UnicodeToTurkmen(turkmen)))), turkmen);
}

}  // namespace
}  // namespace tillon::driver
