#include "driver/model/logic_devices.h"

#include <algorithm>

#include "driver/common/driver_error.h"
#include "driver/common/driver_types.h"
#include "driver/common/driver_utils.h"
#include "driver/common/resources.h"
#include "driver/model/installation_settings.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

const QString kKeyPath = QString::fromUtf16(kLogicDevicesKey);

std::optional<int32_t> ReadInt(const RegistryKey& key, const QString& name) {
  if (!key.Has(name)) return std::nullopt;
  const auto value = key.Integer(name);
  if (!value) throw Error(u"Invalid data type for '"_s + name + u"'"_s);
  return value;
}

std::optional<QString> ReadText(const RegistryKey& key, const QString& name) {
  if (!key.Has(name)) return std::nullopt;
  const auto value = key.Text(name);
  if (!value) throw Error(u"Invalid data type for '"_s + name + u"'"_s);
  return value;
}

}  // namespace

void TLogicDevice::SetDefaults(int32_t number) {
  static_cast<TLogicDeviceData&>(*this) = TLogicDeviceData{};
  LDNumber = number;
  LDName = GetRes(u"Устройство №") + QString::number(number);
  LDEscapeIP = u"127.0.0.1"_s;
  LDTCPPort = 1002;
  LDTimeout = 300;
  LDBaudRate = 1;
  LDComNumber = 1;
  LDEscapePort = 1000;
  LDComputerName = GetCompName();
  LDEscapeTimeout = 1000;
  LD1CUserPassword = FactoryOperatorPassword();
  LD1CAdminPassword = FactorySysAdminPassword();
  LD1CNonFiscalCheckNumber = 1;
  LD1CLineLength = 40;
  LD1CPayNames = {GetRes(u"ПЛАТ. КАРТОЙ"), GetRes(u"КРЕДИТОМ"), QString()};
  LDTaxPassword = FactoryTaxPassword();
  LDSysAdminPassword = FactorySysAdminPassword();
  FSysAdminSealed = {std::nullopt, LDSysAdminPassword};
}

void TLogicDevice::LoadParams(const RegistryKey& key, const TLogicDevices& owner) {
  FLogger.Debug(u"LoadParams");
  if (auto v = ReadText(key, u"Name"_s)) LDName = *v;
  if (auto v = ReadInt(key, u"TCPPort"_s)) LDTCPPort = *v;
  if (auto v = ReadText(key, u"IPAddress"_s)) LDIPAddress = *v;
  if (auto v = ReadInt(key, u"Number"_s)) {
    if (owner.ItemByNumber(*v) == nullptr) LDNumber = *v;
  }
  if (auto v = ReadInt(key, u"Timeout"_s)) LDTimeout = *v;
  if (auto v = ReadInt(key, u"Baudrate"_s)) LDBaudRate = *v;
  if (auto v = ReadText(key, u"ComputerName"_s)) LDComputerName = *v;
  if (auto v = ReadInt(key, u"ComNumber"_s)) LDComNumber = *v;
  if (auto v = ReadInt(key, u"ConnectionType"_s)) LDConnectionType = *v;
  if (auto v = ReadInt(key, u"UseIPAddress"_s)) LDUseIPAddress = *v != 0;
  if (auto v = ReadText(key, u"EscapeIP"_s)) LDEscapeIP = *v;
  if (auto v = ReadInt(key, u"EscapePort"_s)) LDEscapePort = *v;
  if (auto v = ReadInt(key, u"EscapeTimeout"_s)) LDEscapeTimeout = *v;
  if (const RegistryValue* v = key.Value(u"SysAdminPassword")) {
    const QString reason = LoadSealedPassword(*v, u"SysAdminPassword", LDSysAdminPassword, FSysAdminSealed);
    if (!reason.isEmpty()) FLogger.Debug(u"LoadParams SysAdminPassword: "_s + reason);
  }
  if (auto v = ReadInt(key, u"ProtocolType"_s)) LDProtocolType = *v;
}

QString TLogicDevice::SaveParams(RegistryKey& key) {
  QString unsaved;
  key.SetText(u"Name", LDName);
  key.SetInteger(u"TCPPort", LDTCPPort);
  key.SetText(u"IPAddress", LDIPAddress);
  key.SetInteger(u"Number", LDNumber);
  key.SetInteger(u"Timeout", LDTimeout);
  key.SetInteger(u"Baudrate", LDBaudRate);
  key.SetText(u"ComputerName", LDComputerName);
  key.SetInteger(u"ComNumber", LDComNumber);
  key.SetInteger(u"ConnectionType", LDConnectionType);
  key.SetInteger(u"UseIPAddress", LDUseIPAddress ? 1 : 0);
  key.SetText(u"EscapeIP", LDEscapeIP);
  key.SetInteger(u"EscapePort", LDEscapePort);
  key.SetInteger(u"EscapeTimeout", LDEscapeTimeout);
  if (auto stored = SaveSealedPassword(LDSysAdminPassword, FSysAdminSealed, unsaved))
    key.SetValue(u"SysAdminPassword", std::move(*stored));
  key.SetInteger(u"ProtocolType", LDProtocolType);
  return unsaved;
}

void TLogicDevice::DeleteRegKey() const {
  if (!FKeyName.isEmpty()) NTDeleteRegKey(FKeyName, FRootKey);
}

TLogicDevices::TLogicDevices() {
  LD.LDTCPPort = 7778;
  LD.LDBaudRate = 1;
  LD.LDComNumber = 1;
}

TLogicDevice& TLogicDevices::Add() {
  auto device = std::make_unique<TLogicDevice>();
  FItems.push_back(std::move(device));
  TLogicDevice& added = *FItems.back();
  added.SetDefaults(GetFreeNumber());
  return added;
}

void TLogicDevices::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& a, const auto& b) { return a->LDNumber < b->LDNumber; });
}

int32_t TLogicDevices::GetFreeNumber() const {
  for (int32_t number = 1;; ++number) {
    if (ItemByNumber(number) == nullptr) return number;
  }
}

TLogicDevice* TLogicDevices::ItemByNumber(int32_t number) const {
  for (const auto& device : FItems) {
    if (device->LDNumber == number) return device.get();
  }
  return nullptr;
}

int TLogicDevices::IndexOf(const TLogicDevice& device) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[static_cast<size_t>(i)].get() == &device) return i;
  }
  return -1;
}

void TLogicDevices::CheckParams(bool adding) const {
  if (static_cast<uint32_t>(LD.LDBaudRate) > 9) InvalidProp(u"LDBaudRate");
  if (LD.LDComNumber < 1 || LD.LDComNumber > 256) InvalidProp(u"LDComNumber");
  if (static_cast<uint32_t>(LD.LDConnectionType) > 6) InvalidProp(u"LDConnectionType");
  if (LD.LDTCPPort < 0) InvalidProp(u"LDTCPPort");
  if (adding && Count() >= kMaxLogicDevices) {
    RaiseError(kInvalidProperty, GetRes(u"Количество логических устройств не может быть больше 256."));
  }
}

void TLogicDevices::DeviceToParams(const TLogicDevice& device) { LD = device; }

void TLogicDevices::ParamsToDevice(TLogicDevice& device) const {
  const int32_t number = device.LDNumber;
  static_cast<TLogicDeviceData&>(device) = LD;
  device.LDNumber = number;
}

TLogicDevice& TLogicDevices::Find(int32_t number, const QString& property) const {
  TLogicDevice* device = ItemByNumber(number);
  if (device == nullptr) InvalidProp(property);
  return *device;
}

void TLogicDevices::EnumLD() {
  if (!ValidLDIndex()) InvalidProp(u"LDIndex");
  DeviceToParams(Items(LDIndex));
}

void TLogicDevices::GetParamLD() {
  TLogicDevice& device = Find(LD.LDNumber, u"LDNumber"_s);
  DeviceToParams(device);
  LDIndex = IndexOf(device);
}

void TLogicDevices::SetParamLD() {
  TLogicDevice& device = Find(LD.LDNumber, u"LDNumber"_s);
  CheckParams(false);
  ParamsToDevice(device);
}

void TLogicDevices::GetActiveLD() {
  TLogicDevice& device = Find(ActiveLDNumber, u"ActiveLDNumber"_s);
  LD.LDNumber = ActiveLDNumber;
  LDIndex = IndexOf(device);
}

void TLogicDevices::AddLD() {
  CheckParams(true);
  LD.LDCharLineLength = 0;
  TLogicDevice& device = Add();
  ParamsToDevice(device);
  Sort();
  LDIndex = IndexOf(device);
  LD.LDNumber = device.LDNumber;
}

void TLogicDevices::DeleteLD() {
  TLogicDevice& device = Find(LD.LDNumber, u"LDNumber"_s);
  if (device.LDNumber == ActiveLDNumber) ActiveLDNumber = 0;
  device.DeleteRegKey();
  FItems.erase(FItems.begin() + IndexOf(device));
  if (ValidLDIndex()) return;
  LDIndex = Count() - 1;
  if (ValidLDIndex()) DeviceToParams(Items(LDIndex));
}

void TLogicDevices::Load(int32_t storage_type) {
  Clear();
  LD.LDNumber = 0;
  const RegistryRoot root = GetRegRootKey(storage_type);
  struct Finish {
    TLogicDevices& list;
    ~Finish() {
      if (list.Count() > 0) {
        list.Sort();
        if (TLogicDevice* found = list.ItemByNumber(list.LD.LDNumber)) {
          list.LDIndex = list.IndexOf(*found);
        } else {
          list.LDIndex = 0;
          list.LD.LDNumber = list.Items(0).LDNumber;
        }
      } else {
        list.LD.LDNumber = list.Add().LDNumber;
      }
      const TLogicDevice* current = list.ItemByNumber(list.LD.LDNumber);
      list.DeviceToParams(*current);
      list.ActiveLDNumber = list.LD.LDNumber;
    }
  } finish{*this};
  // One snapshot: a save in another process is seen whole or not at all.
  const std::optional<RegistryKey> key = ReadRegistry(root, kKeyPath);
  if (!key) return;
  for (const QString& name : key->KeyNames()) {
    const RegistryKey* subkey = key->Find(name);
    if (subkey == nullptr) continue;
    TLogicDevice& device = Add();
    device.SetKey(kKeyPath + u'\\' + name, root);
    device.LoadParams(*subkey, *this);
  }
  if (auto number = ReadInt(*key, u"Number"_s)) LD.LDNumber = *number;
}

void TLogicDevices::Save(int32_t storage_type) {
  const RegistryRoot root = GetRegRootKey(storage_type);
  QStringList unsaved;
  QString reason;
  UpdateRegistry(root, kKeyPath, [&](RegistryKey& key) {
    unsaved.clear();
    // Subkeys left from an earlier, longer list would come back as devices at the next load.
    for (const QString& name : key.KeyNames()) key.RemoveKey(name);
    for (int i = 0; i < Count(); ++i) {
      if (const QString why = Items(i).SaveParams(key.Create(QString::number(i))); !why.isEmpty()) {
        unsaved << Items(i).LDName;
        reason = why;
      }
    }
    key.SetInteger(u"Number", LD.LDNumber);
  });
  // A later deletion removes the subkey that now holds the device, not the one it came from.
  for (int i = 0; i < Count(); ++i) Items(i).SetKey(kKeyPath + u'\\' + QString::number(i), root);
  // A password that the user changed and that was not stored is answered.
  if (!unsaved.isEmpty())
    throw Error(u"Logical Devices SysAdminPassword ("_s + unsaved.join(u", "_s) + u"): "_s + reason);
}

}  // namespace tillon::driver
