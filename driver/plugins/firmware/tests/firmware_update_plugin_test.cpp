// The plug-in over an engine whose register lives in memory, with the local folder as its source.
#include <QDir>
#include <QFile>

#include "driver/engine/tests/engine_fixture.h"
#include "driver/plugins/firmware/firmware_update_plugin.h"
#include "platform/core/clock.h"

namespace tillon::driver {
namespace {

QByteArray FieldAnswer() { return Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("0110"); }

class FirmwarePluginThreads : public EngineTest {
 protected:
  FirmwarePluginThreads() {
    device.Answer(0xFC, MetricsAnswer(1, 12, 0));
    device.Answer(0x11, LongStatusAnswer(123));
    device.Answer(0x2E, FieldAnswer());
    device.Answer(0x1F, Hex("1f00") + QByteArray("KEYS"));
    device.Answer(0x41, Hex("4100 1e"));
    device.Answer(0x10, Hex("1000 1e 0000 04 00 00 00 00 00 00 00 00 00 00 00"));
    QDir().mkpath(TestPath(u"firmware/20990101"_s));
    QFile file(TestPath(u"firmware/20990101/upd_app.bin"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The engine's update itself is tested with the engine; here its run ends at once.
    printer.FirmwareUpdater(0).MakeEngine = []() -> std::unique_ptr<TFiscalPrinter> {
      throw Error(u"no register behind this test"_s);
    };
  }

  void Settings(bool enabled) {
    TFirmwareUpdateParams params;
    params.Enabled = enabled;
    params.FWUpdateSource = 2;
    params.LocalPath = TestPath(u"firmware"_s);
    params.PollInterval = 1;
    params.Save();
  }

  // Waits for the service's first check.
  void WaitForTheOffer(TFirmwareUpdatePlugin& plugin) {
    const Deadline limit = Deadline::After(10s);
    while (!plugin.Service().Offer().UpdateAvailable && !limit.Passed()) std::this_thread::sleep_for(5ms);
  }
};

TEST_F(FirmwarePluginThreads, OffSendsNothingAndStartsNoService) {
  Settings(false);
  TFirmwareUpdatePlugin plugin(printer);
  plugin.AfterCommand(0x11);
  EXPECT_TRUE(device.received.empty());
  EXPECT_FALSE(plugin.Service().Started());
}

TEST_F(FirmwarePluginThreads, AnOrdinaryUpdateWaitsForTheShiftClosingReport) {
  Settings(true);
  TFirmwareUpdatePlugin plugin(printer);
  plugin.AfterCommand(0x11);
  ASSERT_TRUE(plugin.Connected()) << printer.ResultCodeDescription;
  EXPECT_TRUE(plugin.Service().KKTWithKeys);
  WaitForTheOffer(plugin);
  ASSERT_TRUE(plugin.Service().Offer().UpdateAvailable);
  printer.FileName.clear();
  plugin.AfterCommand(0x11);
  EXPECT_TRUE(printer.FileName.isEmpty());
  plugin.AfterCommand(0x41);
  EXPECT_EQ(printer.FileName, TestPath(u"firmware/20990101/upd_app.bin"_s));
  // The engine's update started: the service stops until the next successful command.
  EXPECT_FALSE(plugin.Connected());
  EXPECT_FALSE(plugin.Service().Started());
  const Deadline limit = Deadline::After(10s);
  while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Ошибка обновления: no register behind this test");
}

TEST_F(FirmwarePluginThreads, AFailedCommandOrARunningUpdateLeavesThePluginIdle) {
  Settings(true);
  TFirmwareUpdatePlugin plugin(printer);
  printer.ResultCode = 0x33;
  plugin.AfterCommand(0x11);
  EXPECT_TRUE(device.received.empty());
  EXPECT_FALSE(plugin.Connected());
}

}  // namespace
}  // namespace tillon::driver
