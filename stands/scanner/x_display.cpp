#include "stands/scanner/x_display.h"

#include <QCoreApplication>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"

namespace tillon {

namespace {

QString SocketOf(int number) { return u"/tmp/.X11-unix/X"_s + QString::number(number); }
QString LockOf(int number) { return u"/tmp/.X"_s + QString::number(number) + u"-lock"_s; }

}  // namespace

XDisplay::XDisplay(const QString& authority, const QStringList& runner, QSize screen) {
  // A display number that no other test process here takes at the same time: tests that start
  // together may still pick the same free number, and the server that loses it ends, so the next
  // free one is tried.
  const int first = 90 + static_cast<int>(QCoreApplication::applicationPid() % 400);
  for (int number = first; number < first + 5000; ++number) {
    if (FileExists(SocketOf(number))) continue;
    QStringList args{u":"_s + QString::number(number), u"-screen"_s, u"0"_s,
                     QString::number(screen.width()) + u'x' + QString::number(screen.height()) + u"x24"_s,
                     u"-nolisten"_s, u"tcp"_s,
                     // A server that reset when its last client left would refuse the next one for
                     // that while.
                     u"-noreset"_s};
    if (!authority.isEmpty()) args << u"-auth"_s << authority;
    args.prepend(u"Xvfb"_s);
    args = runner + args;
    auto server = std::make_unique<ChildProcess>(args.takeFirst(), args,
                                                 ProcessOptions{.input = ChildStream::kDiscarded,
                                                                .output = ChildStream::kDiscarded,
                                                                .error_output = ChildStream::kDiscarded});
    bool ended = false;
    for (const Deadline deadline = Deadline::After(10s); !FileExists(SocketOf(number));) {
      if (server->Wait(Deadline::After(20ms))) {
        ended = true;
        break;
      }
      if (deadline.Passed()) throw Error(u"Xvfb did not start on :" + QString::number(number));
    }
    // The socket may be another test's server that took the number first: the lock names the
    // server that holds it.
    if (ended || TryReadFile(LockOf(number)).value_or(QByteArray()).trimmed().toInt() != server->Id())
      continue;
    number_ = number;
    name_ = u":"_s + QString::number(number);
    server_ = std::move(server);
    return;
  }
  throw Error(u"Xvfb found no free display from :" + QString::number(first));
}

XDisplay::~XDisplay() {
  window_manager_.reset();  // before its server, so that it does not end on a lost display
  // A killed server leaves its socket and lock behind, which would keep the number from later tests.
  server_.reset();
  RemoveFile(LockOf(number_));
  RemoveFile(SocketOf(number_));
}

void XDisplay::StartWindowManager() {
  // A home of its own, so that no user's configuration of it takes part.
  const QString home = TestPath(u"openbox-home"_s);
  MakeFolders(home);
  window_manager_ = std::make_unique<ChildProcess>(
      u"openbox"_s, QStringList{u"--sm-disable"_s},
      ProcessOptions{.environment = {{u"DISPLAY"_s, name_}, {u"HOME"_s, home}, {u"XDG_CONFIG_HOME"_s, home}},
                     .input = ChildStream::kDiscarded,
                     .output = ChildStream::kPiped,
                     .error_output = ChildStream::kPiped});
  for (const Deadline deadline = Deadline::After(30s); !TestWindow::WindowManagerRunning(name_);) {
    const std::optional<int> ended = window_manager_->Wait(Deadline::After(20ms));
    if (deadline.Passed() || ended) {
      throw Error(u"openbox did not start on " + name_ +
                  (ended ? u" (ended with "_s + QString::number(*ended) + u")"_s : u""_s) + u": " +
                  QString::fromLocal8Bit(window_manager_->ReadAll(Deadline::After(100ms))) +
                  QString::fromLocal8Bit(window_manager_->ReadAllErrors(Deadline::After(100ms))));
    }
  }
  // It names itself before it has read its settings; a window that it takes shows it at work.
  try {
    TestWindow({.display = name_, .caption = u"openbox-ready"_s});
  } catch (const Error& error) {
    const std::optional<int> ended = window_manager_->Wait(Deadline::After(20ms));
    throw Error(error.Message() + (ended ? u" (ended with "_s + QString::number(*ended) + u")"_s : u""_s) +
                u": " + QString::fromLocal8Bit(window_manager_->ReadAll(Deadline::After(100ms))) +
                QString::fromLocal8Bit(window_manager_->ReadAllErrors(Deadline::After(100ms))));
  }
}

std::pair<int, QString> XDisplay::RunChild(const char* child) const {
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments(child), {},
                 // No session bus: on a display the bus library would start one, whose thread in Qt
                 // may still hold its messages when the child ends, which the leak check counts.
                 {.environment = {{u"DISPLAY"_s, name_},
                                  {u"QT_QPA_PLATFORM"_s, u"xcb"_s},
                                  {u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s}},
                  .error_output = ChildStream::kPiped});
  return {result.exit_code, QString::fromUtf8(result.error_output)};
}

QRect SettledFrame(uint64_t window) {
  using namespace std::chrono_literals;
  const QString display = qEnvironmentVariable("DISPLAY");
  QRect place;
  Deadline still = Deadline::After(400ms);
  for (const Deadline deadline = Deadline::After(20s); !deadline.Passed() && !still.Passed();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QRect now = TestWindow::FrameGeometry(display, window);
    if (now != place || now.isEmpty()) still = Deadline::After(400ms);
    place = now;
  }
  return place;
}

QString ScreenPlaceFaults(uint64_t window, const QRect& screen, bool titled) {
  constexpr uint32_t kDecorations = 2;
  const QString display = qEnvironmentVariable("DISPLAY");
  const QRect frame = SettledFrame(window);
  if (frame.isEmpty()) return u"not on the screen"_s;
  QStringList faults;
  const std::vector<uint32_t> motif = TestWindow::PropertyNumbers(display, window, "_MOTIF_WM_HINTS");
  const bool decorated = motif.size() < 3 || (motif[0] & kDecorations) == 0 || motif[2] != 0;
  if (!titled && decorated) faults << u"asks for decorations"_s;
  // A frame no taller than the window itself has no title bar.
  const std::vector<uint32_t> extents = TestWindow::PropertyNumbers(display, window, "_NET_FRAME_EXTENTS");
  const bool bar = extents.size() >= 4 && extents[2] > 0;
  if (!titled && bar) faults << u"a title bar of "_s + QString::number(extents[2]) + u" px"_s;
  if (titled && !bar) faults << u"no title bar"_s;
  const QString where =
      QString::asprintf("at %d,%d %dx%d", frame.x(), frame.y(), frame.width(), frame.height());
  const QPoint off = frame.center() - screen.center();
  if (std::abs(off.x()) > 1 || std::abs(off.y()) > 1)
    faults << where + QString::asprintf(", %+d,%+d off the middle", off.x(), off.y());
  return faults.join(u", ");
}

void XDisplay::XDoTool(const QStringList& args) const {
  const ProcessResult result = RunProcess(u"xdotool"_s, args, {}, {.environment = {{u"DISPLAY"_s, name_}}});
  if (result.exit_code != 0)
    throw Error(u"xdotool " + args.join(u' ') + u": " + QString::fromUtf8(result.error_output));
}

void XDisplay::SetProductIds(const QString& device, int vendor, int product) const {
  const QStringList args{u"set-prop"_s,          u"--type=int"_s,         u"--format=32"_s,        device,
                         u"Device Product ID"_s, QString::number(vendor), QString::number(product)};
  const ProcessResult result = RunProcess(u"xinput"_s, args, {}, {.environment = {{u"DISPLAY"_s, name_}}});
  if (result.exit_code != 0)
    throw Error(u"xinput " + args.join(u' ') + u": " + QString::fromUtf8(result.error_output));
}

}  // namespace tillon
