// The four byte forms in which a destination of the sender may take a text.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::sender {

// What a destination takes: with `convert` (8-bit text) Windows-1251, or the DOS code page when
// `dos`; without it UTF-16LE, of the text itself or, when `dos`, of its DOS bytes read back as
// Windows-1251 characters.
QByteArray ByteForm(QStringView text, bool convert, bool dos);

// The text's DOS bytes read back as Windows-1251 characters.
QString DosCharacters(QStringView text);

// The bytes that the hexadecimal digits of `text` spell in pairs; every other character is dropped
// first, and an odd last digit is lost.
QByteArray BytesOfHexDigits(QStringView text);

}  // namespace tillon::sender
