// What the files of the goods registration share: the modules beside it that they call (the receipt
// layout and its print blocks, the video control; storno and the return by number, which lie above
// it, through the upward calls), the folder's prepayment checks, the video event of a discount
// card, and its own check services below, which check_services.cpp and check_transactions.cpp
// define and the frame's methods call too.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/prepayment_checks.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/runtime/upward_calls.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

template <class... V>
void vc_discountcard(const V&... v) {
  SendVideo<VideoEvent::kDiscountCard>(v...);
}

// The price the cashier types for goods of `code`, kept in the catalogue when the data module says
// so; Empty when none was typed or it was 0.
Value запроситьценутовара(Value& code, const Value& form);
// The sum of the live free-price lines (goods of code 0) of `section` in `lines`, `skipped` (a
// line, or Empty) left out.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped);
// The transactions of the check that `transaction` belongs to.
Value getchecktransactionsbyonetrans(const Value& transaction);

}  // namespace tillon::cashier
