// Any bytes as the TLV body of a message, in each of its forms by the first byte's two low bits:
// reading, showing and writing it back must never read past it.
#include <cstddef>
#include <cstdint>

#include "cashier/frame/tlv_items.h"
#include "platform/core/error.h"

namespace {

void Walk(const tillon::tallix::TlvItem& item) {
  (void)item.AsVariant();
  (void)item.AsText();
  for (const auto& child : item.Children()) Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::tallix;
  if (size == 0) return 0;
  const bool long_children = data[0] & 1, long_form = data[0] & 2;
  const QByteArrayView body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  try {
    for (const TlvItem& item : ParseItems(body, long_children, long_form)) {
      Walk(item);
      (void)item.Wire();
    }
  } catch (const Error&) {
  }
  return 0;
}
