// Any UTF-8 text as a package from 1C: a check or a text document (by the first byte's low bit), in
// the layout of each interface (by its next bits). Reading must only ever raise its error.
#include <cstddef>
#include <cstdint>

#include "driver/equipment1c/positions.h"
#include "driver/equipment1c/positions_2x.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver::onec;
  if (size == 0) return 0;
  const bool non_fiscal = data[0] & 1;
  const int layout = (data[0] >> 1) & 3;
  const QString xml =
      QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  try {
    if (layout == 3) {
      TPositions1C3 package;
      package.FItemNameLength = data[0] >> 3;
      package.ReadFromXML(xml, non_fiscal);
      (void)package.TotalTaxSum();
    } else {
      TPositions1C package;
      package.FBPOVersion = layout == 2 ? 22 : 21;
      package.FItemNameLength = data[0] >> 3;
      package.ReadFromXML(xml, non_fiscal);
    }
  } catch (const Error&) {
  }
  return 0;
}
