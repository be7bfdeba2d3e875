// Any bytes as an input report of the USB card reader, and as one track's bits to each track's
// decoder: decoding never reads past them, and a decoded card is only ever read from a report of
// 244 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/scanners/core/usb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon::scanners;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (DecodeReport(bytes) && size != 244) std::abort();
  // A short input stands for the front of a report whose rest is zero.
  if (size < 244) {
    QByteArray report(244, '\0');
    std::memcpy(report.data(), data, size);
    (void)DecodeReport(report);
  }
  TTrack1 track1;
  TTrack2 track2;
  track1.PushBuf(bytes);
  track2.PushBuf(bytes);
  if (!track1.Success() && !track1.Result().isEmpty()) std::abort();
  return 0;
}
