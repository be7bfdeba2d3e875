#include "driver/equipment1c/devices_adapter.h"

#include "driver/common/driver_error.h"

namespace tillon::driver::onec {

DevicesAdapter::DevicesAdapter(QString class_name, int bpo_version) : AdapterCore(std::move(class_name)) {
  FDevices = std::make_unique<TDevices1C>(Fiskora_create());
  FDevices->FBPOVersion = bpo_version;
}

DevicesAdapter::~DevicesAdapter() = default;

TDevice1C3& DevicesAdapter::SelectDevice(const QString& device_id) {
  TDevice1C3* device = FDevices->ItemByID(ParseDeviceID(device_id));
  if (!device) RaiseError(kInvalidProperty, u"Устройство с таким ИДУстройства не подключено"_s);
  if (FDevice && FDevice != device) FDevice->Disconnect();
  FDevice = device;
  device->ApplyDeviceParams();
  return *device;
}

bool DevicesAdapter::OpenDevice(QString& device_id, bool describe_error) {
  TDevice1C3& device = FDevices->Add();
  device.FParams = FParams;
  const bool opened = Guarded([&] {
    device.Open3();
    device_id = QString::number(device.FID);
    SelectDevice(device_id);
  });
  if (!opened) {
    FLogger.Error(describe_error ? u"Open Error "_s + FResultDescription : u"Open Error"_s);
    device_id.clear();
    // The device that failed is freed and must not stay current; a failure before it was selected
    // leaves the current device as it was, which its next call connects again.
    if (FDevice == &device) FDevice = nullptr;
    FDevices->Remove(device);
  }
  FLogger.Debug(u"Open.end");
  return opened;
}

bool DevicesAdapter::Close(const QString& device_id) {
  return OnDevice(device_id, true, [&](TDevice1C3& device) {
    device.Close();
    FDevice = nullptr;
    FDevices->Remove(device);
  });
}

}  // namespace tillon::driver::onec
