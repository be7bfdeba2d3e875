// Connection types 1 and 2: each whole device command goes to the remote driver server, a program
// outside the system that owns the ports of the machine it runs on and lets several clients share a
// register by locking its port. The server is called by name as a remote object (platform/io): at
// the server host and TCP port of the settings (type 1), or on the named computer, this one when no
// name is set, at the same port (type 2).
#pragma once

#include "driver/link/connection_params.h"
#include "driver/link/printer_driver.h"

namespace tillon::driver {

// The class ID under which the server serves its object.
inline constexpr char16_t kRemoteServerClassId[] = u"{D8C75119-EDB4-48B0-B8C0-67D54986573E}";

// The server's result codes pass through unchanged as EDriverError with the server's text (-18:
// the port is locked by another client). `params` must outlive the driver.
PrinterDriverPtr MakeRemoteTCPDriver(TConnectionParams* params);
PrinterDriverPtr MakeRemoteDCOMDriver(TConnectionParams* params);

// "COM%d:%s" of the port number and the text of the speed index ("2400" to "921600"; empty for
// an index outside 0 to 9).
QString RemotePortName(int32_t com_number, int32_t baud_rate);

// The bytes of a hex text, high digit first, either case; a trailing odd digit is ignored. Raises
// "Неверный формат данных" at any other character.
QByteArray RemoteHexToBytes(QStringView text);

}  // namespace tillon::driver
