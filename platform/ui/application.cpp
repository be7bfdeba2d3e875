#include "platform/ui/application.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <clocale>
#include <string>

#include "platform/core/qt_messages.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/ui/russian_captions.h"

namespace tillon::ui {
namespace {

bool PlatformIsChosen() { return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"); }

// Qt keeps its sockets and locks in the session's runtime folder. A process started outside a
// desktop session (a service, a terminal over the network, a container) has none, so it gets one of
// its own in the state folder, private as the session's would be.
void ProvideRuntimeFolder() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QString folder = StateFolder() + u"/runtime";
  try {
    MakeFolders(folder);
  } catch (const std::exception&) {
    return;  // Qt then takes a folder of its own and says so in the log
  }
  if (QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

void MakeApplication() {
  RouteQtMessages();
  ProvideRuntimeFolder();
  // Qt aborts when no platform starts, hence the second one. It keeps both argc and argv.
  static char name[] = "tillon", option[] = "-platform", platforms[] = "xcb;offscreen";
  static char* argv[] = {name, PlatformIsChosen() ? nullptr : option, platforms, nullptr};
  static int argc = PlatformIsChosen() ? 1 : 3;

  const std::string host_locale = std::setlocale(LC_ALL, nullptr);
  new QApplication(argc, argv);
  std::setlocale(LC_ALL, host_locale.c_str());
  QApplication::setQuitOnLastWindowClosed(false);
}

// The thread that may show windows, or null.
const QThread* StartDisplay() {
  if (!QCoreApplication::instance()) MakeApplication();
  const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return nullptr;
  if (QApplication::platformName() == u"offscreen" && !PlatformIsChosen()) return nullptr;
  return application->thread();
}

}  // namespace

bool ReachDisplay() {
  static const QThread* const window_thread = StartDisplay();
  if (QThread::currentThread() != window_thread || !QCoreApplication::instance()) return false;
  InstallRussianCaptions();
  return true;
}

QWidget* DialogParent() {
  RequireDisplay();
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : QApplication::activeWindow();
}

// The window system may not yet have made a dialog just opened active, so the active window is taken
// only when the modal dialog is it or stands beneath it.
QWidget* WindowInFront() {
  RequireDisplay();
  QWidget* active = QApplication::activeWindow();
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || active == modal) return active ? active : modal;
  const QWindow* modal_window = modal->windowHandle();
  const QWindow* active_window = active ? active->windowHandle() : nullptr;
  if (modal_window && active_window && modal_window->isAncestorOf(active_window, QWindow::IncludeTransients))
    return active;
  return modal;
}

namespace {

// What the window manager has put round the window so far. While it is still making the frame, the
// frame can be smaller than the window inside it (a window manager may start with a frame of one pixel
// at the screen's corner), or be measured against a size of the window that is no longer its own: a
// frame with a side below zero is none yet.
QMargins FinishedFrame(const QWindow& window) {
  const QMargins frame = window.frameMargins();
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return {};
  return frame;
}

// The frame is known only once the window manager has put one round the window, some time after the
// showing: until then it is taken to be as wide as another window's of the program, and the place is
// mended when the frame turns out otherwise. A window whose frame is not known yet is placed by its
// inside, so the frame's share is added by hand.
class ScreenCentring : public QObject {
 public:
  explicit ScreenCentring(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

 private:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == &window_ && event->type() == QEvent::Show && !event->spontaneous()) {
      margins_ = Margins();
      Place();
      if (QWindow* handle = window_.windowHandle(); handle && handle != watched_) {
        handle->installEventFilter(this);
        watched_ = handle;
      }
    } else if (object == &window_ && event->type() == QEvent::Resize && window_.isVisible() &&
               window_.minimumSize() == window_.maximumSize()) {
      // A window of fixed size grows only with what it shows, as a wait window with a longer text:
      // it keeps its middle where it was put.
      Place();
    } else if ((object == watched_ && event->type() == QEvent::Expose) ||
               (object == &window_ && event->type() == QEvent::Move)) {
      const QMargins frame = watched_ ? FinishedFrame(*watched_) : QMargins();
      if (!frame.isNull() && frame != margins_) {
        margins_ = frame;
        Place();
      }
    }
    return false;
  }

  QMargins Margins() const {
    const QWindow* handle = window_.windowHandle();
    if (const QMargins frame = handle ? FinishedFrame(*handle) : QMargins(); !frame.isNull()) return frame;
    for (const QWindow* other : QGuiApplication::topLevelWindows()) {
      if (!other->isVisible() || other == handle) continue;
      if (const QMargins frame = FinishedFrame(*other); !frame.isNull()) return frame;
    }
    return {};
  }

  void Place() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    QRect frame(QPoint(), window_.size().grownBy(margins_));
    frame.moveCenter(screen->availableGeometry().center());
    // move() takes the frame's corner, as far as the window knows its frame.
    const QPoint known_frame = window_.geometry().topLeft() - window_.pos();
    window_.move(frame.topLeft() + QPoint(margins_.left(), margins_.top()) - known_frame);
  }

  QWidget& window_;
  QWindow* watched_ = nullptr;
  QMargins margins_;
};

}  // namespace

void CentreOnScreen(QWidget& window) { new ScreenCentring(window); }

QSize DialogUnitsToPixels(QSize units, const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s);
  const int across = (letters / 26 + 1) / 2;
  const int down = metrics.height();
  return {(units.width() * across + 2) / 4, (units.height() * down + 4) / 8};
}

int CaptionWidth(const QWidget& window) {
  QFont bold = window.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  return metrics.horizontalAdvance(window.windowTitle()) + 8 * metrics.height();
}

void SetBlankCaption(QWidget& window) { window.setWindowTitle(u" "_s); }

bool ShowingErrors(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const RefusedInput& refusal) {
    ShowMessage(u"Ошибка", refusal.Message(), refusal.ShownIcon());
    return false;
  } catch (const std::exception& error) {
    ShowError(u"Ошибка", ErrorText(error));
    return false;
  }
}

}  // namespace tillon::ui
