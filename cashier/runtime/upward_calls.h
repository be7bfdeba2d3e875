// The few calls that run against the cashier's link order. Its libraries link one way: the layout
// (the receipt printing) below the goods registration, the goods below the closing, the closing
// below the returns. Yet a registration or close that the register refused is answered by the
// closing's reversal of the check's bank payments, and a goods line taken back or a check scanned
// for its return is the returns' work. Those procedures are reached through this table: each
// library above fills its own rows (FillClosingCalls, FillReturnCalls), and the component fills
// them all when it is created. A call whose row was never filled raises a clear error and does
// nothing.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

struct UpwardCalls {
  // The closing's.
  void (*cancelonerror)(const Register& kkm, int32_t& closing_flag, int32_t& error_code,
                        const Value& form) = nullptr;
  void (*docancelbankpay)(const Register& kkm, const Value& form) = nullptr;
  // The returns'.
  bool (*storno)(const Value& line, const Value& form, bool check_right) = nullptr;
  bool (*returnonecheckbynumber)(const Value& form, Value& first, Value& last, int32_t number,
                                 Value& pos) = nullptr;
};

// The table of the deliverable; filled once, read on 1C's calling thread.
UpwardCalls& Upward();

// Each calls its row of the table, as the procedure of that name.
void CancelOnError(const Register& kkm, int32_t& closing_flag, int32_t& error_code, const Value& form);
void CancelBankPayments(const Register& kkm, const Value& form);
bool Storno(const Value& line, const Value& form, bool check_right);
bool ReturnOneCheckByNumber(const Value& form, Value& first, Value& last, int32_t number, Value& pos);

}  // namespace tillon::cashier
