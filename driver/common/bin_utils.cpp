/*
 * Turns raw device bytes into numbers, text, dates and times, packs numbers into bytes, and rounds
 * values. The functions keep no state between calls. Readers that take a position test their range
 * first and give a zero or default result when bytes are missing. The date and time readers decode
 * three bytes, plain or BCD, and hand them to DoEncodeDate or DoEncodeTime, whose refusal becomes
 * a default DateTime.
 */
#include "driver/common/bin_utils.h"

#include <cmath>

#include "platform/core/bytes.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

uint8_t ByteAtPos(QByteArrayView data, qsizetype pos) {
  return pos >= 1 && pos <= data.size() ? static_cast<uint8_t>(data[pos - 1]) : 0;
}

bool HasBytes(QByteArrayView data, qsizetype pos, qsizetype count) {
  return pos >= 1 && pos - 1 + count <= data.size();
}

std::optional<uint8_t> HexByte(QStringView token) {
  bool ok = false;
  const uint value = token.toUInt(&ok, 16);
  if (!ok || value > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

double ExRound(double value, double step) {
  const double ratio = value / step;
  // The 1e-8 is added before the division, so it is measured in units of `value`, not of `step`.
  // With step 1, 1.999999995 truncates to 2 and its rest of 5e-9 adds nothing; 2.5 truncates to 2,
  // its rest of 0.5 adds one, giving 3.
  const double shifted = value >= 0 ? (value + 1e-8) / step : (value - 1e-8) / step;
  const double whole = std::trunc(shifted);
  // Taken from the unshifted ratio, which can lie just below `whole`, hence the fabs.
  const double rest = std::fabs(ratio - whole);
  const double up = rest > 0.49999999 ? 1 : 0;
  return value >= 0 ? step * (whole + up) : step * (whole - up);
}

int64_t Round2(double value) { return static_cast<int64_t>(ExRound(value, 1)); }

Currency DoubleToCurrency(double value) {
  const double scaled = value * 10000;
  // Converting an out-of-range double to int64_t is undefined, so the test must precede the cast.
  // NaN would pass both comparisons and needs isfinite.
  if (!std::isfinite(scaled) || scaled <= -9223372036854775807.0 || scaled >= 9223372036854775807.0)
    return {};
  return Currency::FromRaw(static_cast<int64_t>(std::nearbyint(scaled)));
}

QByteArray Int64ToStr(int64_t value) { return QByteArray::number(static_cast<qlonglong>(value)); }

// The unsigned cast keeps the shift within 0 to 31 even for a negative bit: -1 sets bit 31.
void SetBitInt(uint32_t& value, int bit) { value |= uint32_t{1} << (static_cast<unsigned>(bit) % 32); }

void SetBit(uint8_t& value, int bit) {
  if (bit >= 0 && bit < 8) value = static_cast<uint8_t>(value | (1u << bit));
}

bool TestBit(uint32_t value, int bit) { return (value >> (static_cast<unsigned>(bit) % 32)) & 1; }

uint64_t BinToInt(QByteArrayView data, qsizetype pos, int size) {
  // `pos` is bounded before HasBytes adds to it, so that sum cannot overflow.
  if (size < 0 || size > 8 || pos < 1 || pos > data.size() || !HasBytes(data, pos, size)) return 0;
  return ReadLittleEndian(data, pos - 1, size);
}

QByteArray IntToBin(uint64_t value, int size) {
  if (size < 1 || size > 8) return {};
  return ToLittleEndian(value, size);
}

int32_t ByteBCDToInt(uint8_t value) { return (value / 16) * 10 + value % 16; }

// 1234 gives 4 + 16 * 3 = 0x34; higher digits are dropped.
uint8_t IntToByteBCD(int64_t value) { return static_cast<uint8_t>(value % 10 + 16 * ((value / 10) % 10)); }

QByteArray Int64ToBCDStr(int64_t value) {
  QByteArray result;
  // The body runs once even for 0, which yields its single byte. 12345 gives 45 23 01.
  do {
    result.append(static_cast<char>(IntToByteBCD(value % 100)));
    value /= 100;
  } while (value != 0);
  return result;
}

QByteArray Int64ToBCDStr2(int64_t value) {
  QByteArray result = Int64ToBCDStr(value);
  std::reverse(result.begin(), result.end());
  return result;
}

// Inverse of Int64ToBCDStr2, not of Int64ToBCDStr: 01 23 45 grows through 1 and 123 to 12345.
// Empty data gives 0.
int64_t BCDStrToInt2(QByteArrayView data) {
  int64_t result = 0;
  for (const char byte : data) result = result * 100 + ByteBCDToInt(static_cast<uint8_t>(byte));
  return result;
}

uint8_t SwapByte(uint8_t value) {
  uint8_t result = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (value & (1u << bit)) result = static_cast<uint8_t>(result | (0x80u >> bit));
  }
  return result;
}

// Mirrors the bits inside each byte; the order of the bytes stays.
QByteArray SwapBytes(QByteArrayView data) {
  QByteArray result(data.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < data.size(); ++i)
    result[i] = static_cast<char>(SwapByte(static_cast<uint8_t>(data[i])));
  return result;
}

QString StrToDec(QByteArrayView data) {
  QStringList values;
  for (const char byte : data) values.append(QString::number(static_cast<uint8_t>(byte)));
  return values.join(u';');
}

QByteArray DecToStr(QStringView text) {
  QByteArray result;
  for (const QStringView piece : text.split(u';')) {
    const std::optional<int32_t> value = TryStrToInt(piece);
    if (!value) break;
    result.append(static_cast<char>(*value & 0xFF));
  }
  return result;
}

QString StrToHex(QByteArrayView data) { return ToHex(data, ' '); }
QString StrToHex2(QByteArrayView data) { return ToHex(data); }

QByteArray HexToStr(QStringView text) {
  QByteArray result;
  QString token;
  for (const QChar c : text) {
    // Trimming drops a blank after a finished pair, leaving the token empty. After a single digit
    // the blank ends the token instead, so "0 " yields 00. Only a space does this: a tab is
    // trimmed without ending the digit.
    token = (token + c).trimmed();
    if (!token.isEmpty() && (token.size() == 2 || c == u' ')) {
      const std::optional<uint8_t> byte = HexByte(token);
      if (!byte) return result;
      result.append(static_cast<char>(*byte));
      token.clear();
    }
  }
  // A lone digit at the end has no blank to close it, so it is converted here.
  if (!token.isEmpty()) {
    if (const std::optional<uint8_t> byte = HexByte(token)) result.append(static_cast<char>(*byte));
  }
  return result;
}

std::optional<DateTime> DoEncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999) return std::nullopt;
  return DateTime::TryMake({.year = year, .month = month, .day = day});
}

std::optional<DateTime> DoEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  return DateTime::MakeTime(hour, minute, second, millisecond);
}

DateTime Str2Date(QByteArrayView data, qsizetype pos) {
  // Without this test a missing byte would read as 0, which passes for a year here and for an
  // hour, minute or second in the time readers.
  if (!HasBytes(data, pos, 3)) return {};
  return DoEncodeDate(2000 + ByteAtPos(data, pos + 2), ByteAtPos(data, pos + 1), ByteAtPos(data, pos))
      .value_or(DateTime());
}

DateTime Str2DateBCD(QByteArrayView data, qsizetype pos) {
  if (!HasBytes(data, pos, 3)) return {};
  // BCD bytes 15 08 24 give day 15, month 8, year 2024.
  return DoEncodeDate(2000 + ByteBCDToInt(ByteAtPos(data, pos + 2)), ByteBCDToInt(ByteAtPos(data, pos + 1)),
                      ByteBCDToInt(ByteAtPos(data, pos)))
      .value_or(DateTime());
}

DateTime Str2Time(QByteArrayView data, qsizetype pos) {
  if (!HasBytes(data, pos, 3)) return {};
  return DoEncodeTime(ByteAtPos(data, pos), ByteAtPos(data, pos + 1), ByteAtPos(data, pos + 2), 0)
      .value_or(DateTime());
}

DateTime Str2TimeBCD(QByteArrayView data, qsizetype pos) {
  if (!HasBytes(data, pos, 3)) return {};
  return DoEncodeTime(ByteBCDToInt(ByteAtPos(data, pos)), ByteBCDToInt(ByteAtPos(data, pos + 1)),
                      ByteBCDToInt(ByteAtPos(data, pos + 2)), 0)
      .value_or(DateTime());
}

}  // namespace tillon::driver
