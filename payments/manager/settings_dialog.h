// The manager's settings dialog over the live catalogue: pay types switched on and off, a module's
// own settings, the log settings and the about box.
#pragma once

#include "payments/manager/catalogue.h"

namespace tillon::tendora {

// Shows the dialog modally, then reloads the log settings. Raises NoDisplayError without a display.
void ShowDllForm(TDllManager& manager);

}  // namespace tillon::tendora
