/*
 * Turns unsigned integers into byte strings of either order and back, and bytes into hexadecimal
 * text and back. The integer readers and ByteAt take their bytes through one bounds check that
 * raises Error, while the hex parser reports bad text by an empty result.
 */
#include "platform/core/bytes.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon {
namespace {

constexpr int kIntegerBytes = sizeof(uint64_t);

QByteArrayView IntegerField(QByteArrayView bytes, qsizetype offset, int size) {
  // Comparing with bytes.size() - size avoids the sum offset + size, which could overflow. A size
  // of 0 passes even at the very end and gives an empty field, which reads as 0.
  if (size < 0 || size > kIntegerBytes || offset < 0 || offset > bytes.size() - size) {
    throw Error(Format(u"Cannot read %d byte(s) at offset %d of %d", size, offset, bytes.size()));
  }
  return bytes.sliced(offset, size);
}

bool IsHexDigit(QChar character) { return QStringView(u"0123456789ABCDEFabcdef").contains(character); }

}  // namespace

uint8_t ByteAt(QByteArrayView bytes, qsizetype index) {
  return static_cast<uint8_t>(IntegerField(bytes, index, 1)[0]);
}

QByteArray ToLittleEndian(uint64_t value, int size) {
  QByteArray bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(value);
    value >>= 8;
  }
  return bytes;
}

QByteArray ToBigEndian(uint64_t value, int size) {
  QByteArray bytes = ToLittleEndian(value, size);
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

uint64_t ReadLittleEndian(QByteArrayView bytes, qsizetype offset, int size) {
  const QByteArrayView field = IntegerField(bytes, offset, size);
  uint64_t value = 0;
  // Starts from the last byte, the highest: 34 12 gives 0x12, then 0x1234. The cast keeps a byte
  // of 0x80 or more from being sign-extended over the bits already gathered.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(field[i]);
  return value;
}

uint64_t ReadBigEndian(QByteArrayView bytes, qsizetype offset, int size) {
  uint64_t value = 0;
  for (const char byte : IntegerField(bytes, offset, size)) value = value << 8 | static_cast<uint8_t>(byte);
  return value;
}

QString ToHex(QByteArrayView bytes, char separator) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  QString text;
  text.reserve(bytes.size() * (separator ? 3 : 2));
  for (const uint8_t byte : bytes) {
    if (separator && !text.isEmpty()) text += QLatin1Char(separator);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<QByteArray> TryFromHex(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u' ') continue;
    // A lone last digit fails here, and so does a pair split by a blank, as in "A B".
    if (i + 1 == text.size() || !IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return std::nullopt;
    ++i;
  }
  // fromHex skips characters that are not digits, so bad text has to be refused before this call;
  // only blanks are left for it to skip.
  return QByteArray::fromHex(text.toLatin1());
}

}  // namespace tillon
