// Any UTF-8 text as a marking code in its readable form.
#include <cstddef>
#include <cstdint>

#include "driver/model/gs1_barcode.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TGS1Tokens tokens;
  tokens.Decode(text);
  for (int i = 0; i < tokens.Count(); ++i) (void)tokens.ItemByID(tokens.GetItem(i).id);
  try {
    (void)DecodeGS1(text);
  } catch (const Error&) {
  }
  return 0;
}
