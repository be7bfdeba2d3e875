// What the adapters of interfaces 2.x and 3.x share: one driver object for all their devices, the
// settings that 1C sets until Open copies them into a new device, and the device that the last
// call with a DeviceID selected.
#pragma once

#include <QString>
#include <memory>

#include "driver/equipment1c/adapter_core.h"
#include "driver/equipment1c/device1c.h"

namespace tillon::driver::onec {

class DevicesAdapter : public AdapterCore {
 public:
  bool Close(const QString& device_id);
  // On a device of the adapter's settings that lives for the call alone.
  bool DeviceTest(QString& description, QString& demo_mode);
  // The tax report and the department report.
  bool GetAdditionalActions(QString& actions);
  bool DoAdditionalAction(const QString& name);

 protected:
  // Raises what creating the driver object raises.
  DevicesAdapter(QString class_name, int bpo_version);
  ~DevicesAdapter();

  // Makes the device of `device_id` current, applying its settings; raises -9 and leaves the
  // current device as it was for an identifier that names no open device.
  TDevice1C3& SelectDevice(const QString& device_id);
  // The common call: resets the last error when asked, selects the device, runs `work`; false
  // and the last error, logged as `error_line` when one is given, when anything raises.
  template <class Work>
  bool OnDevice(const QString& device_id, bool clear, Work&& work, QStringView error_line = {}) {
    if (clear) ClearError();
    return Guarded([&] { work(SelectDevice(device_id)); }, error_line);
  }
  // A device with the adapter's settings that lives only for `work`.
  template <class Work>
  bool OnTemporaryDevice(Work&& work) {
    TDevice1C3& device = FDevices->Add();
    device.FParams = FParams;
    const bool done = Guarded([&] { work(device); });
    if (FDevice == &device) FDevice = nullptr;
    FDevices->Remove(device);
    return done;
  }
  // A new device with the adapter's settings, connected and made current, its DeviceID in
  // `device_id`. A device that fails is freed and `device_id` cleared; the failure is logged as
  // "Open Error", with the last error's text when `describe_error`.
  bool OpenDevice(QString& device_id, bool describe_error);

  TDeviceParams17 FParams;
  std::unique_ptr<TDevices1C> FDevices;
  TDevice1C3* FDevice = nullptr;
};

}  // namespace tillon::driver::onec
