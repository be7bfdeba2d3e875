// Where the driver's settings dialog and its about box stand on a real screen with a window
// manager: in the middle of the screen, frame and all, whatever window they are opened over.
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <cstdio>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/x_display.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// Where the window manager keeps the window of that caption, frame and all, once it stays there.
QRect PlaceOnScreen(const QString& caption) {
  const QString display = qEnvironmentVariable("DISPLAY");
  QRect place;
  Deadline still = Deadline::After(400ms);
  for (const Deadline deadline = Deadline::After(20s); !deadline.Passed() && !still.Passed();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const uint64_t window = TestWindow::Find(display, caption);
    const QRect now = window ? TestWindow::FrameGeometry(display, window) : QRect();
    if (now != place || now.isEmpty()) still = Deadline::After(400ms);
    place = now;
  }
  return place;
}

// The settings dialog and the about box, opened through the driver over a window in a corner of
// the screen and then over none. Failures go to the standard error output, and their count is the
// answer.
TILLON_TEST_CHILD(PlacesOfTheDriversDialogs) {
  if (!ui::HasDisplay()) return 100;
  UseOwnDriverModule();
  const IFiskora49 driver = Fiskora_create();
  int failures = 0;
  QDialog page;
  page.setWindowTitle(u"Страница"_s);
  page.setGeometry(0, 0, 180, 120);
  page.show();
  PlaceOnScreen(u"Страница"_s);
  const QPoint middle = page.screen()->geometry().center();
  ui::DialogDriver user;
  const auto expect_in_the_middle = [&](const QString& caption) {
    user.Expect([&, caption](ui::Window& form) {
      const QRect place = PlaceOnScreen(caption);
      const QPoint off = place.center() - middle;
      if (place.isEmpty() || std::abs(off.x()) > 1 || std::abs(off.y()) > 1) {
        std::fprintf(stderr, "%s at %d,%d %dx%d, the middle of the screen %d,%d\n", qPrintable(caption),
                     place.x(), place.y(), place.width(), place.height(), middle.x(), middle.y());
        ++failures;
      }
      form.Widget().close();
    });
  };
  for (const bool over_page : {true, false}) {
    if (over_page) {
      page.activateWindow();
      TestWindow::AwaitActive(qEnvironmentVariable("DISPLAY"), page.winId());
    } else {
      page.hide();
    }
    expect_in_the_middle(u"Дополнительные параметры"_s);
    if (driver.Call(fk::ShowAdditionalParams) != 0) ++failures;
    expect_in_the_middle(u"О программе"_s);
    if (driver.Call(fk::AboutBox) != 0) ++failures;
  }
  return failures;
}

TEST(DriverDialogPlaces, TheSettingsDialogAndTheAboutBoxStandInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1280, 1024});
  display.StartWindowManager();
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments("PlacesOfTheDriversDialogs"), {},
                 {.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}},
                  .error_output = ChildStream::kPiped});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

}  // namespace
}  // namespace tillon::driver
