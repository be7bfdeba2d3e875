// The value bytes of TLV items: integers, VLN and FVLN numbers, Unix times and OEM texts. Every
// function works on byte strings and holds no state.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

#include "platform/automation/variant.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

// The generic value kinds of Format; the tag catalogue numbers its tag types otherwise.
enum TypeTLV : int32_t {
  tlvUnknown = 0,
  tlvByte = 1,
  tlvInt32 = 2,
  tlvInt16 = 3,
  tlvSTLV = 4,
  tlvUnixTime = 5,
  tlvVLN = 6,
  tlvFVLN = 7,
  tlvASCII = 8,
};

// A non-negative double rounded to six decimals (halves away from zero) as its scaled integer and
// the count of decimals left once trailing zeros are dropped: 2.5 gives {25, 1}.
std::pair<int64_t, int> ParseDoubleValue(double value);

class TFormatTLV {
 public:
  // Exactly `width` (1 to 8) bytes, little-endian; raises "to large data" for other widths.
  static QByteArray Int2ValueTLV(int width, int64_t value);
  // The fewest bytes that hold the value, at least one.
  static QByteArray VLN2ValueTLV(int64_t value);
  // Exactly `length` bytes: a value that needs more is cut, bytes past the eighth are zero.
  static QByteArray VLN2ValueTLVLen(int length, int64_t value);
  // The count of decimals, then the scaled integer. Amounts below zero are refused.
  static QByteArray FVLN2ValueTLV(Currency value);
  static QByteArray FVLN2ValueTLVLen(int length, Currency value);
  static QByteArray FVLND2ValueTLVLen(int length, double value);
  static QByteArray UnixTime2ValueTLV(DateTime value);
  // In the OEM code page (866); a character the page lacks becomes its default character.
  static QByteArray ASCII2ValueTLV(QStringView text);

  // Little-endian; empty gives 0, and only the first eight bytes count.
  static uint64_t ValueTLV2Int(QByteArrayView data);
  static uint64_t ValueTLV2VLN(QByteArrayView data) { return ValueTLV2Int(data); }
  // Raise "Неверная длина FVLN" for a count above 8 or fewer than two bytes.
  static Currency ValueTLV2FVLN(QByteArrayView data);
  // Exactly as many decimals as the value states, with a point; empty for no bytes.
  static QString ValueTLV2FVLNstr(QByteArrayView data);
  // The date-time zero for any length but 4.
  static DateTime ValueTLV2UnixTime(QByteArrayView data);
  static QString ValueTLV2ASCII(QByteArrayView data);

  static QByteArray Format(TypeTLV kind, const Variant& value);
  static TypeTLV GetTypeTLV(int32_t tag);
};

}  // namespace tillon::driver
