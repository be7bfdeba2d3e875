// Any bytes as the register's answer to a command: the first byte is the command's code (0xFF and
// a second byte for the long codes), the rest its answer data. Decoding must never read past it.
#include <cstddef>
#include <cstdint>

#include "driver/engine/fiscal_printer.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  if (size == 0) return 0;
  static TFiscalPrinter printer;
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
