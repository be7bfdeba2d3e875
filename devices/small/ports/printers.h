// The machine's printers, reached through the CUPS command-line tools (lpstat, lpoptions). Where
// those tools are missing every operation fails as the printer would: false or an empty text.
#pragma once

#include <QString>

#include "platform/core/text.h"

namespace tillon::portavo {

bool SetDefaultPrinter(const QString& name);
QString GetDefaultPrinter();
// The system has no properties dialog of a printer to show: false.
bool PrinterProperties(const QString& name);
QString GetPrinterList();
// Returns when the printer's job count has changed, checking every second, or after five
// minutes, or at once when there is no such printer.
void WaitForPrinter(const QString& name);
// The character widths of a printer's font are not reachable here: an empty text.
QString StrFontWidth(const QString& printer, const QString& text);

}  // namespace tillon::portavo
