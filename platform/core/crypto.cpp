/*
 * Puts OpenSSL's digest, HMAC, random, AES and signature calls behind functions that take and
 * return Qt byte arrays. The four public AES functions share one routine, which picks the cipher
 * from the key size and the presence of a vector. OpenSSL contexts and keys belong to local
 * unique_ptrs, so an exception frees them too. The state that outlasts a call is OpenSSL's error
 * queue, kept per thread: the failure paths empty it, so that an old entry is not taken for the
 * reason of a later failure.
 */
#include "platform/core/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon {
namespace {

// The values go straight to EVP_CipherInit_ex as its last argument, so they must stay 0 and 1.
enum class Direction { kDecrypt = 0, kEncrypt = 1 };  // as EVP numbers them

// Turns a failed OpenSSL call into an Error that carries the newest reason in the queue. It has to
// follow the call at once, before another one adds entries.
void Check(bool succeeded) {
  if (succeeded) return;
  // The text is a static string of the library, so it is still valid after the queue is cleared.
  // It is null for an unknown code, which fromLatin1 turns into an empty string.
  const char* reason = ERR_reason_error_string(ERR_peek_last_error());
  ERR_clear_error();
  throw Error(Format(u"Ошибка шифрования: %s", QString::fromLatin1(reason)));
}

// Never null: to EVP a null key is an absent one, not an empty one.
const unsigned char* In(QByteArrayView bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.isNull() ? "" : bytes.data());
}

// The library writes straight into the array, so the caller must give it its full size first. The
// non-const data() also detaches it from any shared copy.
unsigned char* Out(QByteArray& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

const EVP_MD* Algorithm(DigestKind kind) {
  return kind == DigestKind::kMd5 ? EVP_md5() : kind == DigestKind::kSha1 ? EVP_sha1() : EVP_sha256();
}

// EVP takes the key as a bare pointer and reads as many bytes as the cipher needs, so the cipher
// is chosen by the real key size and any other size raises Error before the key is read.
const EVP_CIPHER* AesCipher(qsizetype key_size, bool chained) {
  switch (key_size) {
    case 16: return chained ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return chained ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return chained ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: throw Error(Format(u"Invalid AES key size: %d", key_size));
  }
}

// CBC with an `iv`, ECB without.
QByteArray Aes(Direction direction, QByteArrayView key, std::optional<QByteArrayView> iv,
               QByteArrayView data) {
  // The vector is also passed without a length, so its size has to be checked here.
  if (iv && iv->size() != kAesBlockSize) throw Error(Format(u"Invalid AES vector size: %d", iv->size()));
  // EVP_CipherUpdate takes its length as an int, hence the upper limit.
  if (data.size() % kAesBlockSize != 0 || data.size() > INT_MAX) {
    throw Error(Format(u"Invalid AES data size: %d", data.size()));
  }
  const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(),
                                                                           EVP_CIPHER_CTX_free);
  Check(context != nullptr);
  Check(EVP_CipherInit_ex(context.get(), AesCipher(key.size(), iv.has_value()), nullptr, In(key),
                          iv ? In(*iv) : nullptr, static_cast<int>(direction)) == 1);
  // Padding is on by default. Left on, encryption would hold back a padding block and decryption
  // the last data block until a final call. With it off, the single update below puts out
  // everything, 32 bytes for 32, and no final call is needed.
  Check(EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1);
  QByteArray result(data.size(), '\0');
  int written = 0;
  Check(EVP_CipherUpdate(context.get(), Out(result), &written, In(data), static_cast<int>(data.size())) == 1);
  // A shorter count would leave zero bytes at the end of the result, so it counts as a failure.
  Check(written == data.size());
  return result;
}

}  // namespace

QByteArray Digest(DigestKind kind, QByteArrayView data) {
  // The buffer takes its size from the algorithm, for instance 32 bytes for SHA-256, because
  // EVP_Digest is not told how much room there is.
  QByteArray digest(EVP_MD_get_size(Algorithm(kind)), '\0');
  Check(EVP_Digest(In(data), data.size(), Out(digest), nullptr, Algorithm(kind), nullptr) == 1);
  return digest;
}

QByteArray HmacSha256(QByteArrayView key, QByteArrayView data) {
  QByteArray mac(EVP_MD_get_size(EVP_sha256()), '\0');
  // EVP_Q_mac returns a pointer to the code it wrote, or null on failure, so the test differs from
  // the == 1 of the other calls.
  Check(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, In(key), key.size(), In(data), data.size(),
                  Out(mac), mac.size(), nullptr) != nullptr);
  return mac;
}

QByteArray RandomBytes(int count) {
  QByteArray bytes(count, '\0');
  Check(RAND_bytes(Out(bytes), count) == 1);
  return bytes;
}

QByteArray AesEncryptEcb(QByteArrayView key, QByteArrayView data) {
  return Aes(Direction::kEncrypt, key, std::nullopt, data);
}
QByteArray AesDecryptEcb(QByteArrayView key, QByteArrayView data) {
  return Aes(Direction::kDecrypt, key, std::nullopt, data);
}
QByteArray AesEncryptCbc(QByteArrayView key, QByteArrayView iv, QByteArrayView data) {
  return Aes(Direction::kEncrypt, key, iv, data);
}
QByteArray AesDecryptCbc(QByteArrayView key, QByteArrayView iv, QByteArrayView data) {
  return Aes(Direction::kDecrypt, key, iv, data);
}

QByteArray SignSha256(QByteArrayView pem, QByteArrayView data) {
  if (pem.size() > INT_MAX) throw Error(u"Ошибка чтения закрытого ключа");
  // The BIO reads the caller's bytes in place without copying them, and takes their length as an
  // int.
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(In(pem), static_cast<int>(pem.size())),
                                                      &BIO_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  // Drops whatever the PEM reader queued, since the error below has its own text.
  ERR_clear_error();
  if (!key) throw Error(u"Ошибка чтения закрытого ключа");
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) throw Error(u"OpenSSL CTX create error");
  // Reports a step by its name and result number rather than by the queue's reason, as Check does.
  const auto fail = [](QStringView step, int result) {
    ERR_clear_error();
    throw Error(step + QString::number(result));
  };
  if (const int result = EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
      result != 1) {
    fail(u"EVP_DigestSignInit failed: ", result);
  }
  if (const int result = EVP_DigestSignUpdate(context.get(), In(data), static_cast<size_t>(data.size()));
      result != 1) {
    fail(u"EVP_DigestSignUpdate failed: ", result);
  }
  size_t size = 0;
  // With no buffer, this call only tells the largest size that the signature may have.
  if (const int result = EVP_DigestSignFinal(context.get(), nullptr, &size); result != 1) {
    fail(u"EVP_DigestFinal failed: ", result);
  }
  QByteArray signature(static_cast<qsizetype>(size), '\0');
  if (const int result = EVP_DigestSignFinal(context.get(), Out(signature), &size); result != 1) {
    fail(u"EVP_DigestFinal failed: ", result);
  }
  // The second call sets the true size, which can be below the largest: an ECDSA signature on
  // P-256 has room for 72 bytes but often takes 70 or 71.
  signature.truncate(static_cast<qsizetype>(size));
  return signature;
}

bool VerifySha256(QByteArrayView public_key, QByteArrayView data, QByteArrayView signature) {
  if (public_key.size() > std::numeric_limits<int>::max()) throw Error(u"Ошибка чтения открытого ключа");
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(public_key.data(), static_cast<int>(public_key.size())), &BIO_free);
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  ERR_clear_error();
  if (!key) throw Error(u"Ошибка чтения открытого ключа");
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) throw Error(u"OpenSSL CTX create error");
  // Any result but 1 gives false, whether the signature does not match, is malformed or the set-up
  // fails. Errors are raised only for an unreadable key or a context that cannot be made.
  const bool valid = EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                     EVP_DigestVerify(context.get(), In(signature), static_cast<size_t>(signature.size()),
                                      In(data), static_cast<size_t>(data.size())) == 1;
  // A failed verification may leave entries in the queue although nothing is raised.
  ERR_clear_error();
  return valid;
}

}  // namespace tillon
