/*
 * Checks case-blind comparison and hashing, trimming, line splitting and the reading of numbers.
 * The readers are run over texts they must take and then over texts they must refuse, since they
 * accept a number only when the whole text is one.
 */
#include "platform/core/text.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Text, EqualityAndHashAreBlindToCase) {
  // Equal texts must also hash alike, or a hash table would miss a name written in another case.
  // The last pair is a letter outside the 16-bit range, two units long.
  for (const auto& [a, b] :
       {std::pair{u"AZ_az", u"az_AZ"}, {u"АЯЁаяё", u"аяёАЯЁ"}, {u"ÉΣІ", u"éςі"}, {u"𐐀", u"𐐨"}}) {
    EXPECT_TRUE(SameText(a, b)) << QString::fromUtf16(a);
    EXPECT_EQ(CaseBlindHash()(a), CaseBlindHash()(b));
  }
  // "@" and "`", "[" and "{", and the pair "а" and "ѐ" lie 0x20 apart just as the two cases of a
  // letter do, which catches folding applied beyond the letters.
  for (const auto& [a, b] :
       {std::pair{u"@", u"`"}, {u"[", u"{"}, {u"е", u"ё"}, {u"а", u"ѐ"}, {u"a", u"ab"}}) {
    EXPECT_FALSE(SameText(a, b)) << QString::fromUtf16(a);
  }
}

TEST(Text, TrimsAndSplits) {
  // The no-break space is above U+0020 and therefore stays.
  EXPECT_EQ(Trim(u"\x01\t a b\u00A0 \r\n"), u"a b\u00A0");
  // "\n\r" is two line ends with an empty line between them, and the closing "\r\n" starts no
  // further line.
  EXPECT_THAT(SplitLines(u"a\r\nb\n\rc\r\n"), testing::ElementsAre(u"a"_s, u"b"_s, u""_s, u"c"_s));
  EXPECT_EQ(JoinLines({u"a"_s, u""_s}), u"a\r\n\r\n");
}

TEST(Text, ReadsIntegers) {
  for (const auto& [text, value] : {std::pair{u"  +12", 12},
                                    {u"-2147483648", INT32_MIN},
                                    {u"-$1f", -31},
                                    {u"0X10", 16},
                                    {u"$FFFFFFFF", -1}}) {
    EXPECT_EQ(TryStrToInt(text), value);
  }
  for (const QStringView bad :
       {u"", u"-", u"$", u"1 ", u"1a", u"2147483648", u"-2147483649", u"$100000000"}) {
    EXPECT_FALSE(TryStrToInt(bad)) << bad.toString();
  }
  EXPECT_EQ(TryStrToInt64(u"-9223372036854775808"), INT64_MIN);
  // This is 2^64 + 1, which would pass as 1 if the overflow wrapped unnoticed.
  EXPECT_FALSE(TryStrToInt64(u"18446744073709551617"));
  EXPECT_EQ(RaisedText([] { StrToInt(u"x"); }), u"'x' is not a valid integer value");
}

TEST(Text, ReadsAndWritesFloats) {
  for (const auto& [text, value] : {std::pair{u"0", 0.0},
                                    {u"-12,5", -12.5},
                                    {u"100", 100},
                                    {u"0,0001", 1e-4},
                                    {u"1E-5", 1e-5},
                                    {u"100000000000000", 1e14},
                                    {u"1,5E20", 1.5e20}}) {
    EXPECT_EQ(FloatToStr(value), text);
    EXPECT_EQ(TryStrToFloat(text), value);
  }
  // The sum is not exactly 0.3 as a double; the limit on digits hides the difference.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), u"0,3");
  EXPECT_EQ(TryStrToFloat(u" .5e+1 ", u'.'), 5);
  // "1.5" is refused because the point is a comma unless the caller names another.
  for (const QStringView bad : {u"", u",", u"1.5", u"1e", u"1 0", u"inf", u"1e999"})
    EXPECT_FALSE(TryStrToFloat(bad)) << bad.toString();
}

}  // namespace
}  // namespace tillon
