// Logical devices: numbered, named connection profiles of the driver, up to 256 a workplace, kept
// in the registry beside the engine's settings. A client reads and edits one device at a time
// through the list's working (LD*) fields; the engine copies the active device into its
// connection settings.
//
// Registry: "\SOFTWARE\KorvelT\Fiskora\Logical Devices" holds "Number" (the current device) and a
// subkey a device, named by its position from "0". A save replaces the whole key in one
// transaction, so a load after it gives exactly the saved list, and readers in other processes see
// either the old list or the new one.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/common/logger.h"
#include "driver/model/sealed_password.h"
#include "platform/storage/registry.h"

namespace tillon::driver {

inline constexpr int kMaxLogicDevices = 256;
inline constexpr char16_t kLogicDevicesKey[] = u"\\SOFTWARE\\KorvelT\\Fiskora\\Logical Devices";

// The fields of one device; in the list they are the working properties.
struct TLogicDeviceData {
  QString LDName;
  int32_t LDNumber = 0;
  QString LDEscapeIP;
  int32_t LDTCPPort = 0, LDTimeout = 0;
  QString LDIPAddress;
  int32_t LDBaudRate = 0, LDComNumber = 0, LDEscapePort = 0;
  QString LDComputerName;
  bool LDUseIPAddress = false;
  int32_t LDEscapeTimeout = 0, LDConnectionType = 0;
  // Only in memory: a load gives the values of a new device again.
  int32_t LDCharLineLength = 0, LD1CUserPassword = 0, LD1CAdminPassword = 0;
  bool LD1CIsFiscalCheck = false, LD1CIsReturnCheck = false, LD1CIsOpenedCheck = false;
  std::array<int32_t, 4> LD1CTax{};
  bool LD1CCloseSession = false;
  int32_t LD1CNonFiscalCheckNumber = 0;
  QString LD1CSerialNumber;
  int32_t LD1CLineLength = 0;
  bool LD1CTaxProgrammed = false;
  std::array<QString, 3> LD1CPayNames;
  bool LD1CPayProgrammed = false, LD1CCapOpenCheck = false, LD1CCapGetShortECRStatus = false,
       LD1CPrintLogo = false;
  int32_t LD1CLogoSize = 0, LDTaxPassword = 0;
  bool LDIsEnteredTaxPassword = false;
  // Stored again.
  int32_t LDSysAdminPassword = 0, LDProtocolType = 0;
};

class TLogicDevices;

class TLogicDevice : public TLogicDeviceData {
 public:
  // The values of a new device, numbered with the list's first free number.
  void SetDefaults(int32_t number);
  // The 15 stored values; a value that is there but of another type raises. The system
  // administrator's password is stored sealed (see sealed_password.h): a sealed one that does not
  // open leaves the factory password.
  void LoadParams(const RegistryKey& key, const TLogicDevices& owner);
  // Gives the reason when the password, changed, could not be sealed and was not stored.
  QString SaveParams(RegistryKey& key);
  // The registry subkey the device was loaded from or last saved to; empty for a new device.
  const QString& KeyName() const { return FKeyName; }
  RegistryRoot RootKey() const { return FRootKey; }
  void SetKey(const QString& name, RegistryRoot root) {
    FKeyName = name;
    FRootKey = root;
  }
  // Deletes that subkey, when there is one, with all under it.
  void DeleteRegKey() const;

 private:
  TLogger FLogger{u"TLogicDevice"_s};
  TSealedPassword FSysAdminSealed;
  QString FKeyName;
  RegistryRoot FRootKey = RegistryRoot::kCurrentUser;
};

class TLogicDevices {
 public:
  TLogicDevices();

  // The working properties.
  TLogicDeviceData LD;
  int32_t LDIndex = 0;
  int32_t ActiveLDNumber = 0;

  int Count() const { return static_cast<int>(FItems.size()); }
  TLogicDevice& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  // A new device with the values of a new device, appended.
  TLogicDevice& Add();
  void Clear() { FItems.clear(); }
  void Sort();
  // The smallest number from 1 upwards that no device has.
  int32_t GetFreeNumber() const;
  TLogicDevice* ItemByNumber(int32_t number) const;
  int IndexOf(const TLogicDevice& device) const;
  bool ValidLDIndex() const { return LDIndex >= 0 && LDIndex < Count(); }
  // Raises -9 naming the first working property out of range; `adding` also binds the limit of
  // 256 devices.
  void CheckParams(bool adding) const;
  // Every field into the working properties, the number included.
  void DeviceToParams(const TLogicDevice& device);
  // Every working property into the device except its number.
  void ParamsToDevice(TLogicDevice& device) const;

  // The operations clients call; each raises -9 naming a property and then changes nothing.
  void EnumLD();
  void GetParamLD();
  void SetParamLD();
  void GetActiveLD();
  void AddLD();
  void DeleteLD();

  // Storage type as the storage-type file keeps it. Load always ends with at least one device and
  // an active one, also when it raises; Save replaces the stored list with this one, and raises
  // once it is stored when a changed password could not be sealed, naming the devices.
  void Load(int32_t storage_type);
  void Save(int32_t storage_type);

 private:
  TLogicDevice& Find(int32_t number, const QString& property) const;

  TLogger FLogger{u"TLogicDevices"_s};
  std::vector<std::unique_ptr<TLogicDevice>> FItems;
};

}  // namespace tillon::driver
