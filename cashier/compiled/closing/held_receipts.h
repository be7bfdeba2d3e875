// A receipt that a register keeps open after it refused the fiscal close of the open check, with
// that check's sales already registered on it. A close run again must not register them a second
// time: it closes the receipt it finds with what it holds, or, when the check is no longer what was
// registered, cancels that receipt and starts the register's part anew.
//
// The mark lives in the module variables, by register number, from the first registration command
// of a fiscal close until the register closes or cancels that receipt; opening a check empties it.
// It holds only while the register keeps the receipt the way a refused close leaves it: a check
// begun and the register's print error set, which every cancel of a receipt clears.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

enum class HeldReceipt {
  kNone,     // no receipt of this check's sales is open on the register
  kSame,     // the open receipt holds every sale of the register's part, and the part is unchanged
  kChanged,  // the open receipt holds sales, but not all of them or not of the part as it is now
};

HeldReceipt HeldReceiptOf(const Register& kkm, const Value& form);
// The sum to pay that the held receipt's registrations came to; only for kSame.
Currency HeldReceiptSum(const Register& kkm);

// Marks the registration of the register's part begun, then done with the sum it comes to.
void NoteRegistrationBegun(const Register& kkm, const Value& form);
void NoteRegistered(const Register& kkm, Currency to_pay);
// The receipt was closed or cancelled: nothing of this check is held open on the register.
void ForgetHeldReceipt(const Register& kkm);

}  // namespace tillon::cashier
