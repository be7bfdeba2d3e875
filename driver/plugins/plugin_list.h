// The driver's plug-ins and its cash-control module, handed to the engine as the module loads.
#pragma once

namespace tillon::driver {

// Installs the makers of every plug-in this build holds (each plug-in adds its own line).
void InstallDriverPlugins();

}  // namespace tillon::driver
