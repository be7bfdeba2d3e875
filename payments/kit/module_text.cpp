/*
 * Converts module text one unit at a time with fixed arithmetic and no shared state. Both
 * directions special-case the same three characters and shift letters by the same offset, so a
 * change to one needs its mirror in the other.
 */
#include "payments/kit/module_text.h"

namespace tillon::payments {
namespace {

constexpr char16_t kYo = 0x0401, kSmallYo = 0x0451, kNumero = 0x2116;
constexpr char16_t kCyrillicOffset = 0x350;  // from byte 0xC0 to А, 0xFF to я

}  // namespace

QString ModuleBytesToText(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    // Where char is signed, 0xC0 would be negative and pass the ASCII test below without this
    // cast.
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      text += QChar(b);
    } else if (b == 0xA8) {
      text += QChar(kYo);
    } else if (b == 0xB8) {
      text += QChar(kSmallYo);
    } else if (b == 0xB9) {
      text += QChar(kNumero);
    } else {
      text += QChar(static_cast<char16_t>(kCyrillicOffset + b));
    }
  }
  return text;
}

QByteArray TextToModuleBytes(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar unit : text) {
    const char16_t u = unit.unicode();
    // The three exceptions come before the range test because they also lie above 0x0400: shifted,
    // № would become 0xC6, the byte of Ж.
    if (u == kYo) {
      bytes += '\xA8';
    } else if (u == kSmallYo) {
      bytes += '\xB8';
    } else if (u == kNumero) {
      bytes += '\xB9';
    } else if (u > 0x0400) {
      bytes += static_cast<char>((u - kCyrillicOffset) & 0xFF);
    } else {
      bytes += static_cast<char>(u & 0xFF);
    }
  }
  return bytes;
}

}  // namespace tillon::payments
