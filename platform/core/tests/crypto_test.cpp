/*
 * Holds digests, AES, random bytes and signatures against known answers and against the openssl
 * program. Fixed vectors serve the digests and the cipher. Signature keys are made anew in each
 * run, so there the check goes through files in both directions: signed here and verified by the
 * tool, then signed by the tool and verified here. Those two tests need openssl to be found by
 * name, and they stop at the first preparing step that fails.
 */
#include "platform/core/crypto.h"

#include "platform/io/process.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

#include <QFile>

namespace tillon {
namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. A missing key
// therefore surfaces later, as the error SignSha256 raises for a key it cannot read.
QByteArray BytesOf(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Crypto, DigestsMatchThePublishedAnswers) {
  EXPECT_EQ(Digest(DigestKind::kMd5, {}), Hex("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(Digest(DigestKind::kSha1, "abc"), Hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_EQ(Digest(DigestKind::kSha256, "abc"),
            Hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(HmacSha256("Jefe", "what do ya want for nothing?"),
            Hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
  // An empty key with an empty message is input like any other and gives a digest, not an error.
  EXPECT_EQ(HmacSha256({}, {}), Hex("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));
}

TEST(Crypto, AesEcbMatchesFips197) {
  // One run of 32 bytes serves as all three keys: its first 16, 24 and 32 bytes select AES-128,
  // AES-192 and AES-256.
  const QByteArray keys = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
  for (const auto& [size, cipher] : {std::pair{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                     {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                     {32, "8ea2b7ca516745bfeafc49904b496089"}}) {
    // The expected result is as long as the 16 bytes that went in, so no padding block is added.
    EXPECT_EQ(AesEncryptEcb(keys.first(size), plain), Hex(cipher));
    EXPECT_EQ(AesDecryptEcb(keys.first(size), Hex(cipher)), plain);
  }
}

TEST(Crypto, AesCbcChainsBlocksAndRefusesWrongSizes) {
  const QByteArray key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  const QByteArray iv = Hex("000102030405060708090a0b0c0d0e0f");
  const QByteArray plain = Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
  // Two blocks are the least that shows the chaining: the second is mixed with the ciphertext of
  // the first, so using the initial vector again would spoil only the second half.
  const QByteArray cipher = Hex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2");
  EXPECT_EQ(AesEncryptCbc(key, iv, plain), cipher);
  EXPECT_EQ(AesDecryptCbc(key, iv, cipher), plain);
  // Each of these calls spoils one size: a key of 15 bytes, an absent initial vector, and a text
  // of 17 bytes, which is no whole number of blocks. Bringing the text to whole blocks is thus the
  // caller's task.
  EXPECT_THROW(AesEncryptCbc(key.first(15), iv, plain), Error);
  EXPECT_THROW(AesEncryptCbc(key, {}, plain), Error);
  EXPECT_THROW(AesEncryptCbc(key, iv, plain.first(17)), Error);
}

TEST(Crypto, RandomBytesDiffer) {
  EXPECT_EQ(RandomBytes(32).size(), 32);
  // Two equal draws of 256 bits are out of practical reach by chance, so a failure means that the
  // generator repeats itself.
  EXPECT_NE(RandomBytes(32), RandomBytes(32));
}

TEST(Crypto, SignSha256IsAcceptedByTheOpensslTool) {
  const QString key = TestPath(u"sign.pem"_s), public_key = TestPath(u"sign.pub"_s);
  const QString data_file = TestPath(u"data"_s), signature_file = TestPath(u"signature"_s);
  ASSERT_EQ(RunProcess(u"openssl"_s, {u"genrsa"_s, u"-out"_s, key, u"2048"_s}).exit_code, 0);
  ASSERT_EQ(
      RunProcess(u"openssl"_s, {u"rsa"_s, u"-in"_s, key, u"-pubout"_s, u"-out"_s, public_key}).exit_code, 0);
  // The two escaped bytes are one Cyrillic letter in UTF-8, so the signature has to cover bytes
  // outside ASCII exactly as they stand in the file.
  const QByteArray data = "{\"text\": \"\xD0\xAF\"}";
  for (const auto& [name, bytes] :
       {std::pair{data_file, data}, std::pair{signature_file, SignSha256(BytesOf(key), data)}}) {
    // The file object ends with each pass, which closes it and writes its buffer out before the
    // tool reads the file.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const auto verify = [&] {
    return RunProcess(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, u"-verify"_s, public_key, u"-signature"_s,
                                     signature_file, data_file})
        .exit_code;
  };
  EXPECT_EQ(verify(), 0);
  QFile file(data_file);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(" ");
  // Without the close the added blank could still sit in the buffer, and the tool would verify the
  // old data.
  file.close();
  // The refusal shows that the first success depended on the data.
  EXPECT_NE(verify(), 0);
  EXPECT_THAT([&] { SignSha256({}, data); },
              testing::ThrowsMessage<Error>(testing::StrEq("Ошибка чтения закрытого ключа")));
  // A well-formed PEM text is not enough: a public key is refused with the same message as no key
  // at all.
  EXPECT_THAT([&] { SignSha256(BytesOf(public_key), data); },
              testing::ThrowsMessage<Error>(testing::StrEq("Ошибка чтения закрытого ключа")));
}

TEST(Crypto, VerifySha256TakesWhatTheOpensslToolSigns) {
  const QString key = TestPath(u"sign.pem"_s), public_key = TestPath(u"sign.pub"_s);
  const QString data_file = TestPath(u"data"_s), signature_file = TestPath(u"signature"_s);
  // An elliptic-curve key, where the previous test had RSA: the same functions must take the kind
  // of key from the PEM text.
  ASSERT_EQ(RunProcess(u"openssl"_s,
                       {u"ecparam"_s, u"-name"_s, u"prime256v1"_s, u"-genkey"_s, u"-noout"_s, u"-out"_s, key})
                .exit_code,
            0);
  ASSERT_EQ(RunProcess(u"openssl"_s, {u"ec"_s, u"-in"_s, key, u"-pubout"_s, u"-out"_s, public_key}).exit_code,
            0);
  const QByteArray data = "the list of a package's files\n";
  QFile file(data_file);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
  file.close();
  ASSERT_EQ(RunProcess(u"openssl"_s,
                       {u"dgst"_s, u"-sha256"_s, u"-sign"_s, key, u"-out"_s, signature_file, data_file})
                .exit_code,
            0);
  QFile signed_file(signature_file);
  ASSERT_TRUE(signed_file.open(QIODevice::ReadOnly));
  const QByteArray signature = signed_file.readAll();
  QFile public_file(public_key);
  ASSERT_TRUE(public_file.open(QIODevice::ReadOnly));
  const QByteArray pem = public_file.readAll();
  EXPECT_TRUE(VerifySha256(pem, data, signature));
  EXPECT_FALSE(VerifySha256(pem, data + " ", signature));
  // A signature that is cut short or empty answers false, as changed data does. Raising is kept
  // for a key that cannot be read.
  EXPECT_FALSE(VerifySha256(pem, data, signature.left(signature.size() - 1)));
  EXPECT_FALSE(VerifySha256(pem, data, {}));
  // ECDSA signatures usually differ from one signing to the next, so the result is verified and
  // not compared with the tool's bytes.
  EXPECT_TRUE(VerifySha256(pem, data, SignSha256(BytesOf(key), data)));
  // The path of a key, or any bytes that hold none, is no key.
  for (const QByteArray& none : {QByteArray(), public_key.toUtf8(), pem.left(pem.size() / 2)}) {
    EXPECT_THAT([&] { VerifySha256(none, data, signature); },
                testing::ThrowsMessage<Error>(testing::StrEq("Ошибка чтения открытого ключа")));
  }
}

}  // namespace
}  // namespace tillon
