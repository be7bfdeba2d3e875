#include "platform/ui/application.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QWidget>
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
