// Captions as a real X server holds them, against what the tests read of a window offscreen.
#include <QDialog>

#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/dialog_driver.h"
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

// Message boxes of short texts under captions that a narrow box would cut, each against a box of
// the same caption and a long text: the window manager draws the same letters on both. Failures go
// to the standard error output, and their count is the answer.
TILLON_TEST_CHILD(MessageBoxCaptionsShownWhole) {
  if (!HasDisplay()) return 100;
  int failures = 0;
  const QString wide(60, u'ж');
  for (const auto& [caption, text] :
       {std::pair{u"Posgate: Ошибка"_s, u"Нет связи"_s}, {u"Ошибка"_s, u"x"_s}}) {
    int pixels[2] = {};
    DialogDriver user;
    for (int& seen : pixels) {
      user.Expect([&seen, caption](Window& box) {
        seen = TestWindow::CaptionPixels(qEnvironmentVariable("DISPLAY"), caption);
        box.Press(u"OK");
      });
    }
    ShowMessage(caption, text);
    ShowMessage(caption, wide);
    if (pixels[0] <= 0 || pixels[0] != pixels[1]) {
      std::fprintf(stderr, "\"%s\" over \"%s\": %d bright pixels on its title bar, %d over a wide box\n",
                   qPrintable(caption), qPrintable(text), pixels[0], pixels[1]);
      ++failures;
    }
  }
  return failures;
}

TEST(Captions, AMessageBoxIsWideEnoughForTheWindowManagerToShowItsCaptionWhole) {
  XDisplay display({}, {}, {1024, 768});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("MessageBoxCaptionsShownWhole");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

}  // namespace
}  // namespace tillon::ui
