// Bytes as hexadecimal text, and SHA-256 digests of data that 1C gives as hexadecimal text.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::tallix {

// Two upper-case digits a byte.
QString BytesToHex(QByteArrayView bytes);
// Each pair of digits a byte; a last odd character is ignored. A pair that is no number raises.
QByteArray HexToBytes(QStringView text);

// Each pair of digits a byte, for half the text's length. Reading stops at the first pair that is
// no number, and the bytes after it stay 0.
QByteArray HexToByteArray(QStringView text);
// 64 lower-case digits.
QString DigestToHex(QByteArrayView digest);

// Of the bytes that the text, trimmed of blanks and control characters, stands for.
QString Sha256OfHex(QStringView data);
QString HmacSha256OfHex(QStringView key, QStringView message);

}  // namespace tillon::tallix
