// Bytes, bits, BCD, hexadecimal and device dates, and the driver's rounding rule. Byte strings are
// the bytes of device frames and answers; multi-byte numbers are little-endian unless said.
// Positions are 1-based, as the device documentation counts them.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

// `value` rounded to a multiple of `step`, halves away from zero. A value a hair (below 1e-8)
// under a multiple rounds to it rather than to the one below.
double ExRound(double value, double step);
int64_t Round2(double value);
// `value` × 10000 to the nearest integer, ties to even; 0 when that does not fit in 64 bits.
Currency DoubleToCurrency(double value);
QByteArray Int64ToStr(int64_t value);

// Bits are taken modulo 32; SetBit ignores bits 8 to 31.
void SetBitInt(uint32_t& value, int bit);
void SetBit(uint8_t& value, int bit);
bool TestBit(uint32_t value, int bit);

// The `size` bytes at `pos` as an unsigned number; 0 when they are not all there or `size` > 8.
uint64_t BinToInt(QByteArrayView data, qsizetype pos, int size);
// The low `size` bytes; empty for a size outside 1 to 8.
QByteArray IntToBin(uint64_t value, int size);

int32_t ByteBCDToInt(uint8_t value);
// The two lowest decimal digits of `value`.
uint8_t IntToByteBCD(int64_t value);
// Least significant pair first; 0 gives one byte 0x00.
QByteArray Int64ToBCDStr(int64_t value);
// Most significant pair first.
QByteArray Int64ToBCDStr2(int64_t value);
int64_t BCDStrToInt2(QByteArrayView data);

// The bit order mirrored: bit 0 becomes bit 7.
uint8_t SwapByte(uint8_t value);
QByteArray SwapBytes(QByteArrayView data);

// The decimal values joined by ";": 1;255. DecToStr reads them back, stopping at the first piece
// that is not a whole number.
QString StrToDec(QByteArrayView data);
QByteArray DecToStr(QStringView text);

// Two upper-case digits a byte: "1F 00 A5" with blanks, "1F00A5" without.
QString StrToHex(QByteArrayView data);
QString StrToHex2(QByteArrayView data);
// Pairs of digits, or single digits ended by a blank: "1F00A5", "1F 00 A5" and "1F 0 A5" all give
// 1F 00 A5. Stops at the first token that is no hexadecimal number: "1F 0G" gives 1F.
QByteArray HexToStr(QStringView text);

// Dates and times in three device bytes at `pos`: day, month, year − 2000; hour, minute, second.
// The automation zero (30.12.1899) when they name no date or time, or are not all there.
DateTime Str2Date(QByteArrayView data, qsizetype pos);
DateTime Str2DateBCD(QByteArrayView data, qsizetype pos);
DateTime Str2Time(QByteArrayView data, qsizetype pos);
DateTime Str2TimeBCD(QByteArrayView data, qsizetype pos);
std::optional<DateTime> DoEncodeDate(int year, int month, int day);
std::optional<DateTime> DoEncodeTime(int hour, int minute, int second, int millisecond);

}  // namespace tillon::driver
