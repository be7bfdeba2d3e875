// A keyboard-wedge scanner on a real X server: keys typed through XTest reach a window of the
// application, and the X11 key source takes a code's keys from it and gives a person's back.
#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include "devices/scanners/core/scaner.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"
#include "platform/testing/testing.h"
#include "stands/scanner/x_display.h"

namespace tillon::scanners {
namespace {

void Pump(Milliseconds span) {
  const Deadline deadline = Deadline::After(span);
  while (!deadline.Passed()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// Runs xdotool while the window thread goes on taking its keys.
void XDoTool(const QStringList& args) {
  ChildProcess tool(u"xdotool"_s, args,
                    {.input = ChildStream::kDiscarded, .output = ChildStream::kDiscarded});
  while (!tool.Wait(Deadline::After(2ms))) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

TILLON_TEST_CHILD(WedgeOnX11) {
  if (!ui::HasDisplay()) return 2;
  QLineEdit application;
  application.setGeometry(0, 0, 400, 100);
  application.show();
  application.activateWindow();
  application.setFocus();
  XDoTool({u"mousemove"_s, u"20"_s, u"20"_s});
  Pump(300ms);

  TScaner core;
  TScanerLink link;
  std::mutex mutex;
  QStringList codes;
  link.OnDataEvent = [&](const TEventRec& event) {
    const std::lock_guard guard(mutex);
    codes << event.ScanData;
  };
  link.SetScanerObj(&core);
  core.SetModel(ModelCode(TModel::mKeyScaner));
  TKvKeyHookDriver& driver = core.KeyHookDriver();
  for (int i = 1; i < driver.GetKBDevicesCount(); ++i) {
    if (driver.GetKBRecord(i)->FriendlyName == XDisplay::kXTestKeyboard)
      core.SetDeviceUniqueId(driver.GetKBDeviceUniqueId(i));
  }
  core.SetTimeDU(300);
  core.SetTimeDelta(300);
  core.SetDeviceEnabled(true);

  XDoTool({u"keydown"_s, u"a"_s, u"sleep"_s, u"0.5"_s, u"keyup"_s, u"a"_s, u"sleep"_s, u"0.5"_s});
  for (const Deadline focus = Deadline::After(10s); application.text().isEmpty() && !focus.Passed();)
    Pump(10ms);
  XDoTool({u"keydown"_s, u"b"_s, u"sleep"_s, u"0.5"_s, u"keyup"_s, u"b"_s, u"sleep"_s, u"0.5"_s});
  XDoTool({u"type"_s, u"--delay"_s, u"4"_s, u"4600000000017"_s});
  XDoTool({u"key"_s, u"Return"_s});
  Pump(500ms);
  XDoTool({u"keydown"_s, u"c"_s, u"sleep"_s, u"0.5"_s, u"keyup"_s, u"c"_s, u"sleep"_s, u"0.5"_s});
  Pump(800ms);

  const std::lock_guard guard(mutex);
  std::fprintf(stderr, "bound to %s; the application has \"%s\", 1C has \"%s\"\n",
               qPrintable(core.DeviceUniqueId()), qPrintable(application.text()),
               qPrintable(codes.join(u'|')));
  return application.text() == u"abc" && codes == QStringList{u"4600000000017"_s} ? 0 : 1;
}

TEST(KeyboardWedgeOnX11, TheApplicationGetsThePersonsKeysAndOneCTheCode) {
  const XDisplay display;
  const ProcessResult result =
      RunProcess(ProgramPath(), ChildArguments("WedgeOnX11"), {},
                 {.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}}});
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
}

}  // namespace
}  // namespace tillon::scanners
