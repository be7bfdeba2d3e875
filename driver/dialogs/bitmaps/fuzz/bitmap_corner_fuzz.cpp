// Any bytes as a Windows bitmap whose corner the picture page reads: refused or read, never a read
// outside the file or a picture larger than the corner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/dialogs/bitmaps/bitmap_corner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::driver::dialogs;
  const QByteArray file =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const ReadAt read = [&file](int64_t offset, qsizetype wanted) {
    if (offset < 0 || wanted < 0) std::abort();
    return offset >= file.size() ? QByteArray() : file.mid(offset, wanted);
  };
  const std::optional<QImage> corner = ReadBitmapCorner(read, file.size(), {320, 200});
  if (corner && (corner->width() > 320 || corner->height() > 200)) std::abort();
  return 0;
}
