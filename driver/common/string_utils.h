// Padding, splitting, money as text and the two Cyrillic code pages, byte for byte. None of these
// depends on the process locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/core/currency.h"

namespace tillon::driver {

// Cut to `length`, or padded to it: on the left with "0" or zero bytes, on the right with blanks or
// zero bytes.
QByteArray AddLeadingZeros(QByteArrayView data, qsizetype length);
QByteArray AddLeadingZerobytes(QByteArrayView data, qsizetype length);
QByteArray AddFinalSpaces(QByteArrayView data, qsizetype length);
QByteArray AddFinalZeroByts(QByteArrayView data, qsizetype length);

// A key filter for number fields: the digits, backspace (8) and 12.
bool IsDigit(QChar key);

// The `index`-th piece (from 1) of `data` split at every character of `delimiters`; two
// delimiters in a row make an empty piece. Nothing when there are fewer pieces.
std::optional<QString> GetSubString(QStringView data, int index, QStringView delimiters);
QString GetString(QStringView data, int index, QStringView delimiters);
// 0 when there is no such piece; raises ConvertError for a piece that is no number.
int32_t GetInteger(QStringView data, int index, QStringView delimiters);

// With two decimals and ".", whatever the regional settings: "12.50".
QString CurrencyToStr(Currency value);
// A number with "." as its separator, to four decimals. Raises ConvertError for any other text.
Currency StrToCurrency(QStringView text);
// The shortest form with ".": "12.5", "3".
QString DecimalToString(Currency value);
QString BoolToStr(bool value);

// Between the DOS (866) and Windows (1251) Cyrillic pages; a character that the other page lacks
// becomes "?", save for the few look-alikes that 1251 to 866 keeps.
uint8_t Char866To1251(uint8_t value);
QByteArray Str866To1251(QByteArrayView data);
uint8_t Char1251To866(uint8_t value);
QByteArray Str1251To866(QByteArrayView data);

}  // namespace tillon::driver
