// A top-level window that a test puts on a display (":N"; empty: the one DISPLAY names), with what a
// program's toolkit sets on its own windows: a caption, the process it belongs to, a dialog's frame and the
// window it belongs to. It speaks to the server over a connection of its own, so that what the
// system reads of it is what the server holds, not what the code under test wrote.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tillon {

class TestWindow {
 public:
  struct Options {
    QString display;
    QString caption;
    uint32_t process_id = 0;  // 0: the test's own process
    uint64_t owner = 0;       // the window it belongs to, as a dialog of a main window
    bool dialog = false;
  };

  // Shows it and waits until the window manager keeps it. Raises Error when it does not.
  explicit TestWindow(const Options& options);
  ~TestWindow();

  uint64_t Id() const { return id_; }

  // Makes it the one in front, as a click on it would, and waits until it is. Raises Error.
  void Activate();
  // Minimizes it, as its title bar's button would, and waits until it is. Raises Error.
  void Minimize();
  bool Minimized() const { return Minimized(display_, id_); }

  // The window in front of `display` now, 0 when none.
  static uint64_t Active(const QString& display);
  // The windows that the window manager keeps, from the bottom of the screen's stack to its top.
  static std::vector<uint64_t> Stacking(const QString& display);
  // Waits until the window manager has made `window` the one in front; false after half a minute.
  static bool AwaitActive(const QString& display, uint64_t window);
  // The caption that the window gives the window manager (_NET_WM_NAME).
  static QString Caption(const QString& display, uint64_t window);
  // The first window that the window manager keeps with this caption, 0 when none.
  static uint64_t Find(const QString& display, const QString& caption);
  // Whether the window is minimized.
  static bool Minimized(const QString& display, uint64_t window);
  // Whether a window manager has taken the screen of `display` (":N"): its check window names
  // itself on the root.
  static bool WindowManagerRunning(const QString& display);
  // The 32-bit values of the window's property `name` as the server holds them, whatever its type;
  // empty when the window has none.
  static std::vector<uint32_t> PropertyNumbers(const QString& display, uint64_t window, const char* name);
  // Where the window stands on the screen with the frame that the window manager put round it, as
  // the server holds it; an empty rectangle when the window is not there.
  static QRect FrameGeometry(const QString& display, uint64_t window);
  // FrameGeometry of the window of that caption once the window manager keeps it in one place for
  // 400 ms, serving the calling thread's events meanwhile; empty when no such window stays in 20 s.
  static QRect PlaceOnScreen(const QString& display, const QString& caption);
  // The pixels of `area` of the screen as the server shows them now, whatever window they belong
  // to: 0xRRGGBB, a row after another. Raises Error when the server gives none.
  static std::vector<uint32_t> ScreenPixels(const QString& display, const QRect& area);
  // The pixels of the caption's letters on the title bar that the window manager drew above the
  // window of that caption, once it stays in place: those as bright as white, the letters on an
  // active window's bar (its buttons are the same on every window). Two windows of one caption show
  // it whole alike; -1 when there is no such window or bar.
  static int CaptionPixels(const QString& display, const QString& caption);

 private:
  friend class TwoStepFrame;
  struct Connection;
  QString display_;
  std::unique_ptr<Connection> connection_;
  uint64_t id_ = 0;
};

// Plays a window manager that is slow to frame a top-level window of a display that has none: the
// window goes into a frame of one pixel at the screen's corner and is moved in it, which it hears of.
// Finish grows the frame to the window and moves it to `place`, and tells the window so, as a window
// manager must. With the end of this the window goes back to the screen where it stands.
class TwoStepFrame {
 public:
  // Raises Error when the display cannot be reached.
  TwoStepFrame(const QString& display, uint64_t window);
  ~TwoStepFrame();

  void Finish(QPoint place);

 private:
  std::unique_ptr<TestWindow::Connection> connection_;
  uint64_t window_ = 0, frame_ = 0;
};

}  // namespace tillon
