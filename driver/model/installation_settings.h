// The values that belong to an installation rather than to the driver, each read here and nowhere
// else (docs/settings.md lists them).
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

// The device's factory password of the system administrator, which is also the operator password
// the driver starts with.
int32_t FactorySysAdminPassword();
// The device's address on its USB network link.
QString DefaultDeviceAddress();
// The fiscal-data operator's server that the OFD exchange talks to; empty until one is set.
QString DefaultOFDServer();
// The fast-payment service; empty until one is set.
QString DefaultTrovinServerURL();

}  // namespace tillon::driver
