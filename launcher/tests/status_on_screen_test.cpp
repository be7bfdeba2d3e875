// The status window as the cashier sees it on a screen with a window manager, while the launcher
// works and takes no events: what the server shows, not what the window would draw offscreen.
#include <QFile>
#include <QImage>
#include <thread>

#include "launcher/tests/launch_fixture.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/scanner/x_display.h"

namespace tillon::posgate {
namespace {

class StatusOnScreen : public LaunchTest {
 protected:
  StatusOnScreen() {
    display_.StartWindowManager();
    QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
    ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
    QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  std::unique_ptr<ChildProcess> Start() {
    return std::make_unique<ChildProcess>(
        u"env"_s,
        QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"DISPLAY="_s + display_.Name(), App(u"Posgate"_s),
                    u"-d"_s},
        ProcessOptions{.input = ChildStream::kDiscarded, .output = ChildStream::kDiscarded});
  }

  // A screen that the window's 166 by 88 dialog units of its 20-point font fit.
  XDisplay display_{{}, {}, {1024, 768}};
};

struct Look {
  double white = 0;  // the share of white pixels
  int red = 0;       // pixels of the red warning
};

Look LookAt(const std::vector<uint32_t>& pixels) {
  Look look;
  int white = 0;
  for (const uint32_t pixel : pixels) {
    const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    if (pixel == 0xFFFFFF) ++white;
    if (r > 200 && g < 90 && b < 90) ++look.red;
  }
  look.white = static_cast<double>(white) / static_cast<double>(pixels.size());
  return look;
}

// A maintenance task of four seconds: the window that the launcher showed before it is white with
// the red warning on the screen, at two looks 1.2 s apart, while the launcher waits for the task.
TEST_F(StatusOnScreen, TheWindowIsDrawnWhileATaskRuns) {
  const QString started = TestPath(u"task-started"_s);
  const QString script = TestPath(u"task.sh"_s);
  ReplaceFile(script, "touch '" + started.toUtf8() + "'\nsleep 4\n");
  Set(u"proc_shedule"_s, u"regtask_opertype_0"_s, u"2"_s);  // a system command
  Set(u"proc_shedule"_s, u"regtask_cmdstr_0"_s, u"/bin/sh "_s + script);
  Set(u"proc_shedule"_s, u"regtask_shedule_0"_s, u"0"_s);  // at every start
  Set(u"proc_shedule"_s, u"regtask_runtype_0"_s, u"0"_s);
  Client("finish=EXIT\nrun_ms=200\n");
  const auto posgate = Start();
  ASSERT_TRUE(Eventually([&] { return FileExists(started); })) << "the task did not start";

  // The middle of the window in the middle of the screen, clear of the border.
  const QRect inside(512 - 300, 384 - 130, 600, 260);
  for (const auto wait : {500ms, 1200ms}) {
    std::this_thread::sleep_for(wait);
    const std::vector<uint32_t> pixels = TestWindow::ScreenPixels(display_.Name(), inside);
    const Look look = LookAt(pixels);
    EXPECT_GT(look.white, 0.6) << "after " << wait.count() << " ms";
    EXPECT_GT(look.red, 300) << "after " << wait.count() << " ms";
    const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS");
    if (!folder.isEmpty() && wait == 1200ms) {
      const QRect screen(0, 0, 1024, 768);
      const std::vector<uint32_t> all = TestWindow::ScreenPixels(display_.Name(), screen);
      QImage image(screen.width(), screen.height(), QImage::Format_RGB32);
      std::memcpy(image.bits(), all.data(), all.size() * 4);
      image.save(folder + u"/posgate_status_screen.png"_s);
    }
  }
  EXPECT_FALSE(FileExists(Db(u"1cv8-stand.runs"_s))) << "the client ran before the task ended";
  EXPECT_TRUE(posgate->Wait(Deadline::After(30s)).has_value());
}

}  // namespace
}  // namespace tillon::posgate
