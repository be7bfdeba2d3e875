// Text in the device's own code pages. Most devices print Windows Cyrillic (1251); Armenian,
// Kazakh and Turkmen devices have tables of their own.
//
// "Byte-valued" text carries one device byte per character, as its code (only the low 8 bits
// count). "System-page" text is text whose 1251 form is the device bytes: each byte becomes the
// character that it stands for in 1251.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

// The bytes up to the first zero byte in `code_page`: 1251, 866, 65001 (UTF-8) or 28591 (Latin-1).
// Raises Error for any other page.
QString AnsiToUnicode(QByteArrayView data, uint16_t code_page);
// The text up to the first zero character in `code_page`. Accents are joined to their letters
// where the page has the joined letter and dropped where only the bare letter is there; any other
// character the page lacks becomes "?". Raises Error for a page that AnsiToUnicode does not take.
QByteArray UnicodeToAnsi(QStringView text, uint32_t code_page);

// To system-page text and from byte-valued text. The Armenian pair is one-way on purpose: the
// device's bytes 0xA0 to 0xAF decode to capitals that encode to the 0xB2 series.
QString UnicodeToArmenian(QStringView text);
QString ArmenianToUnicode(QStringView text);
// Each character cut to its low 8 bits and read back as its 1251 character.
QString AsciiToArmenian(QStringView text);
QString ArmenianToAscii(QStringView text);
QString UnicodeToKazakh(QStringView text);
QString KazakhToUnicode(QStringView text);
// Each Turkmen letter as the 1251 character of its device byte, and back; the rest unchanged.
QString UnicodeToTurkmen(QStringView text);
QString TurkmenToUnicode(QStringView text);

}  // namespace tillon::driver
