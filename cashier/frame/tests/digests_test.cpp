/*
 * Checks the hex digests against the openssl program, and the hex, version and time conversions
 * against literals. The digest cases give the same bytes to both sides, as hex text to the
 * component's functions and raw to a separate process, so they need an openssl that can be run.
 */
#include <gtest/gtest.h>

#include "cashier/frame/hex_digests.h"
#include "cashier/frame/versions.h"
#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// The digest that the openssl program gives of `bytes`, with `options` before the input.
QString OpensslDigest(QByteArrayView bytes, const QStringList& options = {}) {
  const ProcessResult result =
      RunProcess(u"openssl"_s, QStringList{u"dgst"_s, u"-sha256"_s} + options, bytes);
  const QString output = QString::fromLatin1(result.output).trimmed();
  // The program prints a label before the digest, so the text after the last blank is taken. With
  // no blank, lastIndexOf gives -1 and the whole output stays.
  return output.mid(output.lastIndexOf(u' ') + 1);
}

TEST(Digests, AgreeWithOpenssl) {
  EXPECT_EQ(Sha256OfHex(u"616263"), OpensslDigest("abc"));
  EXPECT_EQ(Sha256OfHex(u""), OpensslDigest(""));
  EXPECT_EQ(Sha256OfHex(u" \t00FFfe7A\r\n"), OpensslDigest(QByteArray::fromHex("00fffe7a")));
  // Lenient: the reading stops at the first pair that is no number, and the rest stays 0.
  EXPECT_EQ(Sha256OfHex(u"41zz42"), OpensslDigest(QByteArray("\x41\x00\x00", 3)));

  const QByteArray long_key(100, '\x5a');  // longer than a block, so it is hashed first
  for (const QByteArray& key : {QByteArray("key"), long_key}) {
    const QString expected =
        OpensslDigest("The quick brown fox",
                      {u"-mac"_s, u"HMAC"_s, u"-macopt"_s, u"hexkey:"_s + QString::fromLatin1(key.toHex())});
    // This hex spells "The quick brown fox", the input given to openssl above; change both
    // together.
    EXPECT_EQ(HmacSha256OfHex(QString::fromLatin1(key.toHex()), u"54686520717569636b2062726f776e20666f78"),
              expected);
  }
}

TEST(Digests, ConvertHexBothWays) {
  EXPECT_EQ(HexToBytes(u"0aFF"), Hex("0aff"));
  EXPECT_EQ(HexToBytes(u"0a1"), Hex("0a"));
  // The bad pair that Sha256OfHex tolerates raises here, while an odd last digit, as above, is
  // dropped.
  EXPECT_THROW(HexToBytes(u"zz"), ConvertError);
  EXPECT_EQ(BytesToHex(Hex("0a")), u"0A");
  EXPECT_EQ(DigestToHex(Hex("abcdef")), u"abcdef");
}

TEST(Versions, FollowTheDottedRule) {
  // 0 * 1000000 + 35 * 1000 + 1 = 35001: the leading 5 stays out of the number, as does the fifth
  // part in the next case.
  EXPECT_EQ(VersionToNumber(u"5.0.35.1"), 35001u);
  EXPECT_EQ(VersionToNumber(u"5.12.345.678.9"), 12345678u);
  EXPECT_EQ(VersionToNumber(u"5.0.x.1"), 0u);
  EXPECT_EQ(VersionToNumber(u"8.3"), 0u);
  EXPECT_EQ(NumberToVersion(35001), u"5.0.35.1");
  EXPECT_EQ(NumberToVersion(1002003), u"5.1.2.3");
  EXPECT_EQ(NumberToVersion(123456789), u"5.23.456.789");
  EXPECT_EQ(NumberToVersion(0), u"");
  EXPECT_EQ(UnixToDateTime(86400), DateTime::Make(1970, 1, 2));
  EXPECT_EQ(DateTimeToUnixTime(DateTime::Make(1970, 1, 2)), 86400);
}

TEST(Versions, MatchTheConfigurationByTheTextAfterItsFirstBlank) {
  const std::pair<QStringView, bool> cases[] = {
      {u"Тиллон 5.1.7.19", true},        {u"5.1.7.19", true},
      {u"Тиллон 5.1.7.20", false},       {u"5.1.7.19.9", false},
      {u"Тиллон Касса 5.1.7.19", false},
  };
  for (const auto& [version, matches] : cases) {
    EXPECT_EQ(ConfigVersionMatches(version, u"1.7.19.9"), matches) << version;
  }
  EXPECT_EQ(ServedConfigVersion(u"1.7.19.9"), u"5.1.7.19");
}

}  // namespace
}  // namespace tillon::tallix
