/*
 * Turns the messages of the driver's classes into lines of the process's log file. `TLogger` adds
 * its name and hands views of the text to `AddLine`, asking `Enabled` before it builds or masks
 * anything. `LogNumber` keeps its digits in its own array, so that a number can stand among a
 * line's parts. The frame methods mask first and then go through `WriteData`, which cuts the bytes
 * into hexadecimal lines.
 */
#include "driver/common/logger.h"

#include <algorithm>
#include <iterator>

#include "platform/core/error.h"

namespace tillon::driver {
namespace {

constexpr qsizetype kBytesPerLine = 20;

}  // namespace

void TLogger::Debug(QStringView message) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kDebug, name_, message);
}

// Fills the array from its end, lowest digit first, because the conversion to a view takes the
// last `size_` characters. For -45 it stores 5, 4 and then the sign, so `size_` is 3. The loop
// body runs once even for zero, which gives "0".
LogNumber LogNumber::Decimal(int64_t value) {
  LogNumber number;
  // In unsigned arithmetic, which takes the lowest value too.
  uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    number.digits_[kSize - ++number.size_] = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) number.digits_[kSize - ++number.size_] = u'-';
  return number;
}

LogNumber LogNumber::Hex(uint64_t value, int width) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  LogNumber number;
  // A 64-bit value has at most 16 digits, so the clamp keeps the padding inside the array. The
  // width is a minimum: 0x1F at width 4 gives 001F, while 0x12345 keeps its five digits.
  width = std::clamp(width, 1, 16);
  do {
    number.digits_[kSize - ++number.size_] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || number.size_ < width);
  return number;
}

void TLogger::Debug(std::initializer_list<QStringView> parts) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kDebug, name_, parts);
}

void TLogger::Info(QStringView message) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kInfo, name_, message);
}

void TLogger::Error(QStringView message, const std::exception* error) const {
  if (!Enabled()) return;
  if (!error) return GlobalLogger().AddLine(TLogFile::Level::kError, name_, message);
  GlobalLogger().AddLine(TLogFile::Level::kError, name_, {message, u" (", ErrorText(*error), u")"});
}

void TLogger::WriteMethodValue(QStringView method_name, QStringView value) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kDebug, name_, {method_name, u": ", value});
}

void TLogger::WriteSeparator() const {
  static constexpr char16_t kSeparator[] = u"------------------------------------------------------------";
  static_assert(std::size(kSeparator) == 60 + 1);
  Info(kSeparator);
}

void TLogger::WriteData(QStringView prefix, QByteArrayView data) const {
  if (!Enabled()) return;
  if (data.isEmpty()) {
    Debug(prefix);
    return;
  }
  // As StrToHex gives them, made where the line is built.
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Twenty bytes need 40 digits and 19 blanks between them, 59 of these 60 places.
  char16_t hex[kBytesPerLine * 3];
  // 45 bytes give lines of 20, 20 and 5, each with the prefix. They are queued one at a time, so a
  // line of another thread may come between them.
  for (qsizetype start = 0; start < data.size(); start += kBytesPerLine) {
    char16_t* at = hex;
    for (const uint8_t byte : data.sliced(start, std::min(kBytesPerLine, data.size() - start))) {
      if (at != hex) *at++ = u' ';
      *at++ = kDigits[byte >> 4];
      *at++ = kDigits[byte & 0xF];
    }
    GlobalLogger().AddLine(TLogFile::Level::kDebug, name_, {prefix, QStringView(hex, at - hex)});
  }
}

void TLogger::WriteTxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset,
                           qsizetype check_bytes) const {
  if (Enabled()) WriteTxData(MaskFrameForLog(code, frame, FrameDirection::kSent, data_offset, check_bytes));
}

void TLogger::WriteRxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset, qsizetype check_bytes,
                           QByteArrayView request) const {
  if (Enabled())
    WriteRxData(MaskFrameForLog(code, frame, FrameDirection::kReceived, data_offset, check_bytes, request));
}

}  // namespace tillon::driver
