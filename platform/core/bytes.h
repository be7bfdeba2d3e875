// Integers in byte strings, and bytes as hexadecimal text.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tillon {

// The byte at `index` as 0 to 255. Raises Error when there is none.
uint8_t ByteAt(QByteArrayView bytes, qsizetype index);

// The low `size` bytes of `value`; beyond the eighth they are zero.
QByteArray ToLittleEndian(uint64_t value, int size);
QByteArray ToBigEndian(uint64_t value, int size);

// The unsigned integer in `size` (0 to 8) bytes from `offset`. Raises Error when they are not all there.
uint64_t ReadLittleEndian(QByteArrayView bytes, qsizetype offset, int size);
uint64_t ReadBigEndian(QByteArrayView bytes, qsizetype offset, int size);

// Two upper-case digits a byte, with `separator` between bytes unless it is 0.
QString ToHex(QByteArrayView bytes, char separator = 0);

// Pairs of digits in either case, blanks between pairs allowed. Nothing for any other text.
std::optional<QByteArray> TryFromHex(QStringView text);

}  // namespace tillon
