// Where each plug-in keeps its settings: a key of its own, "\SOFTWARE\KorvelT\Fiskora\<Name>", under
// the driver's registry root (the local machine's or the user's, by the storage setting). A plug-in
// reads its key when it is made and again when the engine saves its parameters.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/storage/registry.h"

namespace tillon::driver {

QString PluginSettingsPath(QStringView Name);

// Nothing when the key does not exist. Raises what the registry raises.
std::optional<RegistryKey> ReadPluginSettings(QStringView Name);

// Changes the key, made when missing, and stores it at once. Raises what the registry raises.
void WritePluginSettings(QStringView Name, const std::function<void(RegistryKey&)>& Change);

}  // namespace tillon::driver
