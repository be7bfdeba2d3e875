// The cancellation of a check line and the returns of sales: a return without a sold check, and a
// return by the number of a sold check, which is chosen among the checks of that number, loaded
// into the open check and controlled against what was already returned of it.
//
// `form` is the registration form that holds the open check. Everything runs on 1C's calling
// thread; errors raised by the configuration travel on to the caller and end the procedure, the
// changes made before them staying.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Cancels `line` of the open check: its sums and quantity come off the check, it becomes a
// cancelled line and a storno record joins the check's temporary transactions. `check_right` asks
// the right "Сторно" first, of a service-payment line too. False when the storno was refused, or
// when printing the storno failed (the line then stays cancelled).
bool storno(const Value& line, const Value& form, bool check_right);

// The cashier's "return" command. With no `line` (Empty) on an empty check: a return without a sold
// check, or, when a check number is typed in the main input field, the return of that sold check.
// A goods line of a sale check is refused.
bool returnsale(const Value& line, const Value& form);

// Finds the sold checks of `number` in the shared transaction table that may still be returned
// and lets the cashier choose one. `chosen` is its end transaction, or Empty when there was none,
// the choice was cancelled or the table could not be read; `first`, `last` and `pos` are then set
// only for a chosen check: the codes of its first and last transaction and its POS.
void selectcheckforreturnfromtrans(int32_t number, Value& first, Value& last, Value& pos, const Value& form,
                                   Value& chosen);
// The choice among the candidate list (a value list of end transactions): without asking when it
// holds one. Empty when the cashier cancelled.
Value selectcheckforreturnfromlist(const Value& form, const Value& list);

// Turns the open, empty check into the return of the sold check `number` whose transactions run
// from `first` to `last` on POS `pos` (a hook may change the codes). False when refused; the check
// is then opened afresh, or left as it was when the refusal came before it was filled.
bool returnonecheckbynumber(const Value& form, Value& first, Value& last, int32_t number, Value& pos);
// The configuration's last word on a successful return by number.
bool returnonecheckbynumber_success(const Value& transactions, const Value& form);

// Fits the loaded return to the kind of the sold check (prepayment, credit payment, sale) and
// decides whether it may go on; `error` is set when not.
bool контрольвозвратапономеручека_бул(const Value& form, int32_t number, const Value& first,
                                      const Value& last, const Value& pos, Value& table, QString& error);

// Fills the returns' rows of the upward calls, through which the goods registration reaches storno
// and the return by number.
void FillReturnCalls();

}  // namespace tillon::cashier
