#pragma once

#include <QSize>
#include <functional>

#include "platform/core/error.h"
#include "platform/io/prompts.h"

class QFont;
class QWidget;

namespace tillon::ui {

// Stands behind HasDisplay: makes the application on the first call, unless the host has one, and
// never frees it.
bool ReachDisplay();

// The window over which a new dialog belongs, or null. Raises NoDisplayError, so a dialog that takes
// this as its parent needs no other check.
QWidget* DialogParent();

// The window that takes the user's input now: the active one, unless a modal dialog shuts it out,
// and then that dialog. A window that stands over the modal dialog (made its transient, as a progress
// window of the dialog's work is) is in front of it. Null when none. Raises NoDisplayError.
QWidget* WindowInFront();

// Gives the window a caption that shows empty. The window system shows the program's name in place
// of an empty one.
void SetBlankCaption(QWidget& window);

// Puts the frame of the top-level `window` in the middle of its screen each time it is shown, over
// whatever window it belongs to, and again when a window of fixed size changes its size to fit what
// it shows.
void CentreOnScreen(QWidget& window);

// The pixels of `units` dialog units of `font`, as window templates measure: a quarter of the font's
// mean letter width across and an eighth of its height down.
QSize DialogUnitsToPixels(QSize units, const QFont& font);

// The width that a window manager's title bar needs to show the caption of `window` whole: the
// caption in the bar's letters, taken to be the window's own in bold (no smaller than a window
// manager's usual), with the room of eight lines' height for the bar's icon, buttons and margins.
int CaptionWidth(const QWidget& window);

// What a dialog says of input it refuses, shown in a box titled "Ошибка" with `icon`.
class RefusedInput : public Error {
 public:
  RefusedInput(QStringView message, Icon icon) : Error(message), icon_(icon) {}
  Icon ShownIcon() const { return icon_; }

 private:
  Icon icon_;
};

// Runs the handler of a button. No exception may cross Qt's event loop, so one that it raises is
// shown in an error box (RefusedInput with its own icon), and the result is false.
bool ShowingErrors(const std::function<void()>& action);

}  // namespace tillon::ui
