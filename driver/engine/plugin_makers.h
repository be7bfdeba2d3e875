// The plug-ins and the cash-control module live above the engine (driver/plugins) and reach it
// only through the interfaces the engine owns. The driver's module installs their makers once, as
// it loads, before any engine is made; a maker left empty leaves its plug-in out, so a build
// without it simply runs with the rest.
#pragma once

#include <functional>
#include <memory>

#include "driver/model/driver_plugins.h"

namespace tillon::driver {

class TFiscalPrinter;
class ICashControl;

struct TPluginMakers {
  using PluginMaker = std::function<std::shared_ptr<IDriverPlugin>(TFiscalPrinter&)>;
  // In the order of the engine's plug-in list.
  PluginMaker FirmwareUpdate;
  PluginMaker ReceiptJournal;
  PluginMaker Pinpad;
  PluginMaker ElectronicSlip;
  // The cash-control module, made by the engine on first use and kept for its life.
  std::function<std::shared_ptr<ICashControl>(TFiscalPrinter&)> CashControl;
};

// Not thread-safe: called once while the module loads (or by a test before it makes an engine).
void InstallPluginMakers(TPluginMakers Makers);
const TPluginMakers& PluginMakers();

}  // namespace tillon::driver
