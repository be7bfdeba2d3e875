/*
 * Seals bytes under a key file in the state folder. ProtectData draws a fresh nonce, encrypts and
 * appends the tag; UnprotectData cuts the three pieces apart and gives the data back only when the
 * tag agrees. Both drive a Cipher in a fixed order: entropy, then data, then tag.
 */
#include "platform/storage/secrets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

// Sealed data is the nonce, the cipher text and the tag, in that order.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

void Require(bool succeeded) {
  if (!succeeded) throw Error(u"Ошибка шифрования: сбой библиотеки шифрования");
}

const unsigned char* In(QByteArrayView bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }
unsigned char* Out(QByteArray& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

QByteArray RandomBytes(int size) {
  QByteArray bytes(size, 0);
  Require(RAND_bytes(Out(bytes), size) == 1);
  return bytes;
}

QString KeyPath() { return JoinPath(StateFolder(), u"protection.key"); }

QByteArray ReadKey() {
  const QByteArray key = ReadFile(KeyPath());
  // The cipher reads 32 bytes from the bare pointer it is given, so a key of another length must
  // stop here.
  if (key.size() != kKeySize) throw Error(u"Файл повреждён: %1"_s.arg(KeyPath()));
  return key;
}

// When two processes race to make the key, both end up with the winner's.
QByteArray ReadOrCreateKey() {
  if (!FileExists(KeyPath())) {
    MakeFolders(StateFolder());
    const QByteArray key = RandomBytes(kKeySize);
    if (CreateNewFile(KeyPath(), key, FileAccess::kOwnerOnly)) return key;
  }
  return ReadKey();
}

class Cipher {
 public:
  // The values are passed on as the last argument of EVP_CipherInit_ex, where 0 decrypts and 1
  // encrypts.
  enum Direction { kDecrypt = 0, kEncrypt = 1 };

  Cipher(Direction direction, QByteArrayView key, QByteArrayView nonce, QByteArrayView entropy) {
    Require(context_ && EVP_CipherInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, In(key), In(nonce),
                                          direction) == 1);
    // The entropy has to go in before any data. It adds nothing to the output but changes the tag.
    Feed(entropy, nullptr);
  }

  QByteArray Transform(QByteArrayView input) {
    // GCM works as a stream, so the output is as long as the input and Finish has no bytes to add.
    QByteArray output(input.size(), 0);
    Feed(input, Out(output));
    return output;
  }

  QByteArray MakeTag() {
    QByteArray tag(kTagSize, 0);
    // The tag can be read only once the encryption is finished.
    Require(Finish() && EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1);
    return tag;
  }

  bool MatchesTag(QByteArray tag) {
    // The expected tag is set first here, because finishing a decryption is what compares it.
    return EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 && Finish();
  }

 private:
  // With no `output` the input is only authenticated.
  void Feed(QByteArrayView input, unsigned char* output) {
    if (input.isEmpty()) return;
    int size = 0;
    Require(EVP_CipherUpdate(context_.get(), output, &size, In(input), static_cast<int>(input.size())) == 1);
  }

  bool Finish() {
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    int size = 0;
    return EVP_CipherFinal_ex(context_.get(), rest, &size) == 1;
  }

  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context_{EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free};
};

}  // namespace

QByteArray ProtectData(QByteArrayView data, QByteArrayView entropy) {
  const QByteArray nonce = RandomBytes(kNonceSize);
  Cipher cipher(Cipher::kEncrypt, ReadOrCreateKey(), nonce, entropy);
  const QByteArray body = cipher.Transform(data);
  return nonce + body + cipher.MakeTag();
}

QByteArray UnprotectData(QByteArrayView sealed, QByteArrayView entropy) {
  // Five bytes of data make 12 + 5 + 16 = 33 sealed ones; exactly 28 stand for empty data.
  if (sealed.size() >= kNonceSize + kTagSize) {
    // ReadKey, not ReadOrCreateKey: a newly made key could not open anything sealed before.
    Cipher cipher(Cipher::kDecrypt, ReadKey(), sealed.first(kNonceSize), entropy);
    const QByteArray data = cipher.Transform(sealed.sliced(kNonceSize).chopped(kTagSize));
    // The bytes are already decrypted here, but must not leave before the tag has confirmed them.
    if (cipher.MatchesTag(sealed.last(kTagSize).toByteArray())) return data;
  }
  throw Error(u"Защищённые данные повреждены или принадлежат другой установке");
}

QByteArray SealSetting(QByteArrayView secret) { return ProtectData(secret).toBase64(); }

QByteArray UnsealSetting(QByteArrayView stored) {
  const auto decoded =
      QByteArray::fromBase64Encoding(stored.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
  // A clear value may also be valid Base64: "abcd" decodes to three bytes, too few for
  // UnprotectData, and the catch below returns "abcd".
  if (!decoded || decoded.decoded.isEmpty()) return stored.toByteArray();
  try {
    return UnprotectData(decoded.decoded);
  } catch (const Error&) {
    return stored.toByteArray();
  }
}

}  // namespace tillon
