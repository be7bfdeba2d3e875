// What the goods registration calls in the modules beside it: the receipt layout, the video
// control and the check services. Until a module is built, its procedures raise a clear error; the
// video-control events make no call, since no video processing can be loaded without the adapter.
#pragma once

#include "cashier/compiled/layout/print_array.h"  // the receipt layout
#include "cashier/compiled/layout/receipts.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Video control.
void vc_addbuy(const Value& source, const Value& quantity, const Value& price, const Value& sum,
               const Value& barcode, const Value& event);
void vc_opencheck(const Value& sale, const Value& number, const Value& a, const Value& b, const Value& c);
void vc_printbuy(const Value& kkm, const Value& line, const Value& form);
void vc_printdiscountonbuy(const Value& kkm, const Value& line, const Value& form);
void vc_editquantofbuy(const Value& line, const Value& code);
void vc_editpriceofbuy(const Value& line, const Value& code);

// Check services.
// The price the cashier types for goods of `code`; Empty when none was typed.
Value запроситьценутовара(Value& code, const Value& form);
// The sum of the free-price lines of `section` in `lines`, `skipped` left out.
Currency получитьсуммупосекции(const Value& section, const Value& lines, const Value& skipped);
// Registration by barcode.
bool addbybarcode(const QString& barcode, bool check_rights, bool try_weight, Currency price,
                  const Value& form, bool by_scanner, int32_t section);

}  // namespace tillon::cashier
