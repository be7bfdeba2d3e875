#include "driver/plugins/common/plugin_settings.h"

#include "driver/common/driver_types.h"
#include "driver/model/storage_type.h"
#include "platform/core/text.h"

namespace tillon::driver {

QString PluginSettingsPath(QStringView Name) { return u"\\SOFTWARE\\KorvelT\\Fiskora\\"_s + Name; }

std::optional<RegistryKey> ReadPluginSettings(QStringView Name) {
  return ReadRegistry(GetRegRootKey(GetStorageType()), PluginSettingsPath(Name));
}

void WritePluginSettings(QStringView Name, const std::function<void(RegistryKey&)>& Change) {
  UpdateRegistry(GetRegRootKey(GetStorageType()), PluginSettingsPath(Name), Change);
}

}  // namespace tillon::driver
