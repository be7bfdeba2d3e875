// What the ports add-in does with the printers through Qt's print support: the document properties
// window and the measuring of a printer's font. The widgets live in the PortavoDialogs module,
// loaded on first use, so that a till with no display never loads them.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

namespace tillon::portavo {

// A 1C font as the printer is to draw it; a size that is not above 0 leaves the font's own.
struct PrinterFont {
  QString name;
  double points = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

class PrinterDialogs {
 public:
  virtual ~PrinterDialogs() = default;

  // Shows the document properties of the printer of that name, in any case, modally and over no
  // other window. False when the system has no such printer. Raises NoDisplayError when there is
  // no display; what is chosen there lasts as long as the window.
  virtual bool ShowProperties(const QString& printer) = 0;

  // The width of each text as the printer draws it in `font`, in 0.01 mm; nothing when the system
  // has no printer of that name, in any case. Needs no display.
  virtual std::optional<std::vector<double>> TextWidths(const QString& printer, const QStringList& texts,
                                                        const PrinterFont& font) = 0;
};

}  // namespace tillon::portavo
