// A serial device let go while its framing pass is handing on codes: the pass must end before any
// part of the device is gone, whichever code of the batch it is at.
#include <atomic>
#include <chrono>
#include <thread>

#include "devices/scanners/core/serial_device.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

constexpr int kCom = 215;

// Two codes come in one batch; the first one's handler holds the pass while the device goes, and
// the second one's event is made after that.
TEST(SerialDeviceThreads, ADeviceLetGoWhileItsFramingPassDeliversEndsThePassFirst) {
  SerialScannerStand scanner(kCom);
  const int rounds = Soaking() ? 300 : 10;
  for (const TModel model : {TModel::mScaner, TModel::mMSR, TModel::mKeyBoard}) {
    SCOPED_TRACE(static_cast<int>(model));
    for (int round = 0; round < rounds; ++round) {
      std::unique_ptr<TSerialDevice> device = MakeDeviceKind(model);
      std::atomic<int> delivered = 0;
      std::atomic<bool> models_kept = true;
      device->OnData = [&](const TEventRec& event) {
        if (event.Model != model) models_kept = false;
        if (++delivered == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      };
      device->SetPortNumber(kCom);
      device->OpenDevice();
      ASSERT_TRUE(device->DeviceOpened());
      scanner.Scan("4600000000017\r4600000000024");
      ASSERT_TRUE(Eventually([&] { return delivered > 0; }));
      device.reset();
      EXPECT_TRUE(models_kept);
    }
  }
}

}  // namespace
}  // namespace tillon::scanners
