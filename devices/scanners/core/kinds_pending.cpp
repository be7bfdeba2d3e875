#include "devices/scanners/core/kinds.h"

namespace tillon::scanners {

std::unique_ptr<TSerialDevice> MakeUsbReader() {
  throw EDriverError(kErrorNotSupported, u"Считыватель USB в этой сборке недоступен"_s);
}

}  // namespace tillon::scanners
