#pragma once

namespace tillon::ui {

// Puts Qt's own texts (standard buttons, the file chooser, edit menus) into Russian, once.
void InstallRussianCaptions();

}  // namespace tillon::ui
