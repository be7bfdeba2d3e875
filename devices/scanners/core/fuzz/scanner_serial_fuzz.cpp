// Any bytes as what a serial scanner, card reader or POS keypad sends. The first four bytes set
// the kind (with UTF-8 conversion and track parsing), the start and stop flags and the shortest
// code; the rest arrives in receptions of 1 to 8 bytes, as the fifth byte says, with a framing
// pass after each. No more events come than bytes did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/scanners/core/serial_device.h"
#include "platform/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::scanners;
  if (size < 5) return 0;
  const TModel models[] = {TModel::mScaner, TModel::mMSR, TModel::mKeyBoard};
  std::unique_ptr<TSerialDevice> device = MakeDeviceKind(models[data[0] % 3]);
  auto* comm = dynamic_cast<TCommDevice*>(device.get());
  if (!comm) return 0;
  device->ConvertFromUTF8 = (data[0] & 0x80) != 0;
  device->ParseTracks = (data[0] & 0x40) != 0;
  device->ValidTime = 0;
  try {
    device->SetStartFlag(data[1] % 9);
    device->SetStopFlag(data[2] % 9);
    device->MinBarcodeLength = data[3] % 16;
  } catch (const Error&) {
    return 0;
  }
  int events = 0;
  device->OnData = [&](const TEventRec&) { ++events; };
  const qsizetype piece = 1 + data[4] % 8;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 5, static_cast<qsizetype>(size - 5));
  for (qsizetype at = 0; at < rest.size(); at += piece) {
    comm->AddPortData(rest.mid(at, piece));
    comm->CheckFrames();
  }
  if (events > rest.size()) std::abort();
  return 0;
}
