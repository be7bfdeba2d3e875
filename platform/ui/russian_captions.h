#pragma once

namespace tillon::ui {

// Puts Qt's own texts (standard buttons, the file chooser, edit menus, a printer's page setup)
// into Russian, once.
void InstallRussianCaptions();

}  // namespace tillon::ui
