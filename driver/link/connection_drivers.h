// The connection drivers that the link builds, by the connection type that the engine chooses.
#pragma once

#include "driver/link/connection_params.h"
#include "driver/link/printer_driver.h"

namespace tillon::driver {

// A register on a local serial port, COM`ComNumber`, in the protocol of `ProtocolType` (chosen once,
// here). `params` must outlive the driver.
PrinterDriverPtr MakeLocalDriver(TConnectionParams* params);

// A register that listens on TCP (connection type 6), at `IPAddress` or `ComputerName` and
// `TCPPort`, read at each OpenPort. `params` must outlive the driver.
PrinterDriverPtr MakeTCPSocketDriver(TConnectionParams* params);

}  // namespace tillon::driver
