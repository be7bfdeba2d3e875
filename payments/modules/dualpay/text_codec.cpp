/*
 * Converts between single-byte text and UTF-16 by arithmetic, with Ё, ё and № handled apart
 * because they lie outside the run of Russian letters.
 */
#include "payments/modules/dualpay/text_codec.h"

namespace tillon::dualpay {

QString ToUtf16(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      text += QChar(b);
    } else if (b == 0xA8) {
      text += QChar(0x0401);
    } else if (b == 0xB8) {
      text += QChar(0x0451);
    } else if (b == 0xB9) {
      text += QChar(0x2116);
    } else {
      // Moves the letters as one block: 0xC0 becomes 0x0410, А, and 0xFF becomes 0x044F, я.
      text += QChar(b + 0x350);
    }
  }
  return text;
}

QByteArray ToBytes(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar unit : text) {
    const char16_t u = unit.unicode();
    if (u < 0x0401) {
      bytes += static_cast<char>(u & 0xFF);
    } else if (u == 0x0401) {
      bytes += '\xA8';
    } else if (u == 0x0451) {
      bytes += '\xB8';
    } else if (u == 0x2116) {
      bytes += '\xB9';
    } else {
      // The reverse shift: 0x0410 - 0x50 is 0x03C0, whose low byte is 0xC0.
      bytes += static_cast<char>((u - 0x50) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace tillon::dualpay
