// The commands that carry the operator password alone, each the row of password_commands.inc.
#include "driver/engine/fiscal_printer.h"

namespace tillon::driver {

int TFiscalPrinter::SendPlain(uint8_t Code) {
  return Guarded([&] { return Send(Frame(Code).Password()); });
}

#define TILLON_PASSWORD_COMMAND(name, code) \
  int TFiscalPrinter::name() { return SendPlain(code); }
#include "driver/engine/password_commands.inc"
#undef TILLON_PASSWORD_COMMAND

}  // namespace tillon::driver
