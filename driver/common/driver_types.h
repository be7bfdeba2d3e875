// The driver's shared types and its folders.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/date_time.h"
#include "platform/storage/registry.h"

namespace tillon::driver {

// The device models, by the number that the device metrics map to.
enum TDeviceModel : uint8_t {
  dmUnknown = 0,
  dmLumar3 = 1,
  dmLumar4 = 2,
  dmLumarKaz = 3,
  dmBrenno1 = 4,
  dmCaslin = 5,
  dmDorvan = 6,
  dmEbrovan = 7,
  dmEbrovan2 = 8,
  dmBrenno2 = 9,
  dmFenwyk = 10,
  dmFenwyk2 = 11,
  dmLumarBel = 12,
  dmGantov1 = 13,
  dmGantov2 = 14,
  dmHelvo = 15,
  dmIsmer = 16,
  dmJuvela = 17,
  dmKelda = 18,
  dmLurvik1 = 19,
  dmLurvik2 = 20,
  dmLurvik3 = 21,
  dmMivro = 22,
  dmLurvik4 = 23,
  dmNessa = 24,
  dmOrvix2 = 25,
  dmOrvix1 = 26,
  dmOrvix4 = 27,
  dmOrvix3 = 28,
};

// A device's date and time, one byte a field; the year counts from 2000.
struct TECRDate {
  uint8_t Day = 0, Month = 0, Year = 0;
};
struct TECRTime {
  uint8_t Hour = 0, Min = 0, Sec = 0;
};
struct TECRDateTime {
  uint8_t Day = 0, Month = 0, Year = 0, Hour = 0, Min = 0, Sec = 0;
};

inline bool DRV_SUCCESS(int32_t value) { return value == 0; }

// HKEY_LOCAL_MACHINE for 0, HKEY_CURRENT_USER for any other type.
RegistryRoot GetRegRootKey(int32_t root_key_type);

// The automation zero when the date or the time is invalid.
DateTime ECRDateTimeToDateTime(const TECRDateTime& value);

// Names the driver's module, whose file, folder and version are the driver's own: the module that
// holds `address`. The driver object's module names itself as it loads; the last one named holds.
void SetDriverModule(const void* address);
// The full path of the driver's module; the program's while none is named (a program that makes
// engines of its own).
QString GetDllFileName();
// The driver's per-user folder, "KORVEL-T/Fiskora" in the user's application data, made when
// missing. A folder that cannot be made is left missing; the caller fails when it opens a file.
QString GetUserKorvelPath();
// "Fiskora.log" in the "Logs" folder of the per-user folder, which is made when missing.
QString GetDefaultLogFileName();
// "Tables" in the per-user folder; not made here.
QString GetBackupTablesPath();

}  // namespace tillon::driver
