// The check-active mode through tillhost, on a screen with a window manager: the host's devices
// are open while a window of the host's process is in front, and closed while another program's is.
#include "host/testing/till_host.h"
#include "platform/testing/test_window.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"
#include "stands/scanner/x_display.h"

namespace tillon::scanners {
namespace {

// Each driver's tests take ports of their own, as the tests may run at once.
struct Driver {
  const char* prog_id;
  int first_port;
};

class CheckActive : public testing::TestWithParam<Driver> {
 protected:
  CheckActive() { display_.StartWindowManager(); }

  bool Open(TillHost& host) { return host.Get("scanner", "DeviceEnabled") == 1; }
  bool AwaitOpen(TillHost& host, bool open) {
    return Eventually([&] { return Open(host) == open; });
  }
  // The host on the display, with a scanner at `port` open, and the windows of the host's process and
  // of another program.
  std::unique_ptr<TillHost> Host(int port) {
    auto host = std::make_unique<TillHost>(QStringList{},
                                           ProcessOptions{.environment = {{u"DISPLAY"_s, display_.Name()}}});
    host->Attach(GetParam().prog_id, "scanner");
    host->Set("scanner", "PortNumber", port);
    host->Set("scanner", "DeviceEnabled", true);
    EXPECT_TRUE(Open(*host));
    till_ = std::make_unique<TestWindow>(
        TestWindow::Options{.display = display_.Name(),
                            .caption = u"Касса"_s,
                            .process_id = static_cast<uint32_t>(host->Process().Id())});
    other_ = std::make_unique<TestWindow>(
        TestWindow::Options{.display = display_.Name(), .caption = u"Почта"_s, .process_id = 1});
    return host;
  }

  XDisplay display_;
  std::unique_ptr<TestWindow> till_, other_;
};

TEST_P(CheckActive, ClosesTheDevicesWhileAnotherProgramIsInFrontAndOpensThemWhenTheTillIs) {
  SerialScannerStand scanner(GetParam().first_port);
  const auto host = Host(GetParam().first_port);
  till_->Activate();
  host->Set("scanner", "CheckActive", true);
  EXPECT_EQ(host->Get("scanner", "ResultCode"), 0);
  EXPECT_EQ(host->Get("scanner", "CheckActive"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Open(*host));

  other_->Activate();
  EXPECT_TRUE(AwaitOpen(*host, false)) << "another program's window is in front";
  till_->Activate();
  EXPECT_TRUE(AwaitOpen(*host, true)) << "the till's window is in front again";
  till_->Minimize();
  EXPECT_TRUE(AwaitOpen(*host, false)) << "no window of the till's is in front";

  // Switched off, the mode opens what it closed and lets the devices be, whatever is in front.
  host->Set("scanner", "CheckActive", false);
  EXPECT_TRUE(Open(*host));
  other_->Activate();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Open(*host));
}

TEST_P(CheckActive, ADeviceThatTheCallerClosesStaysClosed) {
  SerialScannerStand scanner(GetParam().first_port + 1);
  const auto host = Host(GetParam().first_port + 1);
  other_->Activate();
  host->Set("scanner", "CheckActive", true);
  ASSERT_TRUE(AwaitOpen(*host, false));

  // Closed by the caller while check-active had it closed: the till's window brings no opening.
  host->Set("scanner", "DeviceEnabled", false);
  till_->Activate();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(Open(*host));
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, CheckActive,
                         testing::Values(Driver{"AddIn.Lazora45", 234}, Driver{"AddIn.Strobel", 236}),
                         [](const auto& info) { return info.index == 0 ? "Lazora" : "Strobel"; });

}  // namespace
}  // namespace tillon::scanners
