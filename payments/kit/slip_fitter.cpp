/*
 * Splits a slip at its line feeds, widens each piece on its own and joins them again.
 */
#include "payments/kit/slip_fitter.h"

#include <algorithm>

namespace tillon::payments {

void FitLineToWidth(QByteArray& line, qsizetype width) {
  width = std::min<qsizetype>(width, kWidestSlip);
  if (line.isEmpty() || line.size() >= width) return;
  for (const char filler : {'=', '+', '-', '_'}) {
    if (line.contains(QByteArray(4, filler))) {
      // The early return above keeps this count positive, and index 1 leaves the line's first
      // character in place.
      line.insert(1, QByteArray(width - line.size(), filler));
      return;
    }
  }
  while (line.size() < width) {
    bool widened = false;
    // Stepping by 3 skips the pair and its new space, so a two-space gap grows once per pass. "A
    // B  C" at width 10 gets gaps of 3 and 3, then 4 and 3.
    for (qsizetype at = line.indexOf("  "); at >= 0 && line.size() < width; at = line.indexOf("  ", at + 3)) {
      line.insert(at, ' ');
      widened = true;
    }
    // Without a pair no pass can lengthen the line, and the loop would never end.
    if (!widened) return;
  }
}

QByteArray FitSlipLines(QByteArrayView slip, qsizetype width,
                        const std::function<void(const QByteArray&)>& on_line) {
  QByteArray fitted;
  fitted.reserve(slip.size());
  qsizetype start = 0;
  while (true) {
    const qsizetype end = slip.indexOf('\n', start);
    QByteArray line = slip.sliced(start, (end < 0 ? slip.size() : end) - start).toByteArray();
    if (!line.isEmpty()) {
      if (on_line) on_line(line);
      FitLineToWidth(line, width);
    }
    fitted += line;
    if (end < 0) break;
    fitted += '\n';
    start = end + 1;
  }
  return fitted;
}

}  // namespace tillon::payments
