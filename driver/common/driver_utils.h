// Small conversions that many parts of the driver share: device time-out bytes, TCP port bytes,
// models from the device metrics, the invalid-property error, table window positions.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "driver/common/driver_error.h"
#include "driver/common/driver_types.h"
#include "platform/automation/variant.h"
#include "platform/storage/registry.h"

namespace tillon::driver {

// Without blanks and control characters at either end, then cut before the first zero character.
QString Trim2(QStringView text);
// Lower case with the first letter upper case: "Налоги".
QString GetTableName(QStringView text);
// This computer's name; empty when it cannot be read.
QString GetCompName();
// "hh:nn:ss".
QString TimeToStr1C(DateTime time);

// The register's one-byte time-out code and milliseconds: 0 to 150 as they are, then 300 to 15000
// in steps of 150, then 30000 to 105000 in steps of 15000. Any other time gives its low byte.
uint32_t ByteToTimeout(uint8_t value);
uint8_t TimeoutToByte(uint32_t timeout);

// Cut to `length` bytes, or padded with zero bytes.
QByteArray GetStr2(QByteArrayView data, qsizetype length);

// The model of the device-type answer; dmUnknown for a type the driver does not know.
TDeviceModel MetricsToModel(int32_t model, int32_t major_type, int32_t minor_type,
                            int32_t minor_protocol_version, int32_t major_protocol_version);
// Characters in a printed line of the model.
int32_t ModelToDataSize(int32_t model);

// The first three bytes from `index` (1-based) as day, month and year.
TECRDate Str2EcrDate(QByteArrayView data, qsizetype index);

// Raises EDriverError -9 "Неверное значение свойства <name>."
[[noreturn]] void InvalidProp(QStringView name);

// Raises EDriverError with `code` and the object's ResultCodeDescription when `code` is not 0.
void DrvCheck(const Variant& driver, int32_t code);
template <class Driver>
requires requires(const Driver& driver) { QString(driver.ResultCodeDescription()); }
void DrvCheck(const Driver& driver, int32_t code) {
  if (code != 0) RaiseError(code, driver.ResultCodeDescription());
}

// A TCP port from its one-byte code and back. The code keeps only bits 0 to 3 and 12 to 15, so
// most ports do not come back.
uint32_t DecodeTCPPort(uint8_t value);
uint8_t EncodeTCPPort(uint32_t port);

// Where the window of a device table was left, kept under "TableParams" of the driver's key.
struct TWindowPlace {
  int32_t left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const TWindowPlace&, const TWindowPlace&) = default;
};
// Nothing unless all four values are there and readable.
std::optional<TWindowPlace> ReadTableWindowParams(int32_t table_number, RegistryRoot root);
// Never raises.
void SaveTableWindowParams(int32_t table_number, const TWindowPlace& place, RegistryRoot root);

// Deletes the key with all its subkeys; a key that is not there is left alone.
void NTDeleteRegKey(QStringView key, RegistryRoot root);

}  // namespace tillon::driver
