// Captions as a real X server holds them, against what the tests read of a window offscreen.
#include <QDialog>

#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/window.h"
#include "stands/scanner/x_display.h"

namespace tillon::ui {
namespace {

// A window with an empty caption and one with a blank caption on the display: the server holds what
// ShownCaption says of each. Failures go to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(CaptionsOnTheServer) {
  if (!HasDisplay()) return 100;
  int failures = 0;
  QDialog empty, blank;
  SetBlankCaption(blank);
  for (QDialog* dialog : {&empty, &blank}) {
    dialog->show();
    const QString held = TestWindow::Caption(qEnvironmentVariable("DISPLAY"), dialog->winId());
    const QString shown = Window(*dialog).ShownCaption();
    if (held != shown) {
      std::fprintf(stderr, "the server holds \"%s\", the test reads \"%s\"\n", qPrintable(held),
                   qPrintable(shown));
      ++failures;
    }
    if (dialog == &blank && !held.trimmed().isEmpty()) {
      std::fprintf(stderr, "a blank caption shows \"%s\"\n", qPrintable(held));
      ++failures;
    }
  }
  return failures;
}

TEST(Captions, ABlankCaptionShowsNothingWhereAnEmptyOneShowsTheProgramsName) {
  const XDisplay display;
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments("CaptionsOnTheServer"), {},
                 {.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}},
                  .error_output = ChildStream::kPiped});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

}  // namespace
}  // namespace tillon::ui
