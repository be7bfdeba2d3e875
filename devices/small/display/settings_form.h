// The settings window of the customer display, which `ShowVisual` opens over the device list. Its
// widgets live in the GlintelDialogs module, loaded on first use.
#pragma once

#include "devices/small/display/device_list.h"

namespace tillon::glintel {

// Shows the window modally over `list`. Raises NoDisplayError when there is no display.
void ShowDisplaySettings(TLogDevList& list);

}  // namespace tillon::glintel
