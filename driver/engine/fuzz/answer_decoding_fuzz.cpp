// Any bytes as the register's answer to a command: the first byte is the command's code (0xFF and
// a second byte for the long codes), the rest its answer data. Decoding must never read past it.
// Some decoders ask the register for its model and flags once; the printer learns them first from
// answers of its own, so that no input reaches for a port.
#include <cstddef>
#include <cstdint>

#include "driver/engine/fiscal_printer.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  if (size == 0) return 0;
  static TFiscalPrinter printer;
  static const bool primed = [] {
    printer.DecodeAnswer(0xFC, QByteArray::fromHex("000001020001") + "KKT");
    printer.DecodeAnswer(0x11, QByteArray(64, '\0'));
    return true;
  }();
  (void)primed;
  uint16_t code = data[0];
  size_t head = 1;
  if (code == 0xFF && size > 1) {
    code = static_cast<uint16_t>(0xFF00 | data[1]);
    head = 2;
  }
  try {
    printer.DecodeAnswer(
        code, QByteArray(reinterpret_cast<const char*>(data) + head, static_cast<qsizetype>(size - head)));
  } catch (const Error&) {
  }
  return 0;
}
