// The engine's own search for a register: every baud rate on every serial port, on the caller's
// thread.
#include "driver/common/driver_error.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/baud_rates.h"
#include "driver/link/com_port.h"

namespace tillon::driver {

// Tries port and rate pairs by asking for the device metrics, rebuilding the driver each time. The
// first pair that answers stays in FConnectionParams and is saved. When none does, the caller's
// settings are put back and the last failure is returned.
int TFiscalPrinter::FindDevice() { return FindDeviceOn(TDevicePorts::GetSystemPorts()); }

int TFiscalPrinter::FindDeviceOn(const std::vector<std::pair<QString, int>>& ports) {
  return Guarded([&] {
    const int32_t timeout = FConnectionParams.Timeout;
    const int32_t baud_rate = FConnectionParams.BaudRate;
    const int32_t com_number = FConnectionParams.ComNumber;
    if (HasDriver()) ClosePort();
    ServerDisconnect();
    ClearResult();
    // No port to try is no register found, never a success.
    if (ports.empty()) {
      ResultCode = kNoHardware;
      ResultCodeDescription = GetRes(kNoHardwareText);
      return ResultCode;
    }
    // Keeps silent pairs short: each read waits 100 ms, not the caller's time-out.
    FConnectionParams.Timeout = 100;
    int rc = 0;
    for (const auto& [name, number] : ports) {
      FConnectionParams.ComNumber = number;
      for (const int32_t rate : kSearchBaudRates) {
        FConnectionParams.BaudRate = rate;
        rc = GetDeviceMetrics();
        // Disconnect clears the result, so the code and text are carried across it.
        const QString text = ResultCodeDescription;
        Disconnect();
        ResultCode = rc;
        ResultCodeDescription = text;
        if (rc == 0) {
          // Restored before SaveParams, or the search's 100 ms would be saved.
          FConnectionParams.Timeout = timeout;
          SaveParams(true);
          ResultCode = 0;
          ResultCodeDescription = text;
          return 0;
        }
      }
    }
    FConnectionParams.Timeout = timeout;
    FConnectionParams.BaudRate = baud_rate;
    FConnectionParams.ComNumber = com_number;
    ResultCode = rc;
    return rc;
  });
}

}  // namespace tillon::driver
