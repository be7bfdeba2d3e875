// The engine's side of a firmware update: the checks before a start, the refusal of device commands
// while an updater runs, and the plug-in settings shown as engine properties.

#include "driver/common/driver_error.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/storage/files.h"

namespace tillon::driver {

inline constexpr int32_t kFirmwareUpdateRunning = -48;
inline constexpr int32_t kNoDFUMode = -49;
inline constexpr int32_t kFileNotFound = -40;

TFWUpdater& TFiscalPrinter::FirmwareUpdater(int32_t Method) {
  if (Method == 1) {
    if (!FUpdaterXModem) {
      FUpdaterXModem = std::make_unique<TFWUpdateXModem>();
      FUpdaterXModem->OnFinish = [this](TFWUpdater& updater) { OnDFUUpdateFinished(updater); };
    }
    return *FUpdaterXModem;
  }
  if (!FUpdaterDFU) {
    FUpdaterDFU = std::make_unique<TFWUpdateDFU>();
    FUpdaterDFU->OnFinish = [this](TFWUpdater& updater) { OnDFUUpdateFinished(updater); };
  }
  return *FUpdaterDFU;
}

bool TFiscalPrinter::FirmwareUpdateRunning() const {
  return (FUpdaterDFU && FUpdaterDFU->GetStarted()) || (FUpdaterXModem && FUpdaterXModem->GetStarted());
}

void TFiscalPrinter::OnDFUUpdateFinished(TFWUpdater&) {
  // The worker's thread: only a flag. The caller's thread puts the engine back at its next call,
  // so that nothing of the engine's state is written from two threads.
  FUpdateFinished = true;
}

void TFiscalPrinter::ApplyFinishedUpdate() {
  if (!FUpdateFinished.exchange(false)) return;
  SetOFDExchangeSuspended(FSaveOFDExchangeSuspended);
  GetPlugins().Disconnect();
}

int TFiscalPrinter::UpdateFirmware() {
  FLogger.Debug(u"UpdateFirmware");
  ApplyFinishedUpdate();
  EnablePlugins(false);
  const bool suspended = OFDExchangeSuspended;
  SetOFDExchangeSuspended(true);
  const int rc = Guarded([&] {
    ClearResult();
    // Either updater, and before the choice moves: a switch of method in mid-flash must not lift the
    // refusal of commands, nor hide the running update's status.
    const bool running = FirmwareUpdateRunning();
    if (!running) SetFWUpdater(UpdateFirmwareMethod);
    if (UpdateFirmwareSuspended) return 0;
    if (running) {
      RaiseError(kFirmwareUpdateRunning,
                 u"Идет обновление прошивки ККТ. Не отключайте питание и не закрывайте приложение"_s);
    }
    if (IsModelType2(GetPrinterModel().ModelID()) || GetPrinterModel().ModelID() == 152)
      RaiseError(kNoDFUMode, u"Режим DFU не поддерживается моделью"_s);
    if (!FileExists(FileName)) RaiseError(kFileNotFound, u"Файл не найден"_s);
    // What the update must give back when it ends: the caller's value, not the one set above.
    FSaveOFDExchangeSuspended = suspended;
    Disconnect();
    const TFWUpdateSettings settings{.DelayBeforeWrite = FWUpdDelayBeforeWrite,
                                     .WriteTimeout = FWUpdWriteTimeout,
                                     .DelayBeforeSearch = FWUpdDelayBeforeSearch,
                                     .DelayAfterReboot = FWUpdDelayAfterReboot,
                                     .PrintStatus = FWUpdPrintStatus,
                                     .SysAdminPassword = SysAdminPassword};
    FFwupdater->Start(FileName, ConnectionType,
                      TFFDUpdateParams::FromBits(FWUpdateFFDParams, FWUpdateFFDWaitInterval),
                      FWUpdateSaveTables, FConnectionParams, settings);
    return 0;
  });
  SetOFDExchangeSuspended(suspended);
  EnablePlugins(true);
  GetPlugins().Disconnect();
  return rc;
}

int TFiscalPrinter::CancelFirmwareUpdate() {
  ClearResult();
  if (FFwupdater) FFwupdater->Stop();
  ApplyFinishedUpdate();
  return 0;
}

int32_t TFiscalPrinter::GetUpdateFirmwareStatus() {
  ApplyFinishedUpdate();
  return FFwupdater ? FFwupdater->GetStatus() : 0;
}

QString TFiscalPrinter::GetUpdateFirmwareStatusMessage() {
  ApplyFinishedUpdate();
  return FFwupdater ? FFwupdater->GetStatusMessage() : QString();
}

int TFiscalPrinter::SetDFUMode() {
  // The register leaves for its loader without an answer to decode.
  return SendService(0xED, QByteArray::fromHex("feed00000000"));
}

bool TFiscalPrinter::GetFWUpdateEnabled() {
  FWUpdateParams.Load();
  return FWUpdateParams.Enabled;
}

void TFiscalPrinter::SetFWUpdateEnabled(bool Value) {
  FWUpdateParams.Load();  // the other stored settings stay as they are
  FWUpdateParams.Enabled = Value;
  FWUpdateParams.Save();
}

int32_t TFiscalPrinter::GetFWUpdatePollInterval() {
  FWUpdateParams.Load();
  return FWUpdateParams.PollInterval;
}

void TFiscalPrinter::SetFWUpdatePollInterval(int32_t Value) {
  FWUpdateParams.Load();  // the other stored settings stay as they are
  FWUpdateParams.PollInterval = Value;
  FWUpdateParams.Save();
}

QString TFiscalPrinter::GetFWUpdateServerURL() {
  FWUpdateParams.Load();
  return FWUpdateParams.ServerUrl;
}

void TFiscalPrinter::SetFWUpdateServerURL(const QString& Value) {
  FWUpdateParams.Load();  // the other stored settings stay as they are
  FWUpdateParams.ServerUrl = Value;
  FWUpdateParams.Save();
}

}  // namespace tillon::driver
