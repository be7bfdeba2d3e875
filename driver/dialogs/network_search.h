// "Поиск оборудования (TCP)": the registers that announce themselves on the network, one row per
// serial number; the one picked becomes the address and port of the driver's TCP socket link.
#pragma once

#include "driver/automation/fiskora_dialogs.h"

namespace tillon::driver::dialogs {

void ShowFindDlgTCP(const DialogContext& context);

}  // namespace tillon::driver::dialogs
