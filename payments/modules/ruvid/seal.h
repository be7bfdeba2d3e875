// The cryptography of a request and its answer: RSA keys read from their element form, signatures
// of SHA-1 digests and session-key encryption with PKCS #1 v1.5, and DES in CBC mode with PKCS #5
// padding. Every failure raises SealError with the number of the step that failed.
#pragma once

#include <QByteArray>
#include <memory>

#include "platform/core/error.h"

namespace tillon::ruvid {

// Step numbers, as the server's operators know them.
enum class Step {
  kEncrypt = 1,
  kDecrypt = 2,
  kDigest = 3,
  kSign = 4,
  kVerify = 7,
  kInitVector = 9,
  kSessionKeyExport = 14,
  kSessionKeyImport = 15,
  kKeyImport = 22,
  kKeyGeneration = 23,
  kKeySize = 24,
};

class SealError : public Error {
 public:
  SealError(Step step, QStringView message);
  ~SealError() override;
  Step FailedStep() const { return step_; }

 private:
  Step step_;
};

// An RSA public key or key pair.
class RsaKey {
 public:
  // From the text of a settings element that holds Modulus, Exponent and, for a pair, P, Q, DP, DQ,
  // InverseQ and D, each Base64 of a big-endian number. An empty or missing P makes a public key.
  static RsaKey FromKeyValue(QByteArrayView text);
  RsaKey();
  ~RsaKey();
  RsaKey(RsaKey&&) noexcept;
  RsaKey& operator=(RsaKey&&) noexcept;

  bool IsSet() const { return key_ != nullptr; }
  bool IsPair() const { return pair_; }
  int Bytes() const;  // of the modulus

  // Big-endian results, as the wire carries them.
  QByteArray Sign(QByteArrayView data) const;
  bool Verify(QByteArrayView data, QByteArrayView signature) const;
  QByteArray Encrypt(QByteArrayView data) const;
  QByteArray Decrypt(QByteArrayView data) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
  bool pair_ = false;
};

// A fresh DES key with odd parity.
QByteArray NewSessionKey();
QByteArray DesEncrypt(QByteArrayView key, QByteArrayView data);
QByteArray DesDecrypt(QByteArrayView key, QByteArrayView data);

}  // namespace tillon::ruvid
