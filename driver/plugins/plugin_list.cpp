#include "driver/plugins/plugin_list.h"

#include "driver/engine/plugin_makers.h"
#include "driver/plugins/cash_control/cash_control.h"

namespace tillon::driver {

void InstallDriverPlugins() {
  TPluginMakers makers;
  makers.CashControl = [](TFiscalPrinter& driver) { return std::make_shared<TCashControl>(driver); };
  InstallPluginMakers(std::move(makers));
}

}  // namespace tillon::driver
