// A firmware update that moves the register stand to format 1.2: the operators' list of marking-code
// servers lives beside the driver's module, so this test is in the folder of its own.
#include <thread>

#include "driver/common/module_files.h"
#include "driver/engine/firmware_updater.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

TEST(FirmwareUpdateOnStandThreads, NewFirmwareOnFormat12ReRegistersTheRegisterAndStoresItsMarkingServer) {
  const QString servers = GetModulePath() + u"OFDServers.csv";
  ASSERT_TRUE(servers.endsWith(u"/bin/tests/engine_files/OFDServers.csv")) << servers;
  WriteFile(servers, "7700000009;km.other.test;1111\n7700000001;km.ofd.test;8888\n");
  const ScopeGuard remove([&] { RemoveFile(servers); });

  stand::RegisterStand stand({.tape_path = TestPath(u"tape.txt"_s)});
  const auto on_device = [&](auto action) {
    return stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  };
  on_device([](stand::FiscalRegister& device) { device.SetDocumentFormat(2); });  // the old firmware's
  stand.ServePty(3);
  const QString tool = TestPath(u"DFU/Util/dfu-util-static.exe"_s);
  WriteFile(tool, "#!/bin/sh\necho 'Download done.'; echo 'Done!'\n", true);

  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 0;
  printer.ConnectionParams().ComNumber = 3;
  printer.ConnectionParams().Timeout = 2000;
  printer.FileName = TestPath(u"upd_app.bin"_s);
  WriteFile(printer.FileName, QByteArray(4096, 'f'));
  printer.UpdateFirmwareMethod = 0;
  printer.FWUpdDelayBeforeWrite = 0;
  printer.FWUpdDelayBeforeSearch = 0;
  printer.FWUpdDelayAfterReboot = 0;
  printer.FWUpdWriteTimeout = 1;
  printer.FWUpdateFFDParams = 1;  // re-register, with no work modes of its own
  printer.FWUpdateFFDWaitInterval = 1;
  TFWUpdater& dfu = printer.FirmwareUpdater(0);
  dfu.DFUToolPath = tool;
  dfu.MakeEngine = [] {
    auto engine = std::make_unique<TFiscalPrinter>();
    engine->SetModelsFolder(TestPath());
    return engine;
  };

  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  // The register reaches the operator by itself: each report is acknowledged as it waits.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (printer.GetUpdateFirmwareStatus() == 1 && std::chrono::steady_clock::now() < limit) {
    on_device([](stand::FiscalRegister& device) { device.AcknowledgeAll(); });
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(printer.GetUpdateFirmwareStatus(), 0) << printer.GetUpdateFirmwareStatusMessage();

  // The settlement-state report, then the re-registration report on its own, with reason 4.
  const auto documents = on_device([](stand::FiscalRegister& device) { return device.DriveDocuments(); });
  ASSERT_GE(documents.size(), 3u);
  EXPECT_EQ(documents[documents.size() - 2].type, 21);
  EXPECT_EQ(documents.back().type, 11);
  EXPECT_TRUE(documents.back().tlv.contains(QByteArray::fromHex("4d04 0100 04")))
      << documents.back().tlv.toHex().toStdString();
  EXPECT_EQ(on_device([](stand::FiscalRegister& device) { return device.RunCount(0xFF05); }), 0);
  const auto cell = [&](const char* command) {
    return on_device(
        [&](stand::FiscalRegister& device) { return device.Execute(QByteArray::fromHex(command)); });
  };
  EXPECT_EQ(cell("1f 1e000000 11 0100 11"), QByteArray::fromHex("1f00 04"));
  QByteArray host("km.ofd.test");
  host.append(64 - host.size(), '\0');
  EXPECT_EQ(cell("1f 1e000000 13 0100 05"), QByteArray::fromHex("1f00") + host);
  EXPECT_EQ(cell("1f 1e000000 13 0100 06"), QByteArray::fromHex("1f00 b822"));
  const QString tape = QString::fromUtf8(ReadFile(TestPath(u"tape.txt"_s)));
  EXPECT_TRUE(tape.contains(u"ПРОИЗВЕДЕНА АВТОМАТИЧЕСКАЯ")) << tape.toStdString();
}

}  // namespace
}  // namespace tillon::driver
