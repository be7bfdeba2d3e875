#include "driver/model/firmware_update_params.h"

#include "driver/common/driver_types.h"
#include "driver/common/logger.h"
#include "driver/common/module_files.h"
#include "driver/model/storage_type.h"
#include "platform/core/error.h"
#include "platform/storage/registry.h"

namespace tillon::driver {
namespace {

const TLogger& Logger() {
  static const TLogger logger(u"TFirmwareUpdateParams"_s);
  return logger;
}

template <class T>
T Required(const std::optional<T>& value, QStringView name) {
  if (!value) throw Error(u"Value \"" + name.toString() + u"\" not found");
  return *value;
}

}  // namespace

void TFirmwareUpdateParams::SetDefaults() {
  Enabled = false;
  ServerUrl = u"http://127.0.0.1:8888/check_firmware"_s;
  PollInterval = 15;
  LocalPath = GetModulePath();
  FWUpdateSource = 0;
  FWUpdateMethod = 0;
}

void TFirmwareUpdateParams::Load() {
  SetDefaults();
  std::optional<RegistryKey> key;
  try {
    key = ReadRegistry(GetRegRootKey(GetStorageType()), QString::fromUtf16(kFWUpdatePluginKey));
  } catch (const std::exception& error) {
    // Settings that are there but cannot be read are not the defaults: the caller says so.
    Logger().Error(u"Ошибка чтения параметров: " + ErrorText(error));
    throw;
  }
  if (!key) return;
  try {
    Enabled = Required(key->Bool(u"Enabled"), u"Enabled");
    ServerUrl = Required(key->Text(u"ServerUrl"), u"ServerUrl");
    PollInterval = Required(key->Integer(u"PollInterval"), u"PollInterval");
    LocalPath = Required(key->Text(u"LocalPath"), u"LocalPath");
    FWUpdateSource = Required(key->Integer(u"FWUpdateSource"), u"FWUpdateSource");
    FWUpdateMethod = Required(key->Integer(u"FWUpdateMethod"), u"FWUpdateMethod");
  } catch (const std::exception& error) {
    Logger().Error(u"Ошибка чтения параметров: " + ErrorText(error));
  }
}

void TFirmwareUpdateParams::Save() const {
  try {
    UpdateRegistry(GetRegRootKey(GetStorageType()), QString::fromUtf16(kFWUpdatePluginKey),
                   [&](RegistryKey& key) {
                     key.SetBool(u"Enabled", Enabled);
                     key.SetText(u"ServerUrl", ServerUrl);
                     key.SetInteger(u"PollInterval", PollInterval);
                     key.SetText(u"LocalPath", LocalPath);
                     key.SetInteger(u"FWUpdateSource", FWUpdateSource);
                     key.SetInteger(u"FWUpdateMethod", FWUpdateMethod);
                   });
  } catch (const std::exception& error) {
    // The next reader would get the old values: the caller says so.
    Logger().Error(u"Ошибка записи параметров: " + ErrorText(error));
    throw;
  }
}

}  // namespace tillon::driver
