// What the goods registration calls in the modules beside it: the receipt layout and the video
// control come from their own headers; the check services, storno and the actions on a scanned
// check, until their modules are built, raise a clear error.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

template <class... V>
void vc_discountcard(const V&... v) {
  SendVideo<VideoEvent::kDiscountCard>(v...);
}

// Check services.
// The price the cashier types for goods of `code`; Empty when none was typed.
Value запроситьценутовара(Value& code, const Value& form);
// The sum of the free-price lines of `section` in `lines`, `skipped` left out.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped);
// Cancels a line of the check.
Value storno(const Value& line, const Value& form, bool flag);
// The transactions of the check that `transaction` belongs to.
Value getchecktransactionsbyonetrans(const Value& transaction);
// The actions on an earlier check: a return of it, the shipment of a prepayment, a credit payment.
void returnonecheckbynumber(const Value& form, const Value& first_code, const Value& last_code,
                            const Value& check_number, const Value& pos_number);
void prepaymentshipment(const QString& goods_code, const Value& form);
void loanpayment(const QString& goods_code, const Value& form);

}  // namespace tillon::cashier
