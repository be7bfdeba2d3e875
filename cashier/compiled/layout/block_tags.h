// The data tags of the receipt's blocks: the top and bottom blocks, the advertising block, the
// buy block of a goods line and of a fiscal-data row, and the registration data that goes with a
// position to the fiscal-data operator. Each block is a template section whose tags are replaced in
// the order of their rows (tag_filler.h) and then turned into a print array.
//
// Text that comes from outside the shop (a scanned marking code or barcode, a card's track, the
// customer's own data) is put in as text: it can never open a condition block, so the configuration
// is never handed an expression that a customer wrote. Every other value keeps its tags.
#pragma once

#include "cashier/compiled/layout/neighbours.h"

namespace tillon::cashier {

// Outside text as it may stand in a block: a "<cond [" in it is kept from opening a condition
// block, and prints as it was written.
QString OutsideText(const Value& value);

// The advertising block printed after a closed check; Empty when the template has none.
Value getadcheckblock(const Register& kkm, const QString& model, const Value& form);

// The KKM string of a set's composition; empty for a line that is no set.
QString getgoodset_стр(const Value& line, const Register& kkm, const QString& model, const Value& form);

// The "check" section with the check's and the line's common tags replaced; `ofd_row` is Empty for
// a goods line's block. Gives the line its next number among its register's lines.
QString replacecommonbuytags_стр(const Value& line, const Value& ofd_row, const Register& kkm,
                                 const QString& model, const Value& form);
// The tags of what the fiscal-data operator receives for the position, in `text`.
void replaceofdtags_стр(const Value& line, const Value& ofd_row, const Register& kkm, QString& text,
                        const QString& model, const Value& form);
// "[M+]", "[M-]" or "[M]" for a validation status.
QString getmarkingtagbyvalidationstatus_стр(const Value& status);
// The whole text of one fiscal-data row, its condition blocks resolved.
QString getbuyblockofdstring_стр(const Value& line, const Value& ofd_row, const Register& kkm,
                                 const QString& model, const Value& form);

// The registration data of a position, without the configuration's handler.
Value getadditionaldataex_вар(const Value& position, const Register& kkm, const Value& form);

}  // namespace tillon::cashier
