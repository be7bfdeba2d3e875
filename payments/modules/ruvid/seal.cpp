#include "payments/modules/ruvid/seal.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include "platform/core/crypto.h"

namespace tillon::ruvid {
namespace {

using namespace Qt::StringLiterals;

// The library's own context: single DES lives in OpenSSL's legacy provider, which the host's
// default context must not be made to load.
OSSL_LIB_CTX* Context() {
  static OSSL_LIB_CTX* const context = [] {
    OSSL_LIB_CTX* made = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_load(made, "default");
    OSSL_PROVIDER_load(made, "legacy");
    return made;
  }();
  return context;
}

[[noreturn]] void Fail(Step step) {
  const unsigned long code = ERR_get_error();
  char text[256] = "";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  throw SealError(step, QString::fromLatin1(text));
}

void Check(bool ok, Step step) {
  if (!ok) Fail(step);
}

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

// The text between the first "<name>" and the first "</name>" after it.
QByteArray Element(QByteArrayView text, QByteArrayView name) {
  const QByteArray open = "<" + name.toByteArray() + ">", close = "</" + name.toByteArray() + ">";
  const qsizetype start = text.indexOf(open);
  if (start < 0) return {};
  const qsizetype end = text.indexOf(close, start + open.size());
  if (end < 0) return {};
  return text.sliced(start + open.size(), end - start - open.size()).toByteArray();
}

QByteArray Decoded(QByteArrayView text) {
  if (text.size() % 4 != 0) throw SealError(Step::kKeyImport, u"Неверный ключ");
  const QByteArray::FromBase64Result result =
      QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
  if (!result) throw SealError(Step::kKeyImport, u"Неверный ключ");
  return *result;
}

Number BigEndian(QByteArrayView bytes) {
  return Number(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()), nullptr));
}

const EVP_CIPHER* Des() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(Context(), "DES-CBC", nullptr);
  if (!cipher) Fail(Step::kInitVector);
  return cipher;
}

// Fixed by the protocol: the server decrypts with the same vector, for requests and answers alike.
constexpr unsigned char kInitVector[8] = {0x52, 0x76, 0x31, 0x6d, 0x6f, 0x62, 0x69, 0x6c};

QByteArray Des(QByteArrayView key, QByteArrayView data, bool encrypt) {
  const Step step = encrypt ? Step::kEncrypt : Step::kDecrypt;
  if (key.size() != 8) throw SealError(Step::kSessionKeyImport, u"Неверный ключ");
  CipherContext context(EVP_CIPHER_CTX_new());
  Check(
      context && EVP_CipherInit_ex2(context.get(), Des(), reinterpret_cast<const unsigned char*>(key.data()),
                                    kInitVector, encrypt ? 1 : 0, nullptr) == 1,
      step);
  QByteArray out(data.size() + 16, Qt::Uninitialized);
  int written = 0, last = 0;
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  Check(EVP_CipherUpdate(context.get(), target, &written, reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size())) == 1,
        step);
  Check(EVP_CipherFinal_ex(context.get(), target + written, &last) == 1, step);
  out.truncate(written + last);
  return out;
}

}  // namespace

SealError::SealError(Step step, QStringView message) : Error(message), step_(step) {}
SealError::~SealError() = default;

struct RsaKey::Key {
  ~Key() { EVP_PKEY_free(pkey); }
  EVP_PKEY* pkey = nullptr;
};

RsaKey::RsaKey() = default;
RsaKey::~RsaKey() = default;
RsaKey::RsaKey(RsaKey&&) noexcept = default;
RsaKey& RsaKey::operator=(RsaKey&&) noexcept = default;

RsaKey RsaKey::FromKeyValue(QByteArrayView text) {
  const QByteArray modulus = Decoded(Element(text, "Modulus"));
  QByteArray exponent = Decoded(Element(text, "Exponent")).left(4);
  if (modulus.isEmpty() || exponent.isEmpty()) throw SealError(Step::kKeyImport, u"Неверный ключ");
  const QByteArray p = Element(text, "P");
  const bool pair = !p.isEmpty();

  std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>> build(OSSL_PARAM_BLD_new());
  std::vector<Number> numbers;
  const auto push = [&](const char* name, QByteArrayView value) {
    numbers.push_back(BigEndian(value));
    Check(numbers.back() && OSSL_PARAM_BLD_push_BN(build.get(), name, numbers.back().get()) == 1,
          Step::kKeyImport);
  };
  push(OSSL_PKEY_PARAM_RSA_N, modulus);
  push(OSSL_PKEY_PARAM_RSA_E, exponent);
  if (pair) {
    push(OSSL_PKEY_PARAM_RSA_D, Decoded(Element(text, "D")));
    push(OSSL_PKEY_PARAM_RSA_FACTOR1, Decoded(p));
    push(OSSL_PKEY_PARAM_RSA_FACTOR2, Decoded(Element(text, "Q")));
    push(OSSL_PKEY_PARAM_RSA_EXPONENT1, Decoded(Element(text, "DP")));
    push(OSSL_PKEY_PARAM_RSA_EXPONENT2, Decoded(Element(text, "DQ")));
    push(OSSL_PKEY_PARAM_RSA_COEFFICIENT1, Decoded(Element(text, "InverseQ")));
  }
  std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>> params(
      OSSL_PARAM_BLD_to_param(build.get()));
  PkeyContext context(EVP_PKEY_CTX_new_from_name(Context(), "RSA", nullptr));
  RsaKey key;
  key.key_ = std::make_unique<Key>();
  key.pair_ = pair;
  Check(params && context && EVP_PKEY_fromdata_init(context.get()) == 1 &&
            EVP_PKEY_fromdata(context.get(), &key.key_->pkey, pair ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                              params.get()) == 1,
        Step::kKeyImport);
  return key;
}

int RsaKey::Bytes() const {
  if (!key_) throw SealError(Step::kKeySize, u"Неверный ключ");
  return EVP_PKEY_get_size(key_->pkey);
}

QByteArray RsaKey::Sign(QByteArrayView data) const {
  if (!key_ || !pair_) throw SealError(Step::kSign, u"Неверный ключ");
  DigestContext context(EVP_MD_CTX_new());
  Check(context && EVP_DigestSignInit_ex(context.get(), nullptr, "SHA1", Context(), nullptr, key_->pkey,
                                         nullptr) == 1,
        Step::kSign);
  size_t size = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  Check(EVP_DigestSign(context.get(), nullptr, &size, bytes, static_cast<size_t>(data.size())) == 1,
        Step::kSign);
  QByteArray signature(static_cast<qsizetype>(size), Qt::Uninitialized);
  Check(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes,
                       static_cast<size_t>(data.size())) == 1,
        Step::kSign);
  signature.truncate(static_cast<qsizetype>(size));
  return signature;
}

bool RsaKey::Verify(QByteArrayView data, QByteArrayView signature) const {
  if (!key_) throw SealError(Step::kVerify, u"Неверный ключ");
  DigestContext context(EVP_MD_CTX_new());
  Check(context && EVP_DigestVerifyInit_ex(context.get(), nullptr, "SHA1", Context(), nullptr, key_->pkey,
                                           nullptr) == 1,
        Step::kVerify);
  const int verdict =
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       static_cast<size_t>(signature.size()),
                       reinterpret_cast<const unsigned char*>(data.data()), static_cast<size_t>(data.size()));
  ERR_clear_error();
  return verdict == 1;
}

namespace {

// One way of RSA with PKCS #1 padding under `pkey`: encryption or decryption, as `init` and `run`
// say; a failure is `step`'s.
QByteArray Rsa(EVP_PKEY* pkey, QByteArrayView data, int (*init)(EVP_PKEY_CTX*),
               int (*run)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t), Step step) {
  PkeyContext context(EVP_PKEY_CTX_new_from_pkey(Context(), pkey, nullptr));
  Check(context && init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1,
        step);
  size_t size = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  Check(run(context.get(), nullptr, &size, bytes, static_cast<size_t>(data.size())) == 1, step);
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  Check(run(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size, bytes,
            static_cast<size_t>(data.size())) == 1,
        step);
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

}  // namespace

QByteArray RsaKey::Encrypt(QByteArrayView data) const {
  if (!key_) throw SealError(Step::kSessionKeyExport, u"Неверный ключ");
  return Rsa(key_->pkey, data, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, Step::kSessionKeyExport);
}

QByteArray RsaKey::Decrypt(QByteArrayView data) const {
  if (!key_ || !pair_) throw SealError(Step::kSessionKeyImport, u"Неверный ключ");
  return Rsa(key_->pkey, data, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, Step::kSessionKeyImport);
}

QByteArray NewSessionKey() {
  QByteArray key = RandomBytes(8);
  for (char& byte : key) {
    auto value = static_cast<unsigned char>(byte) & 0xfe;
    value |= (std::popcount(static_cast<unsigned>(value)) % 2 == 0) ? 1 : 0;
    byte = static_cast<char>(value);
  }
  return key;
}

QByteArray DesEncrypt(QByteArrayView key, QByteArrayView data) { return Des(key, data, true); }
QByteArray DesDecrypt(QByteArrayView key, QByteArrayView data) { return Des(key, data, false); }

}  // namespace tillon::ruvid
