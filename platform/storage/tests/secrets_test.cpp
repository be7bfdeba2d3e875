/*
 * Seals data and settings, then checks that they open only unaltered, with the same salt and under
 * the same key file.
 */
#include "platform/storage/secrets.h"

#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(Secrets, ComeBackButNeverShow) {
  const QByteArray sealed = ProtectData("password", "salt");
  EXPECT_FALSE(sealed.contains("password"));
  // Sealing the same data twice gives different bytes, so equal secrets cannot be told by
  // comparing them.
  EXPECT_NE(ProtectData("password", "salt"), sealed);
  EXPECT_EQ(UnprotectData(sealed, "salt"), "password");
  EXPECT_EQ(UnprotectData(ProtectData("")), "");
  EXPECT_FALSE(QFile::permissions(TestPath("protection.key")) & (QFile::ReadGroup | QFile::ReadOther));
}

TEST(Secrets, RefuseAlteredDataAndAnotherKey) {
  const QByteArray sealed = ProtectData("password");
  // Flips one bit in each byte in turn and tries every shorter prefix, down to none at all.
  for (qsizetype i = 0; i < sealed.size(); ++i) {
    QByteArray altered = sealed;
    altered[i] ^= 1;
    EXPECT_THROW(UnprotectData(altered), Error);
    EXPECT_THROW(UnprotectData(sealed.first(i)), Error);
  }
  EXPECT_THROW(UnprotectData(sealed, "salt"), Error);
  // The key is replaced within the running process, so the next call must go by the file's new
  // content.
  ReplaceFile(TestPath("protection.key"), QByteArray(32, 'k'));
  EXPECT_THROW(UnprotectData(sealed), Error);
}

// A setting written before it was sealed, or by hand, still reads as it stands.
TEST(Secrets, SealedSettingsAndOnesWrittenInClear) {
  const QByteArray stored = SealSetting("00112233");
  EXPECT_FALSE(stored.contains("00112233"));
  EXPECT_EQ(UnsealSetting(stored), "00112233");
  for (const QByteArray& plain : {QByteArray("00112233"), QByteArray("key="), QByteArray()})
    EXPECT_EQ(UnsealSetting(plain), plain);
}

}  // namespace
}  // namespace tillon
