// AES-128 in CBC mode over byte strings, the passwords kept in the settings, and the file that
// keeps the register's authorisation key. The key text is the first 16 bytes of the key given,
// zero-filled when shorter; a last block shorter than 16 bytes is zero-filled before encryption.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::driver {

// A zero initialisation vector. Decryption takes whole blocks only ("Invalid buffer size for
// decryption") and removes no padding.
QByteArray AESEncrypt(QByteArrayView data, QByteArrayView key);
QByteArray AESDecrypt(QByteArrayView data, QByteArrayView key);
// The firmware server's fixed initialisation vector.
QByteArray AESEncrypt_Korvel(QByteArrayView data, QByteArrayView key);
QByteArray AESDecrypt_Korvel(QByteArrayView data, QByteArrayView key);

// Appends n bytes of the value n, 1 to 16, to make whole blocks.
QByteArray PKCS7Padding(QByteArrayView data);

// The ANSI text encrypted under the settings' password key, as upper-case hexadecimal; and back,
// trailing zero characters removed.
QString EncryptPass(QStringView text);
QString DecryptPass(QStringView hex);

// "Bin/ak.dat" in the driver's per-user folder.
QString GetAuthKeyFileName();
// The key encrypted under the file key as the whole file, readable by its owner only.
void SaveAuthKey(QByteArrayView key);
// Empty when there is no file; the zero bytes that filled the last block stay.
QByteArray ReadAuthKey();

}  // namespace tillon::driver
