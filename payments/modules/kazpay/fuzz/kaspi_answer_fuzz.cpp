// Any bytes as the terminal's answer to a request, read into a fresh record or over one (by the first
// byte's low bit), with and without the terminal's cheque, and the slip made of it.
#include <cstddef>
#include <cstdint>

#include "payments/modules/kazpay/kaspi_data.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::kazpay;
  if (size == 0) return 0;
  const QByteArray answer(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  for (const bool owncheque : {false, true}) {
    KaspiOperationData record;
    if (KaspiInterpreter(owncheque).ReadAnswer(record, answer, data[0] & 1))
      (void)ReceiptText(record, owncheque, 32);
  }
  return 0;
}
