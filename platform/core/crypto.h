// Digests, random bytes and AES. Every failure raises Error.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon {

enum class DigestKind { kMd5, kSha1, kSha256 };

QByteArray Digest(DigestKind kind, QByteArrayView data);
QByteArray HmacSha256(QByteArrayView key, QByteArrayView data);

// Signs `data` with SHA-256 by the default scheme of the unprotected private key `pem` (the bytes of
// a PEM file, which the caller reads; RSASSA-PKCS1-v1_5 for an RSA key). Raises "Ошибка чтения
// закрытого ключа" when they hold none, and "EVP_DigestSignInit failed: ", "EVP_DigestSignUpdate
// failed: " or "EVP_DigestFinal failed: " with the library's result number.
QByteArray SignSha256(QByteArrayView pem, QByteArrayView data);

// Whether `signature` is SignSha256's of `data` under the private half of the PEM public key
// `public_key`, the bytes of a key file that the caller has read as what it takes as trust allows.
// Raises "Ошибка чтения открытого ключа" when the bytes hold none.
bool VerifySha256(QByteArrayView public_key, QByteArrayView data, QByteArrayView signature);

// Fit for keys.
QByteArray RandomBytes(int count);

inline constexpr int kAesBlockSize = 16;

// `data` is whole blocks: no padding is added or removed. A key of 16, 24 or 32 bytes chooses
// AES-128, AES-192 or AES-256. `iv` is one block.
QByteArray AesEncryptEcb(QByteArrayView key, QByteArrayView data);
QByteArray AesDecryptEcb(QByteArrayView key, QByteArrayView data);
QByteArray AesEncryptCbc(QByteArrayView key, QByteArrayView iv, QByteArrayView data);
QByteArray AesDecryptCbc(QByteArrayView key, QByteArrayView iv, QByteArrayView data);

}  // namespace tillon
