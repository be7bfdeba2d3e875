// The firmware-update plug-in: after each successful device command it makes sure that an update
// service watches for new firmware for this register, and when a file is ready it starts the
// engine's firmware update: a critical one after any command, an ordinary one right after the
// shift-closing report.
//
// Threads: every member runs on the engine's calling thread, inside its send lock.
#pragma once

#include "driver/model/driver_plugins.h"
#include "driver/model/firmware_update_params.h"
#include "driver/plugins/firmware/update_service.h"

namespace tillon::driver {

class TFiscalPrinter;

class TFirmwareUpdatePlugin final : public IDriverPlugin {
 public:
  explicit TFirmwareUpdatePlugin(TFiscalPrinter& Driver);
  ~TFirmwareUpdatePlugin() override;

  void SaveParams() override { LoadSettings(); }
  void LoadParams() override;
  void Connect() override {}
  void Disconnect() override;
  void AfterCommand(int32_t Code) override;
  void BeforeCommand(int32_t) override {}
  bool Active() const override { return FParams.Enabled; }

  TUpdateService& Service() { return FUpdateService; }
  bool Connected() const { return FConnected; }

 private:
  void Init();
  void UpdateFirmware(int32_t Code);
  void ApplySettings();
  // Loads FParams; settings that cannot be read are logged and leave the defaults. False then.
  bool LoadSettings();

  TFiscalPrinter& FDriver;
  TFirmwareUpdateParams FParams;
  TUpdateService FUpdateService;
  bool FConnected = false;
  bool FIdle = true;  // no plug-in work runs: its own commands come back to AfterCommand
  TLogger FLogger{u"TFirmwareUpdatePlugin"_s};
};

}  // namespace tillon::driver
