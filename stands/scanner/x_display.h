// A virtual X server of its own for as long as this lives, and XTest typing on its keyboard: the
// real window system that keyboard-wedge scanners type into. Its keys all come from the server's
// "Virtual core XTEST keyboard".
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "platform/core/text.h"

namespace tillon {

class ChildProcess;

class XDisplay {
 public:
  inline static const QString kXTestKeyboard = u"Virtual core XTEST keyboard"_s;

  // Raises Error when the server does not come up. With an `authority` file (the cookie file that
  // clients name in XAUTHORITY) the server admits only the clients that show one of its cookies, or
  // that its access list names; without one, every local client. A `runner` is a command that runs
  // the server, which follows it with its arguments: a namespace of the test's own, say, whose
  // accounts the server then knows. The screen is 640 by 480 unless `screen` says otherwise.
  explicit XDisplay(const QString& authority = {}, const QStringList& runner = {}, QSize screen = {640, 480});
  ~XDisplay();

  // ":N", for DISPLAY.
  const QString& Name() const { return name_; }
  // Runs xdotool on this display to its end; raises Error when it fails.
  void XDoTool(const QStringList& args) const;
  // Gives an input device the vendor and product ids that an input driver of a real server gives
  // it ("Device Product ID"); the server keeps them while a client is connected. Raises Error when
  // the server refuses.
  void SetProductIds(const QString& device, int vendor, int product) const;
  // Starts openbox on this display and waits until it manages windows: the display then has a
  // window in front, and windows that ask to come forward are brought there. Raises Error when it
  // does not come up. It ends with the display.
  void StartWindowManager();
  // Runs the test program's piece `child` (TILLON_TEST_CHILD) on this display to its end, and gives
  // its exit code with its error output; raises Error when it cannot start.
  std::pair<int, QString> RunChild(const char* child) const;

 private:
  int number_ = 0;
  QString name_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> window_manager_;
};

// Where the window manager keeps the top-level `window` of the display that DISPLAY names, frame and
// all, once it has stayed there for 0.4 s; the program's events are handled meanwhile. An empty
// rectangle when it never shows.
QRect SettledFrame(uint64_t window);

// What keeps `window` from standing in the middle of `screen`, frame and all, to a pixel, and from
// having no title bar unless `titled`, as the server holds it; empty when nothing does.
QString ScreenPlaceFaults(uint64_t window, const QRect& screen, bool titled);

}  // namespace tillon
