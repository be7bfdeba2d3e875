// Checks of an online cash register, which registers a check by sending it to the fiscal-data
// operator. The configuration's logical module "МЛ.ОнлайнКассаУЗБ" builds the requests, talks to the
// operator and keeps the pending check in its store; here is the order of the steps: whether
// anything is to be sent, the record of the current check, one sending, storing the answer, and on
// cancelling the cancellation request and what becomes of the stored check. Nothing is kept between
// calls, and what the module raises reaches the caller.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Sends the check of the current register unless that check is closed or was sent unchanged. A
// current check whose register has no line in `check` is cancelled instead. `error_text` gets the
// reason of a refusal that has one.
bool uzb_createandsendcheque(const Value& check, QString& error_text);
// Cancels the current check `record` with the operator; `show` tells the cashier of a refusal.
bool uzb_cancelcheque(const Value& record, bool show);

// The logical module's answers; Undefined when the module is not loaded.
Value uzb_processchequeparams(Value& parameters, bool flag, Value& date);
Value uzb_chequenotchanges(Value& record, Value& parameters);

}  // namespace tillon::cashier
