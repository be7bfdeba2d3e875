/*
 * Prints plain text in pieces parted by the character \x01, stopping at the first that fails.
 */
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"

namespace tillon::cashier {

bool fr_printeasystrings_бул(const Register& kkm, const QString& source, bool cut) {
  QString text = source;
  while (!text.isEmpty()) {
    QString piece;
    wsdevide_инт(text, piece, u"\x01");
    Value block = converteasystringtoprintarray(piece, cut);
    const bool printed = kkm_printstringblock_бул(kkm, block);
    // Cleared before the result is tested, so a failed print empties its array too.
    clearprintarray(block);
    if (!printed) return false;
  }
  return true;
}

}  // namespace tillon::cashier
