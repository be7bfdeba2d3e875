// The logical devices dialog, the connection pages of the property page (one per connection type,
// tagged with its code) and the dialog that offers the TCP port numbers a register can use.
#pragma once

#include <optional>

#include "driver/dialogs/param_pages.h"

namespace tillon::driver::dialogs {

// "№ %d %s" below 10, "№%d %s" from 10.
QString GetDeviceName(const QString& name, int number);

// The TCP port that a port code 0 to 255 stands for.
int DecodeTCPPort(int code);

// The connection pages in the property page's order: local (0), TCP server (1), DCOM server (2),
// TCP socket (6) and PPP (7).
std::vector<TParamPage*> MakeConnectionPages();

// "Логические устройства", modal. Every action goes to the driver at once.
void ShowDevicesDlg(const DialogContext& context);

// "TCP порт": the port chosen, or nothing after "Отмена".
std::optional<int> ShowSelectTCPPortDlg(const DialogContext& context);

// The baud-rate list, whose positions are the driver's codes 0 to 9.
QStringList BaudRates();

}  // namespace tillon::driver::dialogs
