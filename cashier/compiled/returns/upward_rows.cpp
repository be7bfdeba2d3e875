/*
 * Stores pointers to the return procedures in the shared table of upward calls.
 */
#include "cashier/compiled/returns/returns.h"
#include "cashier/runtime/upward_calls.h"

namespace tillon::cashier {

void FillReturnCalls() {
  Upward().storno = &storno;
  Upward().returnonecheckbynumber = &returnonecheckbynumber;
}

}  // namespace tillon::cashier
