// Windows put in the middle of the screen, on a real X server whose window manager frames them slowly.
#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/core/clock.h"
#include "platform/io/prompts.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/scanner/x_display.h"

namespace tillon::ui {
namespace {

QWidget* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) return widget;
  }
  return nullptr;
}

// A frame still in the making is smaller than the window inside it: the window takes it for no frame,
// and keeps its place in the middle. Failures go to the standard error output, and their count is the
// answer.
TILLON_TEST_CHILD(CentredThroughAFrameInTheMaking) {
  if (!HasDisplay()) return 100;
  const QString display = qEnvironmentVariable("DISPLAY");
  WaitWindow wait({.text = u"Ждите ответа банка"_s, .popup = true});
  QWidget* window = ShownWindow();
  if (!window) {
    std::fprintf(stderr, "no wait window\n");
    return 1;
  }
  const QRect screen = window->screen()->geometry();
  if (const QString faults = ScreenPlaceFaults(window->winId(), screen, false); !faults.isEmpty()) {
    std::fprintf(stderr, "before the frame: %s\n", qPrintable(faults));
    return 1;
  }
  const QPoint asked = SettledFrame(window->winId()).topLeft();
  TwoStepFrame frame(display, window->winId());
  // The window has heard of its move into the frame once it no longer takes itself to be where it was.
  for (const Deadline deadline = Deadline::After(20s); window->windowHandle()->position() == asked;) {
    if (deadline.Passed()) {
      std::fprintf(stderr, "the window never heard of its frame\n");
      return 1;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents();
  QGuiApplication::sync();
  frame.Finish(asked);
  if (const QString faults = ScreenPlaceFaults(window->winId(), screen, false); !faults.isEmpty()) {
    std::fprintf(stderr, "in its frame: %s\n", qPrintable(faults));
    return 1;
  }
  return 0;
}

TEST(ScreenCentring, TakesAFrameSmallerThanTheWindowForNone) {
  const XDisplay display({}, {}, {1024, 768});
  const auto [exit_code, errors] = display.RunChild("CentredThroughAFrameInTheMaking");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

}  // namespace
}  // namespace tillon::ui
