/*
 * Checks the AES helpers against the openssl command, then the password text and the key file that
 * are built on them. The fixture sets example keys in the environment before each test and removes
 * them afterwards, so a test may change or unset a key without touching the next one. The
 * comparisons need an openssl program that the shell can find.
 */
#include "driver/model/aes_routines.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "driver/model/installation_settings.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// What `openssl enc` makes of the data, in AES-128-CBC without padding.
QByteArray OpenSsl(const QByteArray& data, const QByteArray& key, const QByteArray& iv,
                   bool decrypt = false) {
  const QString input = TestPath(u"openssl.in"_s);
  ReplaceFile(input, data);
  // With -nopad openssl takes only whole blocks of 16 bytes, so the callers add the zero fill
  // themselves.
  const std::string command = "openssl enc -aes-128-cbc -nopad " + std::string(decrypt ? "-d" : "-e") +
                              " -K " + key.toHex().toStdString() + " -iv " + iv.toHex().toStdString() +
                              " -in " + input.toStdString();
  FILE* output = popen(command.c_str(), "r");
  // Nothing is compared with an expected empty result, so a command that cannot run fails the test
  // and does not pass unnoticed.
  if (output == nullptr) return {};
  QByteArray result;
  char buffer[4096];
  size_t size = 0;
  while ((size = fread(buffer, 1, sizeof buffer, output)) > 0)
    result.append(buffer, static_cast<qsizetype>(size));
  pclose(output);
  return result;
}

const QByteArray kZero(16, '\0');

// The installation's keys, as an example sets them for the stands.
class AesRoutines : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1);
    setenv("TILLON_FISKORA_AUTH_FILE_KEY", "c3d2e1f00f1e2d3c4b5a69788796a5b4", 1);
    setenv("TILLON_FISKORA_FW_SERVER_IV", "0102030405060708090a0b0c0d0e0f10", 1);
  }
  void TearDown() override {
    unsetenv("TILLON_FISKORA_PASSWORD_KEY");
    unsetenv("TILLON_FISKORA_AUTH_FILE_KEY");
    unsetenv("TILLON_FISKORA_FW_SERVER_IV");
  }
};

TEST_F(AesRoutines, AgreeWithOpenSsl) {
  const QByteArray key = "0123456789abcdef";
  // One byte more than a block: 15 zeros fill the second block, which gives the 32 bytes expected
  // below.
  const QByteArray data = "seventeen bytes!!";
  const QByteArray encrypted = AESEncrypt(data, key);
  ASSERT_EQ(encrypted.size(), 32);
  EXPECT_EQ(encrypted, OpenSsl(data + QByteArray(15, '\0'), key, kZero));
  const QByteArray decrypted = AESDecrypt(encrypted, key);
  EXPECT_EQ(decrypted, data + QByteArray(15, '\0')) << "the zero fill stays";

  EXPECT_EQ(AESEncrypt(data, "0123456789abcdefXXXX"), encrypted) << "only the first 16 bytes of a key count";
  EXPECT_EQ(AESEncrypt(data, "short"),
            OpenSsl(data + QByteArray(15, '\0'), "short" + QByteArray(11, '\0'), kZero));
  EXPECT_EQ(AESEncrypt_Korvel(data, key), OpenSsl(data + QByteArray(15, '\0'), key, FirmwareServerVector()));
  EXPECT_EQ(AESDecrypt_Korvel(AESEncrypt_Korvel(data, key), key).left(data.size()), data);
  // Empty data gains no block here, while PKCS7Padding turns it into 16 bytes.
  EXPECT_EQ(AESEncrypt({}, key), QByteArray());
  // 20 bytes are no whole number of 16-byte blocks.
  EXPECT_EQ(RaisedText([&] { AESDecrypt(QByteArray(20, 'x'), key); }), u"Invalid buffer size for decryption");
}

TEST_F(AesRoutines, Padding) {
  // 28 bytes lack 4 to reach 32, so four bytes of the value 4 are added. Data that already fills
  // its blocks gets 16 more, so the last byte tells in every case how many to take off.
  EXPECT_EQ(PKCS7Padding(QByteArray(28, 'a')), QByteArray(28, 'a') + QByteArray(4, 4));
  EXPECT_EQ(PKCS7Padding(QByteArray(16, 'a')), QByteArray(16, 'a') + QByteArray(16, 16));
  EXPECT_EQ(PKCS7Padding({}), QByteArray(16, 16));
}

TEST_F(AesRoutines, PasswordsAreKeptEncryptedAsHex) {
  const QString hex = EncryptPass(u"пароль ОФД"_s);
  // 32 digits are one block, so the ten characters must fit in 16 bytes. In UTF-8 they would take
  // 19 and give 64 digits.
  EXPECT_EQ(hex.size(), 32);
  EXPECT_EQ(hex, hex.toUpper());
  EXPECT_EQ(DecryptPass(hex), u"пароль ОФД");
  QString spaced;
  for (int i = 0; i < hex.size(); i += 2) spaced += hex.mid(i, 2) + u' ';
  EXPECT_EQ(DecryptPass(spaced), u"пароль ОФД");
  EXPECT_EQ(DecryptPass(u""), u"");
  EXPECT_NE(RaisedText([] { DecryptPass(u"XYZ1"); }), u"(nothing raised)");

  // The key changes between two calls in one process, so this passes only if the key is not kept
  // from the first call.
  setenv("TILLON_FISKORA_PASSWORD_KEY", "009e604a6e419cd6a010ed980eea3d8a", 1);
  EXPECT_NE(EncryptPass(u"пароль ОФД"_s), hex) << "the key is the installation's";
  setenv("TILLON_FISKORA_PASSWORD_KEY", "not hex", 1);
  EXPECT_EQ(RaisedText([] { EncryptPass(u"x"); }),
            u"TILLON_FISKORA_PASSWORD_KEY должен состоять из 32 шестнадцатеричных цифр");
  unsetenv("TILLON_FISKORA_PASSWORD_KEY");
  EXPECT_EQ(RaisedText([] { EncryptPass(u"x"); }),
            u"TILLON_FISKORA_PASSWORD_KEY не задан: здесь нужен ключ этой установки")
      << "no key is built in";
}

TEST_F(AesRoutines, TheAuthorisationKeyFile) {
  // Has to run before the first SaveAuthKey, while there is no key file.
  EXPECT_EQ(ReadAuthKey(), QByteArray());
  EXPECT_FALSE(FileExists(GetAuthKeyFileName())) << "reading creates nothing";
  EXPECT_TRUE(GetAuthKeyFileName().endsWith(u"Fiskora/Bin/ak.dat"));

  const QByteArray key = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
  SaveAuthKey(key);
  const QByteArray file = ReadFile(GetAuthKeyFileName());
  EXPECT_EQ(file, OpenSsl(key, AuthKeyFileKey(), kZero)) << "the key encrypted under the file key";
  // Decrypting with openssl gives the 16 bytes exactly, so the file holds nothing besides the key.
  EXPECT_EQ(OpenSsl(file, AuthKeyFileKey(), kZero, true), key);
  EXPECT_EQ(ReadAuthKey(), key);
  EXPECT_EQ(QFile::permissions(GetAuthKeyFileName()) & (QFile::ReadGroup | QFile::ReadOther), 0)
      << "readable by its owner only";

  SaveAuthKey("short");
  // The length of a short key is not kept: its 5 bytes come back with 11 zeros.
  EXPECT_EQ(ReadAuthKey(), "short" + QByteArray(11, '\0'));
}

}  // namespace
}  // namespace tillon::driver
