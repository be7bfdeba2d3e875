#include "driver/plugins/firmware/firmware_update_plugin.h"

#include "driver/common/driver_types.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

TFirmwareUpdatePlugin::TFirmwareUpdatePlugin(TFiscalPrinter& Driver) : FDriver(Driver) {
  LoadSettings();
  ApplySettings();
}

bool TFirmwareUpdatePlugin::LoadSettings() {
  try {
    FParams.Load();
    return true;
  } catch (const std::exception& error) {
    // The settings were logged as unread; with the defaults the plug-in updates nothing on its own.
    FLogger.Error(u"TFirmwareUpdatePlugin: ", error);
    return false;
  }
}

TFirmwareUpdatePlugin::~TFirmwareUpdatePlugin() { FUpdateService.Stop(); }

void TFirmwareUpdatePlugin::ApplySettings() {
  FUpdateService.UpdateSource = FParams.FWUpdateSource;
  FUpdateService.ServerURL = FParams.ServerUrl;
  FUpdateService.PollInterval = FParams.PollInterval;
  FUpdateService.LocalPath = FParams.LocalPath;
}

void TFirmwareUpdatePlugin::LoadParams() {
  FConnected = false;
  FUpdateService.Stop();
}

void TFirmwareUpdatePlugin::Disconnect() {
  FConnected = false;
  FUpdateService.Stop();
}

void TFirmwareUpdatePlugin::AfterCommand(int32_t Code) {
  if (!FIdle) return;
  FIdle = false;
  const ScopeGuard idle([&] { FIdle = true; });
  if (!FParams.Enabled || FDriver.ResultCode != 0 || FDriver.GetUpdateFirmwareStatus() == 1 ||
      FDriver.UpdateFirmwareSuspended)
    return;
  FLogger.Debug(Format(u"AfterCommand.begin %.2X", Code));
  Init();
  UpdateFirmware(Code);
  FLogger.Debug(Format(u"AfterCommand.end %.2X", Code));
}

void TFirmwareUpdatePlugin::Init() {
  if (!FParams.Enabled || FConnected) return;
  FLogger.Debug(u"TFirmwareUpdatePlugin.Init");
  if (FDriver.GetECRStatus() != 0) return;
  FUpdateService.SetKKTFirmwareVersion(DateTime::FromDays(FDriver.FECRSoftDate));
  FDriver.Set_Password(FDriver.SysAdminPassword);
  if (FDriver.ReadSerialNumber() != 0) return;
  FUpdateService.Serial = FDriver.SerialNumber;
  FDriver.TableNumber = 23;
  FDriver.RowNumber = 1;
  FDriver.FieldNumber = 11;
  if (FDriver.ReadTable() != 0) return;
  FUpdateService.KKTWithKeys = !FDriver.ValueOfFieldString.trimmed().contains(u'-');
  if (!LoadSettings() || !FParams.Enabled) return;
  ApplySettings();
  FUpdateService.DownloadPath = GetUserKorvelPath() + u"/Firmware";
  FUpdateService.Start();
  FConnected = true;
}

void TFirmwareUpdatePlugin::UpdateFirmware(int32_t Code) {
  const TUpdateOffer offer = FUpdateService.Offer();
  if (!offer.UpdateAvailable) return;
  if (FDriver.GetDeviceMetrics() != 0) return;
  if (TFiscalPrinter::IsModelType2(FDriver.FUModel) || FDriver.FUModel == 152) return;
  if (FDriver.GetECRStatus() != 0) return;
  if (!offer.Critical && !(Code == 0x41 && FDriver.WaitForPrinting() == 0)) return;
  FLogger.Debug(u"TFirmwareUpdatePlugin === UpdateFirmware ===");
  FDriver.UpdateFirmwareMethod = FParams.FWUpdateMethod;
  FDriver.FileName = offer.FileName;
  if (FDriver.UpdateFirmware() != 0) return;
  FConnected = false;
  FUpdateService.Stop();
}

}  // namespace tillon::driver
