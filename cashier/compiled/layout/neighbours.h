// What the receipt procedures share of the blocks and call of the marking codes and the small
// shared procedures.
#pragma once

#include "cashier/compiled/marking/gs1.h"       // addbuyexdatatoadditionaldata
#include "cashier/runtime/shared_procedures.h"  // getbarcodewithcs
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The filled top or bottom block as a print array (Empty for an empty section); sets the check's
// discount and the sum paid as discount.
Value replacetegsintopbottmblocks(const QString& text, const Register& kkm, Currency& check_discount,
                                  Currency& pay_discount, const QString& model, const Value& form);
// The buy block of a goods line, and of one of its fiscal-data rows.
Value getbuyblock(const Value& line, const Register& kkm, const QString& model, const Value& form);
Value getbuyblockofd(const Value& line, const Value& ofd_row, const Register& kkm, const QString& model,
                     const Value& form);
// The registration data of one fiscal-data row.
Value getadditionaldata_вар(const Value& ofd_row, const Register& kkm, const Value& form);

}  // namespace tillon::cashier
