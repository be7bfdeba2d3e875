// Any bytes as the gift-card gateway's answer to a check or, by the first byte's low bit, to a
// payment. Reading must never crash or read past the body.
#include <cstddef>
#include <cstdint>

#include "payments/modules/giftora/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::giftora;
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  if (data[0] & 1) {
    GatewayResponse response;
    ParsePayResponse(body, response);
  } else {
    CardCheckResponse response;
    ParseCheckResponse(body, response);
  }
  (void)TextToInt(body);
  return 0;
}
