// The engine's own search, over registers and silent lines: on the clock over in-memory ports, and
// once over pseudo terminals as the machine's ports.
#include "driver/engine/fiscal_printer.h"
#include "driver/engine/tests/line_driver.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

TEST(FindDevice, WithNoPortsNothingIsFound) {
  TFiscalPrinter printer;
  printer.ConnectionParams().Timeout = 777;
  EXPECT_EQ(printer.FindDeviceOn({}), -1);
  EXPECT_EQ(printer.ResultCode, -1);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет связи");
  EXPECT_EQ(printer.ConnectionParams().Timeout, 777);
}

// A silent line on COM2 and a register on COM4 that hears only 19200 baud, the third speed tried.
class FindDeviceOnTheClock : public testing::Test {
 protected:
  FindDeviceOnTheClock() {
    silent_->mute = true;
    printer.SetModelsFolder(TestPath());
    printer.ConnectionParams().Timeout = 777;
    printer.ConnectionParams().ComNumber = 9;
    printer.ConnectionParams().BaudRate = 6;
    printer.SetDriverFactory([this](int32_t, TConnectionParams* params) -> PrinterDriverPtr {
      if (params->ComNumber == 4) {
        register_->mute = params->BaudRate != 3;
        return std::make_unique<LineDriver>(register_, params);
      }
      if (params->ComNumber == 2) return std::make_unique<LineDriver>(silent_, params);
      NoHardwareError();
    });
  }

  ManualClock clock_;
  std::shared_ptr<MemoryRegisterPort> silent_ =
      std::make_shared<MemoryRegisterPort>(clock_, stand::LinkProtocol::kV1);
  std::shared_ptr<MemoryRegisterPort> register_ =
      std::make_shared<MemoryRegisterPort>(clock_, stand::LinkProtocol::kV1);
  TFiscalPrinter printer;
};

TEST_F(FindDeviceOnTheClock, TheFirstRegisterThatAnswersIsKeptWithItsPortAndSpeed) {
  const Milliseconds start = Ticks();
  ASSERT_EQ(printer.FindDeviceOn({{u"COM2"_s, 2}, {u"COM4"_s, 4}}), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 4);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 3);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 777);
  // Every speed of the silent line and two of the register's are waited out at the search's own
  // 100 ms a read, not at the caller's time-out: 12 tries in far less than 12 of those.
  EXPECT_LT(Ticks() - start, 12 * 777ms) << (Ticks() - start).count();
  EXPECT_EQ(printer.GetECRStatus(), 0) << "the register found is in force";
}

TEST_F(FindDeviceOnTheClock, NothingAnsweringBringsTheSettingsBackWithTheLastResult) {
  EXPECT_EQ(printer.FindDeviceOn({{u"COM2"_s, 2}}), -1);
  EXPECT_EQ(printer.ResultCodeDescription, u"Нет связи");
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 9);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 6);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 777);
  EXPECT_FALSE(silent_->written.isEmpty()) << "the line was asked";
}

TEST(FindDevice, FindsARegisterOnAMachinePort) {
  stand::RegisterStand device({.line_speed = 4800});  // the second speed tried
  device.ServePty(4);
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionParams().ComNumber = 9;
  ASSERT_EQ(printer.FindDeviceOn({{u"COM4"_s, 4}}), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 4);
  EXPECT_EQ(printer.ConnectionParams().BaudRate, 1);
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
}

}  // namespace
}  // namespace tillon::driver
