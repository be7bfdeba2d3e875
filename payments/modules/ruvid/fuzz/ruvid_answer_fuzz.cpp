// Any bytes as what reaches the payment-server client from outside: an answer's elements, a GUID's
// text and a key's element form (the first byte chooses). Reading must never crash or read past
// the text; a key that does not read raises SealError.
#include <cstddef>
#include <cstdint>

#include "payments/modules/ruvid/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::ruvid;
  if (size == 0) return 0;
  const QByteArrayView text(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  switch (data[0] % 3) {
    case 0:
      for (const QByteArrayView name : {"Result", "Answer", "Code"}) (void)FindElement(text, name);
      break;
    case 1: {
      Guid guid;
      ReadGuid(text, guid);
      (void)guid.Bytes();
      break;
    }
    default:
      try {
        const RsaKey key = RsaKey::FromKeyValue(text);
        (void)key.Bytes();
      } catch (const SealError&) {
      }
      break;
  }
  return 0;
}
