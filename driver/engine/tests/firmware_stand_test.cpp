// A whole DFU update of the register stand on a pseudo terminal: the engine's start, the worker's
// own engine over the real link, a stand-in writer tool, and the tables that the new firmware lost
// written back from the backup.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "driver/engine/firmware_updater.h"
#include "driver/engine/tests/stand_fixture.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/testing/sweeps.h"

namespace tillon::driver {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FirmwareUpdateOnStandThreads : public EngineOnStandTest<> {
 protected:
  FirmwareUpdateOnStandThreads() : EngineOnStandTest({.tape_path = TestPath(u"tape.txt"_s)}, {.pty = 3}) {
    printer.FileName = TestPath(u"upd_app.bin"_s);
    QByteArray firmware;
    for (int i = 0; i < 491520; ++i) firmware += static_cast<char>((i * 7 + i / 256) & 0xFF);
    QFile file(printer.FileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();
    printer.UpdateFirmwareMethod = 0;
    printer.FWUpdDelayBeforeWrite = 0;
    printer.FWUpdDelayBeforeSearch = 0;
    printer.FWUpdDelayAfterReboot = 0;
    printer.FWUpdWriteTimeout = 1;
    TFWUpdater& dfu = printer.FirmwareUpdater(0);
    // The tool is a wrapper that finds the writer beside itself by its own path. The writer takes
    // the file only once the test has played the new firmware's loss of settings, so that nothing
    // here hangs on how fast the machine is.
    const QString tool = TestPath(u"DFU/Util/dfu-util-static.exe"_s);
    QDir().mkpath(QFileInfo(tool).absolutePath());
    const auto write_script = [](const QString& path, const QByteArray& text) {
      QFile script(path);
      EXPECT_TRUE(script.open(QIODevice::WriteOnly));
      script.write(text);
      script.close();
      script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    };
    write_script(tool,
                 "#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "echo \"$0 $1 $2\" >> \"$here/args\"\n"
                 "exec \"$here/dfu-writer\" \"$@\"\n");
    write_script(TestPath(u"DFU/Util/dfu-writer"_s),
                 "#!/bin/sh\n"
                 "n=0; while [ ! -e go ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done\n"
                 "cp \"$2\" flashed.bin && { echo 'Download done.'; echo 'Done!'; exit 0; }\n"
                 "echo 'Cannot write'; echo 'failed'; exit 74\n");
    dfu.DFUToolPath = tool;
    dfu.MakeEngine = [] {
      auto engine = std::make_unique<TFiscalPrinter>();
      engine->SetModelsFolder(TestPath());
      return engine;
    };
  }

  // Table 1, row 1, field 2 (0 as the register is made), as the register answers it.
  QByteArray AdvertSetting() {
    return With([](stand::FiscalRegister& device) { return device.Execute(Hex("1f 1e000000 01 0100 02")); });
  }
  bool WaitForFirmwareMode(const Deadline& limit) {
    while (With([](stand::FiscalRegister& device) { return device.FirmwareModeEntries(); }) == 0) {
      if (limit.Passed()) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // Until the driver has read the register's answer to the entry into its loader and started the
  // tool: a line that goes before then fails the update as a lost link, not a register gone.
  bool WaitForTheTool(const Deadline& limit) {
    while (!QFile::exists(TestPath(u"DFU/Util/args"_s))) {
      if (limit.Passed()) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  void LetTheToolWrite() { QFile(TestPath(u"DFU/Util/go"_s)).open(QIODevice::WriteOnly); }
};

TEST_F(FirmwareUpdateOnStandThreads, WritesTheFileRestoresTheTablesAndHandsTheRegisterBack) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(
      With([](stand::FiscalRegister& device) { return device.Execute(Hex("1e 1e000000 01 0100 02 01")); }),
      Hex("1e00"));
  printer.OFDExchangeSuspended = false;
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 1);

  // Once the register has gone into its loader, its commands are refused, and the new firmware has
  // lost the setting.
  const Deadline limit = Deadline::After(60s);
  ASSERT_TRUE(WaitForFirmwareMode(limit));
  ASSERT_EQ(printer.GetUpdateFirmwareStatus(), 1) << printer.GetUpdateFirmwareStatusMessage();
  EXPECT_EQ(printer.GetECRStatus(), -48);
  EXPECT_EQ(printer.UpdateFirmware(), -48);
  EXPECT_EQ(AdvertSetting(), Hex("1f00 00"));
  LetTheToolWrite();

  while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(printer.GetUpdateFirmwareStatus(), 0) << printer.GetUpdateFirmwareStatusMessage();
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Обновление прошло успешно");

  // One write of the whole file, one entry into the loader, one restart after the tables.
  // The tool sees the path it was checked at as its own.
  EXPECT_EQ(ReadAll(TestPath(u"DFU/Util/args"_s)),
            QFileInfo(TestPath(u"DFU/Util/dfu-util-static.exe"_s)).canonicalFilePath().toUtf8() + " -D " +
                printer.FileName.toUtf8() + "\n");
  EXPECT_EQ(ReadAll(TestPath(u"DFU/Util/flashed.bin"_s)), ReadAll(printer.FileName));
  EXPECT_EQ(With([](stand::FiscalRegister& device) { return device.FirmwareModeEntries(); }), 1);
  EXPECT_EQ(With([](stand::FiscalRegister& device) { return device.Restarts(); }), 1);
  EXPECT_EQ(AdvertSetting(), Hex("1f00 01")) << "written back from the backup";
  const QString tape = QString::fromUtf8(ReadAll(TestPath(u"tape.txt"_s)));
  EXPECT_TRUE(tape.contains(u"ИДЕТ ОБНОВЛЕНИЕ ПРОШИВКИ")) << tape.toStdString();
  EXPECT_TRUE(tape.contains(u"ОБНОВЛЕНИЕ ПРОШИВКИ ПРОШЛО УСПЕШНО")) << tape.toStdString();

  // The caller's engine has its exchange setting back and talks to the register again.
  EXPECT_FALSE(printer.OFDExchangeSuspended);
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
}

// The register was on COM3 and comes back from its new firmware as COM9, behind idle lines on COM1,
// COM2 and COM4: every port is searched at once, so it is found within seconds, not after each idle
// port has been tried at every speed.
TEST_F(FirmwareUpdateOnStandThreads, ARegisterBackOnALaterPortIsFoundAtOnceAndItsPortKept) {
  std::vector<std::unique_ptr<PseudoTerminal>> idle;
  for (const int com : {1, 2, 4}) {
    idle.push_back(std::make_unique<PseudoTerminal>());
    idle.back()->LinkAsCom(com);
  }
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  const Deadline limit = Deadline::After(60s);
  ASSERT_TRUE(WaitForFirmwareMode(limit));
  ASSERT_TRUE(WaitForTheTool(limit));
  stand_.ServePty(9);  // COM3 is gone
  const auto written = std::chrono::steady_clock::now();
  LetTheToolWrite();

  while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  const auto took = std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - written);
  ASSERT_EQ(printer.GetUpdateFirmwareStatus(), 0) << printer.GetUpdateFirmwareStatusMessage();
  // Both searches of the run (after the write and after the restart) and everything between them.
  EXPECT_LT(took, 10s);
  std::cout << "found on COM9 and done " << took.count() << " ms after the write\n";
  TFWUpdater& dfu = printer.FirmwareUpdater(0);
  EXPECT_EQ(dfu.GetConnectionParams().ComNumber, 9);
  EXPECT_EQ(dfu.GetConnectionType(), 0);
  EXPECT_EQ(With([](stand::FiscalRegister& device) { return device.Restarts(); }), 1);
}

// A tool that cannot write (its writer missing beside it) fails the update after its ten tries: the
// register's firmware is not reported replaced, and the tables are not written back over it.
TEST_F(FirmwareUpdateOnStandThreads, AToolThatFailsFailsTheUpdate) {
  ASSERT_TRUE(QFile::remove(TestPath(u"DFU/Util/dfu-writer"_s)));
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  const Deadline limit = Deadline::After(60s);
  while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 2);
  EXPECT_TRUE(printer.GetUpdateFirmwareStatusMessage().startsWith(u"Ошибка обновления: DFU util error: 127"))
      << printer.GetUpdateFirmwareStatusMessage();
  EXPECT_EQ(ReadAll(TestPath(u"DFU/Util/args"_s)).count('\n'), 10);
  EXPECT_FALSE(QFile::exists(TestPath(u"DFU/Util/flashed.bin"_s)));
  EXPECT_EQ(With([](stand::FiscalRegister& device) { return device.Restarts(); }), 0);
  const QString tape = QString::fromUtf8(ReadAll(TestPath(u"tape.txt"_s)));
  EXPECT_FALSE(tape.contains(u"ОБНОВЛЕНИЕ ПРОШИВКИ ПРОШЛО УСПЕШНО")) << tape.toStdString();
}

// A register that never comes back, on no port and not on its network link, fails the update with
// its serial number once every port has been searched.
TEST_F(FirmwareUpdateOnStandThreads, ARegisterFoundNowhereFailsTheUpdate) {
  qputenv("TILLON_FISKORA_DEVICE_ADDRESS", "127.0.0.1");  // nothing listens on its port there
  PseudoTerminal idle;
  idle.LinkAsCom(1);
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  const Deadline limit = Deadline::After(60s);
  ASSERT_TRUE(WaitForFirmwareMode(limit));
  ASSERT_TRUE(WaitForTheTool(limit));
  stand_.Unplug();
  LetTheToolWrite();
  while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 2);
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Ошибка обновления: Device 12345678 not found");
}

// The same register on a line whose restart before the transfer boots it once into lrzsz's
// receiver, as a real one boots into its loader, which leaves the new firmware with the tables it
// was made with.
TEST(FirmwareUpdateOverXModemThreads, TheFileArrivesWholeAndTheTablesComeBack) {
  // The clock keeps pace with the line until the loader has ended and the register runs its new
  // program; from then on it runs twenty times as fast, so that the updater's fixed pause after the
  // tables (10 s) takes half a second. The pause after the transfer (30 s), in which the updater
  // sends nothing, passes two hundred times as fast.
  ManualClock clock(Now());
  const auto limit = std::chrono::steady_clock::now() + 120s;
  bool restarted = false;
  bool pausing = false;
  const auto wait = [&] {
    std::this_thread::sleep_for(5ms);
    clock.Advance(pausing ? 1000ms : restarted ? 100ms : 5ms);
    return std::chrono::steady_clock::now() < limit;
  };
  stand::RegisterStand stand(
      {.tape_path = TestPath(u"tape.txt"_s), .loader = u"rx -c received.bin"_s, .loader_folder = TestPath()});
  stand.ServePty(4);
  const auto on_device = [&](auto action) {
    return stand.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  };
  const auto advert_setting = [&] {
    return on_device(
        [](stand::FiscalRegister& device) { return device.Execute(Hex("1f 1e000000 01 0100 02")); });
  };
  ASSERT_EQ(on_device([](stand::FiscalRegister& device) {
              return device.Execute(Hex("1e 1e000000 01 0100 02 01"));
            }),
            Hex("1e00"));
  TFiscalPrinter printer;
  printer.SetModelsFolder(TestPath());
  printer.ConnectionType = 0;
  printer.ConnectionParams().ComNumber = 4;
  printer.ConnectionParams().BaudRate = 6;
  printer.ConnectionParams().Timeout = 2000;
  printer.UpdateFirmwareMethod = 1;
  printer.FWUpdateSaveTables = true;
  printer.FileName = TestPath(u"upd_app.bin"_s);
  // The register's size in the soak; 300 blocks, past the wrap of the block number, else.
  QByteArray firmware;
  for (int i = 0; i < (Soaking() ? 491520 : 300 * 128); ++i)
    firmware += static_cast<char>((i * 13 + i / 251) & 0xFF);
  QFile file(printer.FileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(firmware);
  file.close();
  TFWUpdater& xmodem = printer.FirmwareUpdater(1);
  xmodem.MakeEngine = [] {
    auto engine = std::make_unique<TFiscalPrinter>();
    engine->SetModelsFolder(TestPath());
    return engine;
  };

  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  // While the updater waits for the register after the transfer, commands are still refused, and
  // the new program has lost the setting.
  std::optional<QByteArray> after_restart;
  while (printer.GetUpdateFirmwareStatus() == 1 && wait()) {
    restarted = on_device([](stand::FiscalRegister& device) { return device.NewPrograms() > 0; });
    const bool rebooting = printer.GetUpdateFirmwareStatusMessage() == u"Обновление прошивки: Перезагрузка";
    pausing = restarted && rebooting &&
              on_device([](stand::FiscalRegister& device) { return device.Restarts(); }) == 1;
    if (restarted && !after_restart && rebooting) {
      after_restart = advert_setting();
      EXPECT_EQ(printer.GetECRStatus(), -48);
    }
  }
  EXPECT_EQ(after_restart, Hex("1f00 00"));
  ASSERT_EQ(printer.GetUpdateFirmwareStatus(), 0) << printer.GetUpdateFirmwareStatusMessage();
  EXPECT_TRUE(ReadAll(TestPath(u"received.bin"_s)) == firmware);
  // The restart into the loader, and the one after the tables were written back.
  EXPECT_EQ(on_device([](stand::FiscalRegister& device) { return device.Restarts(); }), 2);
  EXPECT_EQ(advert_setting(), Hex("1f00 01")) << "written back from the backup";
  EXPECT_EQ(printer.GetECRStatus(), 0) << printer.ResultCodeDescription;
}

}  // namespace
}  // namespace tillon::driver
