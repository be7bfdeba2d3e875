#include "driver/model/format_tlv.h"

#include <QChar>
#include <cmath>
#include <cstdio>

#include "driver/common/bin_utils.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

QByteArray LittleEndian(uint64_t value, int length) {
  QByteArray result(length, '\0');
  for (int i = 0; i < length && i < 8; ++i) result[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return result;
}

// The count of decimals that the amount needs (0 to 4) and the amount scaled by it.
std::pair<int64_t, int> CurrencyDigits(Currency value) {
  if (value < 0) throw Error(u"Negative FVLN value: "_s + value.ToString(u'.'));
  int64_t scaled = value.Raw();
  int decimals = 4;
  while (decimals > 0 && scaled % 10 == 0) {
    scaled /= 10;
    --decimals;
  }
  return {scaled, decimals};
}

void CheckFVLN(QByteArrayView data) {
  if (data.size() < 2 || static_cast<uint8_t>(data[0]) > 8) throw Error(u"Неверная длина FVLN"_s);
}

}  // namespace

std::pair<int64_t, int> ParseDoubleValue(double value) {
  const double rounded = ExRound(value, 0.000001);
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", rounded);
  QByteArray digits(text);
  const qsizetype point = digits.indexOf('.');
  QByteArray whole = digits.left(point);
  QByteArray fraction = digits.mid(point + 1);
  while (!fraction.isEmpty() && fraction.endsWith('0')) fraction.chop(1);
  bool ok = false;
  const int64_t scaled = (whole + fraction).toLongLong(&ok);
  if (!ok) throw Error(u"FVLN value out of range: "_s + QString::fromLatin1(text));
  return {scaled, static_cast<int>(fraction.size())};
}

QByteArray TFormatTLV::Int2ValueTLV(int width, int64_t value) {
  if (width < 1 || width > 8) throw Error(u"to large data"_s);
  return LittleEndian(static_cast<uint64_t>(value), width);
}

QByteArray TFormatTLV::VLN2ValueTLV(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  QByteArray result;
  int shift = 0;
  do {
    result.append(static_cast<char>((bits >> shift) & 0xFF));
    shift += 8;
  } while (shift < 64 && (bits >> shift) != 0);
  return result;
}

QByteArray TFormatTLV::VLN2ValueTLVLen(int length, int64_t value) {
  return LittleEndian(static_cast<uint64_t>(value), std::max(length, 0));
}

QByteArray TFormatTLV::FVLN2ValueTLV(Currency value) {
  const auto [scaled, decimals] = CurrencyDigits(value);
  return QByteArray(1, static_cast<char>(decimals)) + VLN2ValueTLV(scaled);
}

QByteArray TFormatTLV::FVLN2ValueTLVLen(int length, Currency value) {
  const auto [scaled, decimals] = CurrencyDigits(value);
  return QByteArray(1, static_cast<char>(decimals)) + VLN2ValueTLVLen(length - 1, scaled);
}

QByteArray TFormatTLV::FVLND2ValueTLVLen(int length, double value) {
  const auto [scaled, decimals] = ParseDoubleValue(value);
  return QByteArray(1, static_cast<char>(decimals)) + VLN2ValueTLVLen(length - 1, scaled);
}

QByteArray TFormatTLV::UnixTime2ValueTLV(DateTime value) {
  const int64_t milliseconds = (value - DateTime::FromUnix(0)).count();
  int64_t seconds = milliseconds / 1000;
  int64_t rest = milliseconds % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  if (rest > 500 || (rest == 500 && (seconds & 1) != 0)) ++seconds;
  return LittleEndian(static_cast<uint64_t>(seconds), 4);
}

QByteArray TFormatTLV::ASCII2ValueTLV(QStringView text) {
  // Letters and their accents are joined first; an accent with no joined letter is dropped.
  const QString composed = text.toString().normalized(QString::NormalizationForm_C);
  QString plain;
  plain.reserve(composed.size());
  for (const QChar c : composed) {
    if (c.category() != QChar::Mark_NonSpacing) plain.append(c);
  }
  return ToOem(plain);
}

uint64_t TFormatTLV::ValueTLV2Int(QByteArrayView data) {
  uint64_t result = 0;
  for (qsizetype i = 0; i < data.size() && i < 8; ++i) {
    result |= static_cast<uint64_t>(static_cast<uint8_t>(data[i])) << (8 * i);
  }
  return result;
}

Currency TFormatTLV::ValueTLV2FVLN(QByteArrayView data) {
  CheckFVLN(data);
  const uint64_t integer = ValueTLV2Int(data.sliced(1));
  if (integer > static_cast<uint64_t>(INT64_MAX / Currency::kScale)) {
    throw Error(u"FVLN value out of range"_s);
  }
  int64_t raw = static_cast<int64_t>(integer) * Currency::kScale;
  // Each division keeps four decimals, halves to even, as the amount type does.
  for (int i = 0; i < static_cast<uint8_t>(data[0]); ++i) {
    const int64_t quotient = raw / 10;
    const int64_t rest = raw % 10;
    raw = quotient + ((rest > 5 || (rest == 5 && (quotient & 1) != 0)) ? 1 : 0);
  }
  return Currency::FromRaw(raw);
}

QString TFormatTLV::ValueTLV2FVLNstr(QByteArrayView data) {
  if (data.isEmpty()) return {};
  CheckFVLN(data);
  const int decimals = static_cast<uint8_t>(data[0]);
  QString digits = QString::number(ValueTLV2Int(data.sliced(1)));
  if (decimals == 0) return digits;
  if (digits.size() <= decimals) digits = QString(decimals + 1 - digits.size(), u'0') + digits;
  return digits.left(digits.size() - decimals) + u'.' + digits.right(decimals);
}

DateTime TFormatTLV::ValueTLV2UnixTime(QByteArrayView data) {
  if (data.size() != 4) return DateTime();
  return DateTime::FromUnix(static_cast<int32_t>(static_cast<uint32_t>(ValueTLV2Int(data))));
}

QString TFormatTLV::ValueTLV2ASCII(QByteArrayView data) { return FromOem(data); }

QByteArray TFormatTLV::Format(TypeTLV kind, const Variant& value) {
  switch (kind) {
    case tlvByte: return Int2ValueTLV(1, value.ToInt64());
    case tlvInt16: return Int2ValueTLV(2, value.ToInt64());
    case tlvInt32: return Int2ValueTLV(4, value.ToInt64());
    case tlvVLN: return VLN2ValueTLV(value.ToInt64());
    case tlvFVLN: return FVLN2ValueTLV(value.ToCurrency());
    case tlvUnixTime: return UnixTime2ValueTLV(value.ToDate());
    case tlvASCII: return ASCII2ValueTLV(value.ToText());
    case tlvSTLV:
    case tlvUnknown: return {};
  }
  return {};
}

TypeTLV TFormatTLV::GetTypeTLV(int32_t tag) {
  switch (tag) {
    case 7:
    case 1029:
    case 1047:
    case 1067:
    case 1068: return tlvSTLV;
    case 1014:
    case 1017:
    case 1019:
    case 1039: return tlvASCII;
    case 1015:
    case 1078: return tlvInt32;
    case 1022: return tlvByte;
    default: return tlvUnknown;
  }
}

}  // namespace tillon::driver
