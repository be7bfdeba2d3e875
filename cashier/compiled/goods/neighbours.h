// What the goods registration calls in the modules beside it: the receipt layout and the video
// control come from their own headers; the check services and registration by barcode, until their
// modules are built, raise a clear error.
#pragma once

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Check services.
// The price the cashier types for goods of `code`; Empty when none was typed.
Value запроситьценутовара(Value& code, const Value& form);
// The sum of the free-price lines of `section` in `lines`, `skipped` left out.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped);
// Registration by barcode.
bool addbybarcode(const QString& barcode, bool check_rights, bool try_weight, Currency price,
                  const Value& form, bool by_scanner, int32_t section);

}  // namespace tillon::cashier
