/*
 * Hands the engine a maker for each plug-in. No plug-in is created here: a maker, when called,
 * builds a new one over the fiscal printer it is given and returns it as a shared pointer.
 */
#include "driver/plugins/plugin_list.h"

#include "driver/engine/plugin_makers.h"
#include "driver/plugins/cash_control/cash_control.h"
#include "driver/plugins/firmware/firmware_update_plugin.h"
#include "driver/plugins/journal/receipt_journal.h"
#include "driver/plugins/pinpad_plugin.h"
#include "driver/plugins/slip_plugin.h"

namespace tillon::driver {

void InstallDriverPlugins() {
  TPluginMakers makers;
  makers.FirmwareUpdate = [](TFiscalPrinter& driver) {
    return std::make_shared<TFirmwareUpdatePlugin>(driver);
  };
  makers.ReceiptJournal = [](TFiscalPrinter& driver) {
    return std::make_shared<TDBReceiptFilePlugin>(driver);
  };
  makers.Pinpad = [](TFiscalPrinter& driver) { return std::make_shared<TPinpadLurvikPlugin>(driver); };
  makers.ElectronicSlip = [](TFiscalPrinter& driver) { return std::make_shared<TOFDYaSlipPlugin>(driver); };
  makers.CashControl = [](TFiscalPrinter& driver) { return std::make_shared<TCashControl>(driver); };
  // Moved once the set is filled, so a new maker has to be assigned above this line.
  InstallPluginMakers(std::move(makers));
}

}  // namespace tillon::driver
