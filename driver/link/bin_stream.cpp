/*
 * Keeps one byte array and one position that reads and writes share. Numbers, dates and times are
 * read through ReadInt, while every write ends in WriteString, which overwrites from the position
 * and grows the array when needed. Reads stop at the end instead of failing, so a caller who needs
 * a full answer checks its length first. Only SetData takes the position back to the start.
 */
#include "driver/link/bin_stream.h"

#include "driver/common/driver_error.h"

namespace tillon::driver {

QByteArray TBinStream::GetData() {
  // With the position at the end, a later write appends.
  position_ = data_.size();
  return data_;
}

void TBinStream::SetData(const QByteArray& value) {
  data_ = value;
  position_ = 0;
}

uint64_t TBinStream::ReadInt(int size) {
  uint64_t value = 0;
  for (int i = 0; i < size && i < 8; ++i) {
    // Bytes past the end count as zero: with only 0x34 left, a two-byte read gives 0x0034.
    if (position_ < data_.size()) value |= uint64_t(static_cast<uint8_t>(data_[position_])) << (8 * i);
    position_ = std::min(position_ + 1, data_.size());
  }
  return value;
}

TPrinterDate TBinStream::ReadDate() {
  TPrinterDate date;
  date.Day = ReadByte();
  date.Month = ReadByte();
  date.Year = ReadByte();
  return date;
}

TPrinterTime TBinStream::ReadTime() {
  TPrinterTime time;
  time.Hour = ReadByte();
  time.Min = ReadByte();
  time.Sec = ReadByte();
  return time;
}

QByteArray TBinStream::ReadString(qsizetype size) {
  if (size <= 0) return {};
  const QByteArray bytes = data_.mid(position_, size);
  position_ += bytes.size();
  return bytes;
}

QByteArray TBinStream::ReadString() { return ReadString(data_.size() - position_); }

void TBinStream::WriteInt(int size, uint64_t value) {
  QByteArray bytes;
  // Bytes beyond the eighth are written as 0, since shifting a 64-bit value by 64 or more is
  // undefined. WriteInt(2, 0x1234) writes 34 12.
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
  WriteString(bytes);
}

void TBinStream::WriteIntRev(int size, uint64_t value) {
  QByteArray bytes;
  for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
  WriteString(bytes);
}

void TBinStream::WriteString(const QByteArray& data) {
  if (data.isEmpty()) return;
  // Replaces what lies under the new data and inserts the rest: 2 bytes written at position 3 of 4
  // replace one byte and make the size 5.
  data_.replace(position_, std::min(data.size(), data_.size() - position_), data);
  position_ += data.size();
}

void TBinStream::WriteDate(const TPrinterDate& date) {
  WriteByte(date.Day);
  WriteByte(date.Month);
  WriteByte(date.Year);
}

void TBinStream::WriteTime(const TPrinterTime& time) {
  WriteByte(time.Hour);
  WriteByte(time.Min);
  WriteByte(time.Sec);
}

// Copies from the first byte whatever the source's position, and leaves that position alone,
// unlike GetData.
void TBinStream::WriteStream(TBinStream& stream) { WriteString(stream.data_); }

void CheckMinLength(const TBinStream& data, qsizetype min_length) { CheckMinLength(data.Size(), min_length); }

}  // namespace tillon::driver
