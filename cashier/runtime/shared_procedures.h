// Small compiled functions that every module calls.
#pragma once

#include <functional>

#include "cashier/runtime/views.h"

namespace tillon::cashier {

bool двацелыхравны_бул(int32_t a, int32_t b);
bool двадробныхравны_бул(Currency a, Currency b);

// Whether the line is registered on the register; false for no register.
bool isvalidkkm_бул(const Value& kkm, const Value& line);
// Whether the data module gives this register for the section; false for no register, or when no
// register serves the section.
bool isvalidsectionforkkm_бул(const Value& kkm, int32_t section);

// The EAN-13 check digit of the first twelve characters of `barcode`; "" for one of 11 characters or
// fewer. A character other than a digit among them raises the run time's conversion error.
QString calculatebarcodecs(const QString& barcode);
// `barcode` followed by its check digit: it appends, it does not replace.
QString getbarcodewithcs(const QString& barcode);
// The same of a 1C value, taken as its text.
Value getbarcodewithcs(const Value& barcode);

// The SHA-256 digest, in hexadecimal, of the bytes that a hexadecimal text stands for: the typed
// entry of the component's method "getsha256".
using Sha256OfHex = std::function<QString(const QString& hex)>;

// Empty when `getsha256` digests a known text right, else the error text.
QString testsha256_стр(const Sha256OfHex& getsha256);

}  // namespace tillon::cashier
