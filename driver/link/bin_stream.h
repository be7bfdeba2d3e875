// A growable in-memory byte stream with a position, in which command objects write their request
// and read their answer, and the fiscal drive's archive report is written. Numbers are
// little-endian unless said otherwise. Every byte value 0 to 255 goes through unchanged.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace tillon::driver {

// A device date (day, month, year - 2000) or time (hour, minute, second), a byte each.
struct TPrinterDate {
  uint8_t Day = 0, Month = 0, Year = 0;
};
struct TPrinterTime {
  uint8_t Hour = 0, Min = 0, Sec = 0;
};

class TBinStream {
 public:
  // The whole contents; the position moves to the end.
  QByteArray GetData();
  // Replaces the contents and moves to the start.
  void SetData(const QByteArray& value);
  qsizetype Size() const { return data_.size(); }
  qsizetype Position() const { return position_; }

  // Past the end they give the bytes that are there and zeros for the rest.
  uint8_t ReadByte() { return static_cast<uint8_t>(ReadInt(1)); }
  uint8_t ReadChar() { return ReadByte(); }
  uint16_t ReadWord() { return static_cast<uint16_t>(ReadInt(2)); }
  uint32_t ReadDWord() { return static_cast<uint32_t>(ReadInt(4)); }
  // `size` (1 to 8) bytes as an unsigned number.
  uint64_t ReadInt(int size);
  TPrinterDate ReadDate();
  TPrinterTime ReadTime();
  // The next `size` bytes (fewer at the end); nothing for `size` 0 or below.
  QByteArray ReadString(qsizetype size);
  // Everything from the position to the end.
  QByteArray ReadString();

  void WriteByte(uint8_t value) { WriteInt(1, value); }
  void WriteDWORD(uint32_t value) { WriteInt(4, value); }
  // The low `size` bytes of `value`.
  void WriteInt(int size, uint64_t value);
  // The low `size` bytes of `value`, the most significant first.
  void WriteIntRev(int size, uint64_t value);
  void WriteString(const QByteArray& data);
  void WriteDate(const TPrinterDate& date);
  void WriteTime(const TPrinterTime& time);
  void WriteStream(TBinStream& stream);

 private:
  QByteArray data_;
  qsizetype position_ = 0;
};

// -7 "Неверная длина ответа" when the stream's contents are shorter than `min_length`. The
// position stays.
void CheckMinLength(const TBinStream& data, qsizetype min_length);

}  // namespace tillon::driver
