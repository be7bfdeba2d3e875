#pragma once

namespace tillon::ui {

// Puts Qt's own texts (standard buttons, the file chooser, the font and colour dialogs, edit menus,
// a printer's page setup) into Russian, once.
void InstallRussianCaptions();

}  // namespace tillon::ui
