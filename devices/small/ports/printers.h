// The machine's printers. The list, the default and the jobs come from the CUPS command-line tools
// (lpstat, lpoptions): where those are missing, each fails as the printer would, with false or an
// empty text. The properties window and the font widths come through PrinterDialogs.
#pragma once

#include <QString>

#include "platform/automation/variant.h"
#include "platform/core/text.h"

namespace tillon::portavo {

bool SetDefaultPrinter(const QString& name);
QString GetDefaultPrinter();
// Shows the printer's document properties window; false when there is no such printer, or no
// display to show it on (which is logged).
bool PrinterProperties(const QString& name);
QString GetPrinterList();
// Returns when the printer's job count has changed, checking every second, or after five
// minutes, or at once when there is no such printer.
void WaitForPrinter(const QString& name);
// The width of each character of `text` in the 1C font object `font` on the printer, in 0.01 mm,
// joined by LF; for an empty text the width that one more "A" adds. An empty text when there is
// no such printer or `font` is no font.
QString StrFontWidth(const QString& printer, const QString& text, const Variant& font);

}  // namespace tillon::portavo
