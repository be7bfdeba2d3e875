// The driver in tillhost reaching its register through the remote driver server, on a screen with a
// window manager: the server is told the caption of the host's main window behind the one in front.
#include "host/testing/till_host.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"
#include "stands/remote_server/remote_server_stand.h"
#include "stands/scanner/x_display.h"

namespace tillon {
namespace {

TEST(RemoteServerConnect, TellsTheServerTheCaptionOfTheHostsMainWindowBehindTheActiveOne) {
  XDisplay display;
  display.StartWindowManager();
  stand::RegisterStand device;
  stand::RemoteServerStand server;
  server.AddPort(3, device);
  const uint16_t port = server.Serve();

  const QString long_caption(300, u'Я');
  const struct {
    const char* name;
    QString main_caption;
    bool dialog_in_front;  // an owned dialog of the main window, else the main window itself
    bool other_in_front;   // another program's window
    QString sent;
  } cases[] = {
      {"a dialog in front", u"Касса №1 — Розница"_s, true, false, u"Касса №1 — Розница"_s},
      {"the main window in front", u"Касса №2"_s, false, false, u"Касса №2"_s},
      {"a caption past 260 characters", long_caption, false, false, long_caption.left(260)},
      {"another program in front", u"Касса №3"_s, false, true, QString()},
  };
  QStringList expected;
  for (const auto& c : cases) {
    TillHost host({}, {.environment = {{u"DISPLAY"_s, display.Name()}}});
    const auto pid = static_cast<uint32_t>(host.Process().Id());
    TestWindow main({.display = display.Name(), .caption = c.main_caption, .process_id = pid});
    TestWindow dialog({.display = display.Name(),
                       .caption = u"Оплата"_s,
                       .process_id = pid,
                       .owner = main.Id(),
                       .dialog = true});
    TestWindow other({.display = display.Name(), .caption = u"Почта"_s, .process_id = 1});
    (c.other_in_front ? other : c.dialog_in_front ? dialog : main).Activate();

    host.New("Addin.Fiskora", "d");
    host.Set("d", "ConnectionType", 1);
    host.Set("d", "UseIPAddress", true);
    host.Set("d", "IPAddress", "127.0.0.1");
    host.Set("d", "TCPPort", port);
    host.Set("d", "ComNumber", 3);
    host.Set("d", "Timeout", 2000);
    EXPECT_EQ(host.Call("d", "Connect"), 0) << c.name << ": " << host.Get("d", "ResultCodeDescription");
    expected << c.sent;
    EXPECT_EQ(server.Applications(), expected) << c.name;
  }
}

}  // namespace
}  // namespace tillon
