// The wait window that a payment module shows while it talks to its terminal or host: a pop-up with
// no title bar in the middle of the screen, as the modules' window templates have it. It has no
// Cancel: the exchange blocks the calling thread, and the window is painted when it shows and when
// its text changes. With no display it shows nothing. Making one reaches the display, so that a
// module whose object holds one loads the widgets when it is initialised rather than while it pays.
#pragma once

#include <QSize>
#include <QString>
#include <memory>

namespace tillon::ui {
class WaitWindow;
}

namespace tillon::payments {

class ModuleWaitWindow {
 public:
  // In the font of the module's template: `font_family`, of `font_points` or the application
  // font's size when 0; with a `template_size` in dialog units, of that size.
  explicit ModuleWaitWindow(QString font_family, int font_points = 0, QSize template_size = {});
  ~ModuleWaitWindow();

  // Shows the window with `text`, or changes its text when it shows already.
  void Show(QStringView text);
  // Without a window it does nothing.
  void SetText(QStringView text);
  void Close();
  bool IsShown() const { return window_ != nullptr; }
  // What the window says, or empty when it is closed.
  QString Text() const { return window_ ? text_ : QString(); }

 private:
  std::unique_ptr<ui::WaitWindow> window_;
  QString text_;
  QString font_family_;
  int font_points_;
  QSize template_size_;
};

}  // namespace tillon::payments
