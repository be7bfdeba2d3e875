/*
 * Checks that one printer object can take commands from two threads at the same time. The first
 * test puts a wrapper around the in-memory driver, which raises a shared flag if a second send
 * starts while one is still running. The second test runs the same pair of status commands over a
 * TCP link to the register stand and compares run counts taken before and after. In both, the
 * threads must be joined before the results are read, and a count of nonzero result codes shows
 * whether a command got a wrong or missing answer.
 */
#include <atomic>
#include <thread>

#include "driver/engine/tests/engine_fixture.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

// A driver that fails the test when two commands are in it at once.
class ExclusiveDriver final : public IPrinterDriver {
 public:
  // The counter and the flag belong to the test and are held by reference, so they can still be
  // read there after the factory has handed the driver to the engine.
  ExclusiveDriver(MemoryDevice& device, std::atomic<int>& inside, std::atomic<bool>& overlapped)
      : inner_(device), inside_(inside), overlapped_(overlapped) {}
  void Send(TCommandRec& command) override {
    // fetch_add returns the value before the addition: the first sender sees 0, and a second one
    // arriving before the matching fetch_sub sees 1 and sets the flag.
    if (inside_.fetch_add(1) != 0) overlapped_ = true;
    // Giving up the time slice here widens the window in which an unguarded second thread would
    // enter.
    std::this_thread::yield();
    inner_.Send(command);
    inside_.fetch_sub(1);
  }
  void Connect() override {}
  void Disconnect() override {}
  QString ServerVersion() override { return {}; }
  void OpenCheck(int, int) override {}
  void CloseCheck(int) override {}
  void LockPort() override {}
  // The port calls go through to the inner driver, so the engine sees its real open state.
  void OpenPort() override { inner_.OpenPort(); }
  void ClosePort() override { inner_.ClosePort(); }
  void UnlockPort() override {}
  void AdminUnlockPorts() override {}
  void Sync() override {}
  QString GetPortName() override { return {}; }
  QString GetPortNames() override { return {}; }
  bool GetPortOpened() override { return inner_.GetPortOpened(); }
  bool GetPortLocked() override { return false; }
  bool IsCommandBuffered() override { return false; }
  void AdminUnlockPort(int) override {}

 private:
  MemoryDriver inner_;
  std::atomic<int>& inside_;
  std::atomic<bool>& overlapped_;
};

TEST(EngineThreads, CommandsOfTwoThreadsNeverInterleave) {
  MemoryDevice device;
  device.Answer(0xFC, MetricsAnswer());
  device.Answer(0x11, LongStatusAnswer());
  device.Answer(0x10, Hex("1000") + QByteArray(14, '\0'));
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.SetDriverFactory([&](int32_t, TConnectionParams*) {
    return std::make_unique<ExclusiveDriver>(device, inside, overlapped);
  });
  ASSERT_EQ(printer.GetDeviceMetrics(), 0);
  std::atomic<int> failures{0};
  std::jthread first([&] {
    for (int i = 0; i < 200; ++i) failures += printer.GetECRStatus() != 0;
  });
  std::jthread second([&] {
    for (int i = 0; i < 200; ++i) failures += printer.GetShortECRStatus() != 0;
  });
  // Both threads must end before the flag, the failure count and the list of received commands are
  // read.
  first.join();
  second.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(failures, 0);
  // One metrics request plus 200 commands from each thread makes 401, so nothing was lost or sent
  // twice.
  EXPECT_EQ(device.received.size(), 401u);
}

// The same over the real link: every command of either thread reaches the register once, and every
// answer goes back to the thread that asked.
TEST(EngineThreads, TwoThreadsShareOneLinkToTheRegister) {
  stand::RegisterStand stand({.protocol = stand::LinkProtocol::kV2});
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 6;
  printer.ConnectionParams().ProtocolType = 1;
  printer.ConnectionParams().Timeout = 2000;
  printer.ConnectionParams().UseIPAddress = true;
  printer.ConnectionParams().IPAddress = u"127.0.0.1"_s;
  printer.ConnectionParams().TCPPort = stand.ServeTcp();
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  const auto runs = [&](uint16_t code) {
    return stand.With(
        [&](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(code); });
  };
  // Connecting may itself ask for a status, so the counts are taken after it and only the
  // difference is checked.
  const int long_before = runs(0x11), short_before = runs(0x10);
  std::atomic<int> failures{0};
  {
    // The threads live in an inner block because a jthread joins in its destructor: at the closing
    // brace both are finished and the counts are final.
    std::jthread first([&] {
      for (int i = 0; i < 50; ++i) failures += printer.GetECRStatus() != 0;
    });
    std::jthread second([&] {
      for (int i = 0; i < 50; ++i) failures += printer.GetShortECRStatus() != 0;
    });
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(runs(0x11) - long_before, 50);
  EXPECT_EQ(runs(0x10) - short_before, 50);
}

}  // namespace
}  // namespace tillon::driver
