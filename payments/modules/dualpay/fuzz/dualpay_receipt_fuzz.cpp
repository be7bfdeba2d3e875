// Any bytes as the terminal's receipt text and QR code: its sections found by their markers, fitted
// to the tape's width (the first byte), and the QR code wrapped for the register. Nothing may crash,
// read past the text, or cut a line.
#include <cstddef>
#include <cstdint>

#include "payments/kit/slip_fitter.h"
#include "payments/modules/dualpay/control_pay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::dualpay;
  if (size == 0) return 0;
  const QByteArrayView receipt(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const qsizetype width = data[0] % 64;
  const QByteArray slip =
      CControlPay::ExtractSection(receipt, "0xDF^") + "\n" + CControlPay::ExtractSection(receipt, "0xDA^");
  const QByteArray fitted = payments::FitSlipLines(slip, width);
  if (fitted.size() < slip.size()) __builtin_trap();  // lines are never cut
  (void)CControlPay::ExtractSection(receipt, "0xDE^");
  (void)CControlPay::QrData(receipt);
  return 0;
}
