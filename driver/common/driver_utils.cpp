#include "driver/common/driver_utils.h"

#include <array>
#include <cmath>

#include "driver/common/bin_utils.h"
#include "driver/common/resources.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/system.h"

namespace tillon::driver {
namespace {

constexpr QStringView kTableParamsKey = u"\\SOFTWARE\\KorvelT\\Fiskora\\TableParams";

// The value names of one table's window; "Heigth" is how the key has always been spelt.
struct PlaceNames {
  QString left, top, width, height;
};

PlaceNames NamesOf(int32_t table_number) {
  const QString prefix = u"Table" + QString::number(table_number) + u'.';
  return {prefix + u"Left", prefix + u"Top", prefix + u"Width", prefix + u"Heigth"};
}

// UModel of the device-type answer when the major and minor types are 0.
constexpr std::pair<int32_t, TDeviceModel> kModels[] = {
    {1, dmLumarKaz},  {2, dmBrenno1},   {3, dmCaslin},    {4, dmDorvan},   {5, dmEbrovan},
    {6, dmBrenno2},   {7, dmFenwyk},    {8, dmLumarBel},  {9, dmGantov1},  {10, dmHelvo},
    {11, dmEbrovan2}, {12, dmGantov2},  {14, dmFenwyk2},  {19, dmMivro},   {20, dmLurvik3},
    {21, dmLurvik4},  {22, dmNessa},    {23, dmOrvix2},   {24, dmOrvix1},  {25, dmOrvix4},
    {26, dmOrvix3},   {248, dmLurvik2}, {249, dmLurvik1}, {250, dmJuvela}, {252, dmKelda},
};

}  // namespace

QString Trim2(QStringView text) {
  QString result = Trim(text);
  const qsizetype zero = result.indexOf(QChar(0));
  if (zero >= 0) result.truncate(zero);
  return result;
}

QString GetTableName(QStringView text) {
  QString result = text.toString().toLower();
  if (!result.isEmpty()) result[0] = result[0].toUpper();
  return result;
}

QString GetCompName() {
  try {
    return ComputerName();
  } catch (const std::exception&) {
    return {};
  }
}

QString TimeToStr1C(DateTime time) { return time.Format(u"hh:nn:ss"); }

uint32_t ByteToTimeout(uint8_t value) {
  if (value <= 150) return value;
  if (value <= 249) return uint32_t{value} * 150 - 22350;
  return uint32_t{value} * 15000 - 3720000;
}

uint8_t TimeoutToByte(uint32_t timeout) {
  if (timeout <= 150) return static_cast<uint8_t>(timeout);
  if (timeout <= 15000) return static_cast<uint8_t>(Round2(timeout / 150.0) + 149);
  if (timeout <= 105000) return static_cast<uint8_t>(Round2(timeout / 15000.0) + 248);
  return static_cast<uint8_t>(timeout & 0xFF);
}

QByteArray GetStr2(QByteArrayView data, qsizetype length) {
  if (length < 0) length = 0;
  if (data.size() >= length) return data.first(length).toByteArray();
  return data.toByteArray() + QByteArray(length - data.size(), '\0');
}

TDeviceModel MetricsToModel(int32_t model, int32_t major_type, int32_t minor_type,
                            int32_t minor_protocol_version, int32_t major_protocol_version) {
  if (major_type == 5 && minor_type == 0 && model == 0) return dmIsmer;
  if (major_type != 0 || minor_type != 0) return dmUnknown;
  if (model == 0) return major_protocol_version == 1 && minor_protocol_version > 3 ? dmLumar4 : dmLumar3;
  for (const auto& [number, device_model] : kModels) {
    if (number == model) return device_model;
  }
  return dmUnknown;
}

int32_t ModelToDataSize(int32_t model) {
  switch (model) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 12: return 36;
    case 4:
    case 26: return 24;
    case 5: return 20;
    case 9:
    case 18: return 32;
    case 10:
    case 11: return 50;
    case 13:
    case 17: return 48;
    case 22: return 19;
    case 23: return 21;
    case 24: return 22;
    case 25: return 23;
    case 27: return 25;
    case 28: return 26;
    default: return 40;
  }
}

TECRDate Str2EcrDate(QByteArrayView data, qsizetype index) {
  auto at = [&](qsizetype pos) -> uint8_t {
    return pos >= 1 && pos <= data.size() ? static_cast<uint8_t>(data[pos - 1]) : 0;
  };
  return {.Day = at(index), .Month = at(index + 1), .Year = at(index + 2)};
}

void InvalidProp(QStringView name) {
  RaiseError(kInvalidProperty, Format(GetRes(u"Неверное значение свойства %s."), name));
}

void DrvCheck(const Variant& driver, int32_t code) {
  if (code != 0) RaiseError(code, driver.Get(u"ResultCodeDescription").ToText());
}

uint32_t DecodeTCPPort(uint8_t value) { return (value >> 4) * 4096u + 48u + (value & 0x0Fu); }

uint8_t EncodeTCPPort(uint32_t port) {
  return static_cast<uint8_t>((((port >> 12) & 0x0F) << 4) | (port & 0x0F));
}

std::optional<TWindowPlace> ReadTableWindowParams(int32_t table_number, RegistryRoot root) {
  try {
    UpdateRegistry(root, kTableParamsKey, [](RegistryKey&) {});
    const std::optional<RegistryKey> key = ReadRegistry(root, kTableParamsKey);
    if (!key) return std::nullopt;
    const PlaceNames names = NamesOf(table_number);
    const auto left = key->Integer(names.left), top = key->Integer(names.top);
    const auto width = key->Integer(names.width), height = key->Integer(names.height);
    if (!left || !top || !width || !height) return std::nullopt;
    return TWindowPlace{*left, *top, *width, *height};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void SaveTableWindowParams(int32_t table_number, const TWindowPlace& place, RegistryRoot root) {
  try {
    const PlaceNames names = NamesOf(table_number);
    UpdateRegistry(root, kTableParamsKey, [&](RegistryKey& key) {
      key.SetInteger(names.left, place.left);
      key.SetInteger(names.top, place.top);
      key.SetInteger(names.width, place.width);
      key.SetInteger(names.height, place.height);
    });
  } catch (const std::exception&) {
    // A window that opens where it likes next time is no reason to fail.
  }
}

void NTDeleteRegKey(QStringView key, RegistryRoot root) {
  try {
    DeleteRegistryKey(root, key);
  } catch (const std::exception&) {
    // A key that cannot be reached is left alone.
  }
}

}  // namespace tillon::driver
