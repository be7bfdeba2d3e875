// Readers of the fields of a register's answer, shared by the engine's answer decoders. A field
// that runs past the end of the answer reads as zero bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/core/date_time.h"

namespace tillon::driver::answer_fields {

// An unsigned little-endian field; bytes past the end of the answer read 0.
inline uint64_t Bin(const QByteArray& data, qsizetype offset, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    const qsizetype at = offset + i;
    value = (value << 8) | (at < data.size() ? static_cast<uint8_t>(data[at]) : 0);
  }
  return value;
}

inline uint8_t At(const QByteArray& data, qsizetype offset) {
  return offset < data.size() ? static_cast<uint8_t>(data[offset]) : 0;
}

inline bool AllFF(const QByteArray& data, qsizetype offset, int size) {
  const QByteArray bytes = data.mid(offset, size);
  return bytes.size() == size && bytes.count(static_cast<char>(0xFF)) == size;
}

inline int Bcd(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

inline uint64_t BcdNumber(const QByteArray& data, qsizetype offset, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value * 100 + static_cast<uint64_t>(Bcd(At(data, offset + i)));
  return value;
}

// Day, month, year - 2000; an impossible date gives 0.
inline double Date3(int day, int month, int year) {
  const auto date = DateTime::TryMake({.year = 2000 + year, .month = month, .day = day});
  return date ? date->ToDays() : 0;
}

inline double Time3(int hour, int minute, int second) {
  const auto time = DateTime::TryMake({.hour = hour, .minute = minute, .second = second});
  return time ? time->ToDays() : 0;
}

// Year - 2000, month, day: 1970-01-01 when impossible.
inline double Ymd(const QByteArray& data, qsizetype offset) {
  const auto date = DateTime::TryMake(
      {.year = 2000 + At(data, offset), .month = At(data, offset + 1), .day = At(data, offset + 2)});
  return date ? date->ToDays() : DateTime::Make(1970, 1, 1).ToDays();
}

inline QByteArray CutAtZero(QByteArray bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  return bytes;
}

// Removes blanks, control characters and zero bytes at both ends, or only at the end.
inline QString TrimText(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] <= u' ') ++start;
  while (end > start && text[end - 1] <= u' ') --end;
  return text.mid(start, end - start);
}

inline QByteArray TrimRightBytes(QByteArray bytes) {
  while (!bytes.isEmpty() && static_cast<uint8_t>(bytes.back()) <= 0x20) bytes.chop(1);
  return bytes;
}

}  // namespace tillon::driver::answer_fields
