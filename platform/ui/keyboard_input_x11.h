// The keyboard source of an application on X11: the application's own key events, which its event
// filter holds back, with the keyboard of each named by the XInput2 raw event that comes first.
#pragma once

namespace tillon {
class KeyboardSource;
}

namespace tillon::ui {

// Made on the first call, on the window thread, and never freed; null when the application does not
// run on X11 or the server lacks XInput2.
KeyboardSource* X11Keyboards();

}  // namespace tillon::ui
