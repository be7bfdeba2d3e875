// "Поиск оборудования": the machine's COM ports probed speed by speed for a register; the port the
// user picks, with the speed and password found, becomes the driver's connection.
#pragma once

#include "driver/automation/fiskora_dialogs.h"

namespace tillon::driver::dialogs {

void ShowFindDlg(const DialogContext& context, int connection_type);
// "Настройки поиска": the probe's time-out and whether a search starts at once.
void ShowSearchSettingsDlg(const DialogContext& context);

}  // namespace tillon::driver::dialogs
