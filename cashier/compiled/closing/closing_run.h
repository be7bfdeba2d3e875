// One run of a check's closing: the values that its steps share, and the steps that write each
// register's part of the check. A run lives on the stack of one call, so a closing started again
// from inside a print error has a run of its own; what a retry must skip (registers closed, rows
// paid) is kept on the registers and the check, never here.
#pragma once

#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/check_kinds.h"

namespace tillon::cashier {

// A temporary transaction of the check as the closing writes it: the key 0 (the data module picks
// it) and the configuration's default time; the fields in the order the data module takes them.
struct TemporaryTransaction {
  TransactionType type;
  Value section;
  Value goods;
  Value price;
  Value quantity;
  Value sum;
  Value kkm;
};

// Writes one temporary transaction inside the change the caller has begun.
void WriteTemporary(const TemporaryTransaction& transaction);

struct ClosingRun {
  Value form;
  int32_t mode = 0;  // CloseMode; the fiscal close's hooks may change it
  Currency total;    // the check's subtotal when the closing started
  QString text_for_check;
  Currency change;
  Currency service_change;
  bool rewrite_payments = false;
  bool payments_before_close = false;  // closing algorithm 0
  bool printing_started = false;
  bool return_same_day = true;
  int32_t sign = 1;
  Value kkm_table;
  Value temporary;
  Value advances;
  Value header;  // the link that each register's journal keeps to the first register's check
  bool result = false;

  // The normal road before any register closes: the closing dialogs, the pay sums spread over
  // the registers and written as transactions, the checks of the lines, the service payment from
  // the change, the drawer, gift cards and certificates, the bank payments, the slips, the cash-out
  // of a return not on the day of sale and the table of registers. False ends the closing. What
  // becomes of the bank payments already made follows the closing algorithm: above 0 they are
  // cancelled; under 0 (the payments taken before the close) they stay paid on the registers' pay
  // rows, and a close run again charges only the rows not yet paid.
  bool PayBeforeClose();

  // Closes the check on each register of the closing's table in turn, printing its lines first
  // when the lines are printed at the close, and writes each register's transactions. Registers
  // already closed are passed over, so a closing run again goes on where the last one stopped.
  // The goods check of lines printed as they were scanned follows the last register. False at the
  // first register that fails.
  bool CloseOnRegisters();

  // Ends the closing on both roads: a cancelled check's transactions on the registers that did not
  // close it, the printing switched back on, and either the check emptied (a check not closed
  // normally) or its payments confirmed, its sold certificates activated and its settled lines
  // removed. Leaves its verdict in `result`: true when nothing is left in the check, false when the
  // cancellation of a cancelled check could not be written.
  void Complete();

  // Writes the register's part of the check into the temporary transactions and on into the
  // journal, ends the marking session, shows the QR code and closes the register's service
  // payments. False when the journal could not be written; the bank payments are cancelled then.
  bool WriteRegisterTransactions(const Register& kkm);
};

}  // namespace tillon::cashier
