// The program brings the client's window back to the front on a screen with a window manager,
// while another program's window has taken it or the cashier has minimized the client.
#include <QFile>

#include "launcher/tests/launch_fixture.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/scanner/x_display.h"

namespace tillon::posgate {
namespace {

constexpr char16_t kMain[] = u"1С:Предприятие — Касса";
constexpr char16_t kDialog[] = u"Смена не открыта";

class FrontWindow : public LaunchTest {
 protected:
  FrontWindow() {
    display_.StartWindowManager();
    QFile::link(BuildPath(u"lib"_s), TestPath(u"lib"_s));
    ReplaceFile(App(u"Posgate"_s), ReadFile(BuildPath(u"bin/Posgate"_s)));
    QFile::setPermissions(App(u"Posgate"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Set(u"advancedparams"_s, u"restorewindowtime"_s, u"1"_s);
  }

  std::unique_ptr<ChildProcess> Start() {
    return std::make_unique<ChildProcess>(
        u"env"_s,
        QStringList{u"-u"_s, u"QT_QPA_PLATFORM"_s, u"DISPLAY="_s + display_.Name(), App(u"Posgate"_s),
                    u"-d"_s},
        ProcessOptions{.input = ChildStream::kDiscarded, .output = ChildStream::kDiscarded});
  }
  uint64_t AwaitWindow(const QString& caption) {
    uint64_t window = 0;
    Eventually([&] { return (window = TestWindow::Find(display_.Name(), caption)) != 0; });
    return window;
  }

  XDisplay display_;
};

TEST_F(FrontWindow, TheClientsModalDialogOrElseItsMainWindowComesBack) {
  for (const bool with_dialog : {false, true}) {
    Client("finish=EXIT\nrun_ms=8000\nwindow=" + QString::fromUtf16(kMain).toUtf8() +
           (with_dialog ? "\ndialog=" + QString::fromUtf16(kDialog).toUtf8() : QByteArray()) + "\n");
    // Each round reads its own lines: the server may give the new client's windows the numbers
    // of the last one's.
    RemoveFile(Db(u"posgate.log"_s));
    const auto posgate = Start();
    const uint64_t main = AwaitWindow(QString::fromUtf16(kMain));
    ASSERT_NE(main, 0u) << "the client shows no window";
    const uint64_t expected = with_dialog ? AwaitWindow(QString::fromUtf16(kDialog)) : main;
    ASSERT_NE(expected, 0u);
    // A modal dialog asks to be the active window once it is on the screen; taken away before
    // that, the front would come back by the client's own doing, which the launcher leaves alone.
    ASSERT_TRUE(Eventually([&] { return FileExists(Db(u"1cv8-stand.shown"_s)); }))
        << "the client's windows never showed";

    TestWindow other({.display = display_.Name(), .caption = u"Почта"_s, .process_id = 1});
    other.Activate();
    EXPECT_TRUE(TestWindow::AwaitActive(display_.Name(), expected)) << "with a dialog: " << with_dialog;
    if (!with_dialog) {
      display_.XDoTool({u"windowminimize"_s, u"--sync"_s, QString::number(main)});
      // The window manager may leave a minimized window named the active one.
      EXPECT_TRUE(Eventually([&] {
        return !TestWindow::Minimized(display_.Name(), main) && TestWindow::Active(display_.Name()) == main;
      })) << "after the cashier minimized it";
    }
    EXPECT_TRUE(posgate->Wait(Deadline::After(30s)).has_value());
    // The dialog is the modal frame found, not a window that came along with the main one.
    const QString log = FromAnsi(ReadFile(Db(u"posgate.log"_s)));
    EXPECT_THAT(log, HasText(u"Восстановление окон: Главное: " + QString::number(main) + u"  Первое: "));
    EXPECT_THAT(log, HasText(u" Верхнее: " + QString::number(with_dialog ? expected : 0)));
  }
}

}  // namespace
}  // namespace tillon::posgate
