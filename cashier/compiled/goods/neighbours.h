// What the goods registration calls in the modules beside it: the receipt layout and the video
// control, storno and the return by number come from their own headers; the other actions on a
// scanned check, until their modules are built, raise a clear error.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/prepayment_checks.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

template <class... V>
void vc_discountcard(const V&... v) {
  SendVideo<VideoEvent::kDiscountCard>(v...);
}

// Check services.
// The price the cashier types for goods of `code`, kept in the catalogue when the data module says
// so; Empty when none was typed or it was 0.
Value запроситьценутовара(Value& code, const Value& form);
// The sum of the live free-price lines (goods of code 0) of `section` in `lines`, `skipped` (a
// line, or Empty) left out.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped);
// The transactions of the check that `transaction` belongs to.
Value getchecktransactionsbyonetrans(const Value& transaction);

}  // namespace tillon::cashier
