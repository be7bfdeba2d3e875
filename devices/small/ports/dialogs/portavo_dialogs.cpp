// The printers' windows and fonts, through Qt's print support over the system's print service.
#include <QApplication>
#include <QFontMetricsF>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "devices/small/ports/printer_dialogs.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::portavo {
namespace {

constexpr double kHundredthsOfMmPerInch = 2540;
// A longer face name is cut to this many characters.
constexpr qsizetype kLongestFaceName = 32;

// Takes the first match, in any letter case. The list is asked for on each call and not kept here.
std::optional<QPrinterInfo> FindPrinter(const QString& name) {
  for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters()) {
    if (printer.printerName().compare(name, Qt::CaseInsensitive) == 0) return printer;
  }
  return std::nullopt;
}

QFont FontOf(const PrinterFont& wanted) {
  QFont font(wanted.name.left(kLongestFaceName));
  // Qt refuses a size of zero or less, so such a font keeps its default size.
  if (wanted.points > 0) font.setPointSizeF(wanted.points);
  font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
  font.setItalic(wanted.italic);
  font.setUnderline(wanted.underline);
  font.setStrikeOut(wanted.strike_out);
  return font;
}

class Dialogs : public PrinterDialogs {
 public:
  // True means the window was shown, whichever button closed it; false means no printer has that
  // name. The caller waits until the window is closed.
  bool ShowProperties(const QString& name) override {
    // The application first, which the print support needs, then the printer, then the display.
    ui::ReachDisplay();
    const std::optional<QPrinterInfo> found = FindPrinter(name);
    if (!found) return false;
    // Required only after the lookup, so an unknown name gives false before a display is demanded.
    ui::RequireDisplay();
    QPrinter printer(*found, QPrinter::HighResolution);
    QPageSetupDialog dialog(&printer);
    dialog.setObjectName(u"printer_properties"_s);
    dialog.setWindowTitle(u"Свойства документа: "_s + found->printerName());
    dialog.exec();
    return true;
  }

  std::optional<std::vector<double>> TextWidths(const QString& name, const QStringList& texts,
                                                const PrinterFont& wanted) override {
    // Fonts need the application, display or none.
    ui::ReachDisplay();
    // Font metrics need a QGuiApplication; without one the answer is nullopt, the same as for an
    // unknown printer.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const std::optional<QPrinterInfo> found = FindPrinter(name);
    if (!found) return std::nullopt;
    QPrinter printer(*found, QPrinter::HighResolution);
    const QFontMetricsF metrics(FontOf(wanted), &printer);
    // The metrics are in the printer's dots. At 600 dots an inch a dot is 2540 / 600 = 4.23
    // hundredths of a millimetre, so a text 300 dots wide gives 1270, or 12.7 mm.
    const double per_dot = kHundredthsOfMmPerInch / printer.logicalDpiX();
    std::vector<double> widths;
    widths.reserve(texts.size());
    for (const QString& text : texts) widths.push_back(metrics.horizontalAdvance(text) * per_dot);
    return widths;
  }
};

}  // namespace
}  // namespace tillon::portavo

TILLON_EXPORT tillon::portavo::PrinterDialogs* GetPortavoDialogs() {
  // Built on the first call and kept from then on: callers borrow the pointer and must not delete
  // it.
  static tillon::portavo::Dialogs dialogs;
  return &dialogs;
}
