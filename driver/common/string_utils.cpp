#include "driver/common/string_utils.h"

#include <array>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

QByteArray PadLeft(QByteArrayView data, qsizetype length, char fill) {
  if (length < 0) length = 0;
  if (data.size() >= length) return data.first(length).toByteArray();
  return QByteArray(length - data.size(), fill) + data.toByteArray();
}

QByteArray PadRight(QByteArrayView data, qsizetype length, char fill) {
  if (length < 0) length = 0;
  if (data.size() >= length) return data.first(length).toByteArray();
  return data.toByteArray() + QByteArray(length - data.size(), fill);
}

// Each byte to the byte of the same character in the other page, through the text.
using Table = std::array<uint8_t, 256>;

Table MakeTable(QString (*from)(QByteArrayView), QByteArray (*to)(QStringView)) {
  Table table{};
  for (int byte = 0; byte < 256; ++byte) {
    const QString character = from(QByteArray(1, static_cast<char>(byte)));
    const QByteArray other = to(character);
    const bool lost = other.size() != 1 || (other[0] == '?' && character != u"?");
    table[byte] = lost ? '?' : static_cast<uint8_t>(other[0]);
  }
  return table;
}

const Table& Table866To1251() {
  static const Table table = MakeTable(FromOem, ToAnsi);
  return table;
}

const Table& Table1251To866() {
  static const Table table = [] {
    Table result = MakeTable(FromAnsi, ToOem);
    result[0x82] = ',';
    result[0x92] = ',';
    result[0xBD] = 'j';
    result[0xBE] = 's';
    return result;
  }();
  return table;
}

QByteArray Map(QByteArrayView data, const Table& table) {
  QByteArray result(data.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < data.size(); ++i)
    result[i] = static_cast<char>(table[static_cast<uint8_t>(data[i])]);
  return result;
}

}  // namespace

QByteArray AddLeadingZeros(QByteArrayView data, qsizetype length) { return PadLeft(data, length, '0'); }
QByteArray AddLeadingZerobytes(QByteArrayView data, qsizetype length) { return PadLeft(data, length, '\0'); }
QByteArray AddFinalSpaces(QByteArrayView data, qsizetype length) { return PadRight(data, length, ' '); }
QByteArray AddFinalZeroByts(QByteArrayView data, qsizetype length) { return PadRight(data, length, '\0'); }

bool IsDigit(QChar key) { return (key >= u'0' && key <= u'9') || key.unicode() == 8 || key.unicode() == 12; }

std::optional<QString> GetSubString(QStringView data, int index, QStringView delimiters) {
  if (index < 1) return std::nullopt;
  int piece = 1;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= data.size(); ++i) {
    if (i < data.size() && !delimiters.contains(data[i])) continue;
    if (piece == index) return data.sliced(start, i - start).toString();
    ++piece;
    start = i + 1;
  }
  return std::nullopt;
}

QString GetString(QStringView data, int index, QStringView delimiters) {
  return GetSubString(data, index, delimiters).value_or(QString());
}

int32_t GetInteger(QStringView data, int index, QStringView delimiters) {
  const std::optional<QString> piece = GetSubString(data, index, delimiters);
  return piece ? StrToInt(*piece) : 0;
}

QString CurrencyToStr(Currency value) { return value.ToFixed(2, u'.'); }

Currency StrToCurrency(QStringView text) { return Currency::Parse(text, u'.', Rounding::kHalfEven); }

QString DecimalToString(Currency value) { return value.ToString(u'.'); }

QString BoolToStr(bool value) { return value ? u"True"_s : u"False"_s; }

uint8_t Char866To1251(uint8_t value) { return Table866To1251()[value]; }
QByteArray Str866To1251(QByteArrayView data) { return Map(data, Table866To1251()); }
uint8_t Char1251To866(uint8_t value) { return Table1251To866()[value]; }
QByteArray Str1251To866(QByteArrayView data) { return Map(data, Table1251To866()); }

}  // namespace tillon::driver
