// The commands that carry the operator password alone, each the row of password_command_rows.inc.
#include "driver/engine/fiscal_printer.h"

namespace tillon::driver {

int TFiscalPrinter::SendPlain(uint16_t Code) {
  return Guarded(
      [&] { return Send((Code > 0xFF ? Frame(Code >> 8, Code & 0xFF) : Frame(Code)).Password()); });
}

#define TILLON_PASSWORD_COMMAND(name, code) \
  int TFiscalPrinter::name() { return SendPlain(code); }
#include "driver/engine/password_command_rows.inc"
#undef TILLON_PASSWORD_COMMAND

}  // namespace tillon::driver
