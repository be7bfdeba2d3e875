// The engine's start of a firmware update, its refusal of commands meanwhile, and whole DFU runs of
// the updater on an engine of its own over an in-memory register.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "driver/common/driver_types.h"
#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/clock.h"
#include "platform/testing/folders.h"

namespace tillon::driver {
namespace {

// A field structure: a number field whose largest value is `max`.
QByteArray FieldAnswer(uint8_t max) {
  return Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("0001 00") +
         QByteArray(1, char(max));
}

// A classic register (model 0) that answers what an update asks of it.
void AnswerAnUpdate(MemoryDevice& device) {
  device.Answer(0xFC, MetricsAnswer(1, 12, 0));
  device.Answer(0x11, LongStatusAnswer(123));
  device.Answer(0x2E, FieldAnswer(2));
  device.Answer(0x1F, Hex("1f00 02"));
  device.Answer(0x2D, Hex("2d5d"));  // no tables: the backup is empty
  device.Answer(0xFE, Hex("fe00 0000000000000000"));
  device.Answer(0x14, Hex("1400"));
  device.Answer(0x29, Hex("2900"));
  device.Answer(0x2F, Hex("2f00"));
  device.Answer(0x17, Hex("1700"));
  device.Answer(0x10, Hex("1000 1e 0000 04 00 00 00 00 00 00 00 00 00 00 00"));
}

class FirmwareUpdateThreads : public EngineTest {
 protected:
  FirmwareUpdateThreads() {
    AnswerAnUpdate(device);
    AnswerAnUpdate(worker_device);
    printer.FileName = TestPath(u"upd_app.bin"_s);
    WriteFile(printer.FileName, QByteArray(1024, 'f'));
    printer.FWUpdDelayBeforeWrite = 0;
    printer.FWUpdDelayBeforeSearch = 0;
    printer.FWUpdDelayAfterReboot = 0;
    printer.FWUpdWriteTimeout = 0;
    printer.FWUpdPrintStatus = false;
    TFWUpdater& dfu = printer.FirmwareUpdater(0);
    dfu.DFUToolPath = TestPath(u"DFU/Util/dfu-util-static.exe"_s);
    dfu.MakeEngine = [this] {
      auto engine = std::make_unique<TFiscalPrinter>();
      engine->SetModelsFolder(TestPath());
      engine->SetDriverFactory([this](int32_t, TConnectionParams*) -> PrinterDriverPtr {
        return std::make_unique<MemoryDriver>(worker_device);
      });
      return engine;
    };
  }

  // A stand-in tool that fails `failures` times, then writes the file.
  void Tool(int failures) {
    WriteFile(TestPath(u"DFU/Util/dfu-util-static.exe"_s),
              QByteArray("#!/bin/sh\necho run >> runs\nn=$(wc -l < runs)\n[ $n -gt ") +
                  QByteArray::number(failures) +
                  " ] && { echo 'Done!'; exit 0; }\necho 'Cannot open DFU device'; echo 'failed'; exit 74\n",
              true);
  }

  void WaitForTheEnd() {
    const Deadline limit = Deadline::After(30s);
    while (printer.GetUpdateFirmwareStatus() == 1 && !limit.Passed()) std::this_thread::sleep_for(5ms);
  }

  MemoryDevice worker_device;
  const QString worker_device_serial = u"00000123"_s;  // from the long status
};

TEST_F(FirmwareUpdateThreads, ADFUToolThatFailsTwiceIsTriedThreeTimesAndTheUpdateSucceeds) {
  Tool(2);
  printer.OFDExchangeSuspended = false;
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  WaitForTheEnd();
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 0)
      << printer.GetUpdateFirmwareStatusMessage() << " after " << std::hex << worker_device.Codes().back();
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Обновление прошло успешно");
  QFile runs(TestPath(u"DFU/Util/runs"_s));
  ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
  EXPECT_EQ(runs.readAll().count('\n'), 3);
  EXPECT_TRUE(std::count(worker_device.received.begin(), worker_device.received.end(), Hex("feed00000000")) ==
              1);
  // The backup is named by the serial number, and only the finished one is left.
  EXPECT_EQ(QDir(GetBackupTablesPath()).entryList(QDir::Files), QStringList{worker_device_serial + u".csv"});
  // The caller's suspension of the operator exchange is back, and its commands run again.
  EXPECT_FALSE(printer.OFDExchangeSuspended);
  EXPECT_EQ(printer.GetECRStatus(), 0);
}

TEST_F(FirmwareUpdateThreads, CommandsAreRefusedWhileEitherUpdaterRunsAndACancelEndsThePause) {
  Tool(10);  // every try fails, so the run sits in the pause between tries
  printer.FWUpdWriteTimeout = 100000;
  ASSERT_EQ(printer.UpdateFirmware(), 0);
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 1);
  EXPECT_EQ(printer.GetECRStatus(), -48);
  EXPECT_EQ(printer.ResultCodeDescription,
            u"Идет обновление прошивки ККТ. Не отключайте питание и не закрывайте приложение");
  // Asking for the other method must not lift the refusal.
  printer.UpdateFirmwareMethod = 1;
  EXPECT_EQ(printer.UpdateFirmware(), -48);
  printer.UpdateFirmwareMethod = 0;
  const Deadline limit = Deadline::After(10s);
  while (!QFileInfo::exists(TestPath(u"DFU/Util/runs"_s)) && !limit.Passed())
    std::this_thread::sleep_for(5ms);
  const Milliseconds before = Ticks();
  EXPECT_EQ(printer.CancelFirmwareUpdate(), 0);
  EXPECT_LT(Ticks() - before, 5000ms);
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 2);
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Ошибка обновления: Update aborted");
  EXPECT_EQ(printer.GetECRStatus(), 0);
}

TEST_F(FirmwareUpdateThreads, RefusalsBeforeAStartLeaveTheExchangeAsItWas) {
  printer.OFDExchangeSuspended = false;
  printer.FileName = TestPath(u"missing.bin"_s);
  EXPECT_EQ(printer.UpdateFirmware(), -40);
  EXPECT_EQ(printer.ResultCodeDescription, u"Файл не найден");
  EXPECT_FALSE(printer.OFDExchangeSuspended);
  printer.UpdateFirmwareSuspended = true;
  EXPECT_EQ(printer.UpdateFirmware(), 0);
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 0);
  EXPECT_EQ(worker_device.received.size(), 0u);
}

TEST_F(FirmwareUpdateThreads, AnXModemUpdateNeedsALocalConnection) {
  printer.UpdateFirmwareMethod = 1;
  printer.ConnectionType = 6;
  ASSERT_EQ(printer.UpdateFirmware(), 0);
  WaitForTheEnd();
  EXPECT_EQ(printer.GetUpdateFirmwareStatus(), 2);
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(),
            u"Ошибка обновления: Для прошивки по XModem необходим тип подключения \"Локально\"");
}

TEST_F(FirmwareUpdateThreads, NewFirmwareOnFormat12ReRegistersTheRegisterAtTheEnd) {
  Tool(0);
  printer.FWUpdateFFDParams = 3;  // change, with marking
  printer.FWUpdateFFDWaitInterval = 0;
  // Format 2 before the write; afterwards the firmware allows 4, and the other fields are wide.
  const QByteArray wide =
      Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("0004 00000000 ffffffff");
  worker_device.AnswerInTurn(0x2E, {FieldAnswer(2), FieldAnswer(4), wide});
  worker_device.Answer(0x1F, Hex("1f00 02000000"));
  worker_device.Answer(0x1E, Hex("1e00"));
  worker_device.Answer(0x53, Hex("5300"));
  worker_device.Answer(0xFF39, Hex("ff3900 00 00 0000 00000000 1801010000"));
  worker_device.Answer(0xFF38, Hex("ff3800 01000000 02000000 1801010000") + QByteArray(20, 0));
  worker_device.Answer(0xFF34, Hex("ff3400 01000000 02000000 1801010000") + QByteArray(20, 0));
  ASSERT_EQ(printer.UpdateFirmware(), 0) << printer.ResultCodeDescription;
  WaitForTheEnd();
  EXPECT_EQ(printer.GetUpdateFirmwareStatusMessage(), u"Обновление прошло успешно");
  EXPECT_EQ(worker_device.Count(0xFF38), 1);  // the settlement-state report
  EXPECT_EQ(worker_device.Count(0xFF34), 1);  // the re-registration report
}

TEST(TableBackup, IsNamedOnlyByAPlainSerialNumber) {
  EXPECT_NO_THROW(CheckBackupName(u"0012345678"_s));
  for (const char16_t* serial : {u"", u"..", u"../etc/x", u"a\\b", u"C:x", u".hidden"})
    EXPECT_THROW(CheckBackupName(QString::fromUtf16(serial)), Error) << QString::fromUtf16(serial);
}

}  // namespace
}  // namespace tillon::driver
