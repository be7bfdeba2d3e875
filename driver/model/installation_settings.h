// The values that belong to an installation rather than to the driver, each read here and nowhere
// else (docs/settings.md lists them).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

// The device's factory password of the system administrator, which is also the operator password
// the driver starts with.
int32_t FactorySysAdminPassword();
// The device's factory operator password, the default of a new logical device's user password.
int32_t FactoryOperatorPassword();
// The device's factory tax inspector password; 0 while the installation names none.
int32_t FactoryTaxPassword();
// The device's address on its USB network link.
QString DefaultDeviceAddress();
// The fiscal-data operator's server that the OFD exchange talks to; empty until one is set.
QString DefaultOFDServer();
// The fast-payment service; empty until one is set.
QString DefaultTrovinServerURL();
// The operator's slip service that receipts' electronic slips go to; empty until one is set.
QString DefaultSlipServiceHost();

// The 16-byte keys of the driver's own encryption: the passwords kept in its settings, and its
// authorisation key file. Files written under one key are read only under the same key.
QByteArray SettingsPasswordKey();
QByteArray AuthKeyFileKey();
// The initialisation vector that the firmware server's protocol fixes, 16 bytes.
QByteArray FirmwareServerVector();
// The firmware server's host, and the protocol's master key text (16 printable characters).
QString FirmwareServerHost();
QByteArray FirmwareServerMasterKey();
// The four bytes that the register's firmware expects with a reset of its authorisation key.
QByteArray AuthKeyResetCode();

}  // namespace tillon::driver
