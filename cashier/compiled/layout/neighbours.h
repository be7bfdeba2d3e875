// What the receipt procedures call of the blocks, goods registration and check closing.
#pragma once

#include "cashier/compiled/goods/goods.h"  // getbarcodewithcs
#include "cashier/compiled/marking/gs1.h"  // addbuyexdatatoadditionaldata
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
// Closes the open check; a mode other than 0 skips the checks before a normal close.
bool closecheck(int32_t& mode, const Value& form);

}  // namespace tillon::cashier
