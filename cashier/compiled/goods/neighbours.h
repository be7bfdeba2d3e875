// What the goods registration calls in the modules beside it: the receipt layout, the video
// control and the check services. Until a module is built, its procedures raise a clear error; the
// video-control events make no call, since no video processing can be loaded without the adapter.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Receipt layout.
bool fr_printbuy_бул(const Value& line, const Value& kkm, const Value& flag, const QString& layout,
                     const Value& form, const Value& extra);
QString getdiscountonbuy_стр(const Value& kkm, const Value& line, Currency& discount, const QString& layout,
                             const Value& form);
Value convertkkmstringtoptintarray(const QString& text);

bool fr_printeasystrings_бул(const Value& kkm, const QString& text, bool flag);

// Video control.
void vc_addbuy(const Value& source, const Value& quantity, const Value& price, const Value& sum,
               const Value& barcode, const Value& event);
void vc_opencheck(const Value& sale, const Value& number, const Value& a, const Value& b, const Value& c);
void vc_printbuy(const Value& kkm, const Value& line, const Value& form);
void vc_printdiscountonbuy(const Value& kkm, const Value& line, const Value& form);
void vc_editquantofbuy(const Value& line, const Value& code);
void vc_editpriceofbuy(const Value& line, const Value& code);
void vc_discountcard(const Value& barcode, const Value& source, const Value& result);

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
