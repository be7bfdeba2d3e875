// A display's values in its registry key.
#pragma once

#include "devices/small/display/customer_display.h"
#include "platform/storage/registry.h"

namespace tillon::glintel {

// Sets what the key holds, through the setters, and last switches the device on or off by
// "Enabled". Raises what switching on raises.
void LoadDisplaySettings(TCustomerDisplay& display, const RegistryKey& key);
void SaveDisplaySettings(TCustomerDisplay& display, RegistryKey& key);

}  // namespace tillon::glintel
