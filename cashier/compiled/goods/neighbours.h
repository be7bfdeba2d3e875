// What the goods registration calls in the modules beside it: the receipt layout and the video
// control come from their own headers; the check services, storno and the actions on a scanned
// check, until their modules are built, raise a clear error.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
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
// Collects a scanned earlier check's transactions and runs the action the cashier picks on it.
void addcheckbybarcode(const Value& form, const Value& transaction);

}  // namespace tillon::cashier
