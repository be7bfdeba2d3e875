// Where the settings window stands on a real screen with a window manager: in the middle of the
// screen, frame and all.
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/x_display.h"

namespace tillon {
namespace {

// The window opened through ShowVisual. Failures go to the standard error output, and their count
// is the answer.
TILLON_TEST_CHILD(PlaceOfTheDisplaysSettingsWindow) {
  if (!ui::HasDisplay()) return 100;
  const Variant driver = CreateObject(u"Glintel.v1_2");
  const QString display = qEnvironmentVariable("DISPLAY");
  const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
  int failures = 1;  // until the window is seen
  ui::DialogDriver user;
  user.Expect([&](ui::Window& form) {
    --failures;
    // Where the window manager keeps it, once it stays there.
    QRect place;
    Deadline still = Deadline::After(400ms);
    for (const Deadline deadline = Deadline::After(20s); !deadline.Passed() && !still.Passed();) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      const uint64_t window = TestWindow::Find(display, form.Title());
      const QRect now = window ? TestWindow::FrameGeometry(display, window) : QRect();
      if (now != place || now.isEmpty()) still = Deadline::After(400ms);
      place = now;
    }
    const QPoint off = place.center() - middle;
    if (place.isEmpty() || std::abs(off.x()) > 1 || std::abs(off.y()) > 1) {
      std::fprintf(stderr, "%s at %d,%d %dx%d, the middle of the screen %d,%d\n", qPrintable(form.Title()),
                   place.x(), place.y(), place.width(), place.height(), middle.x(), middle.y());
      ++failures;
    }
    form.Widget().close();
  });
  driver.Call(u"ShowVisual");
  return failures;
}

TEST(GlintelSettings, TheWindowStandsInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments("PlaceOfTheDisplaysSettingsWindow"), {},
                 {.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}},
                  .error_output = ChildStream::kPiped});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

}  // namespace
}  // namespace tillon
