#include "driver/plugins/plugin_list.h"

#include "driver/engine/plugin_makers.h"
#include "driver/plugins/firmware/firmware_update_plugin.h"
#include "driver/plugins/pinpad_plugin.h"

namespace tillon::driver {

void InstallDriverPlugins() {
  TPluginMakers makers;
  makers.FirmwareUpdate = [](TFiscalPrinter& driver) {
    return std::make_shared<TFirmwareUpdatePlugin>(driver);
  };
  makers.Pinpad = [](TFiscalPrinter& driver) { return std::make_shared<TPinpadLurvikPlugin>(driver); };
  InstallPluginMakers(std::move(makers));
}

}  // namespace tillon::driver
