#include "driver/equipment1c/devices_adapter.h"

#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/xml_values.h"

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

bool DevicesAdapter::DeviceTest(QString& description, QString& demo_mode) {
  (void)demo_mode;
  FLogger.Debug(u"DeviceTest");
  const bool passed = OnTemporaryDevice([&](TDevice1C3& device) { description = device.DeviceTest2(); });
  if (!passed) description = ErrorText();
  return passed;
}

bool DevicesAdapter::GetAdditionalActions(QString& actions) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Actions");
  for (const auto& [name, caption] : {std::pair{u"TaxReport"_s, u"Отчет по налогам"_s},
                                      std::pair{u"DepartmentReport"_s, u"Отчет по отделам"_s}}) {
    pugi::xml_node action = root.append_child("Action");
    SetAttribute(action, "Name", name);
    SetAttribute(action, "Caption", caption);
  }
  actions = XmlText(document);
  return true;
}

bool DevicesAdapter::DoAdditionalAction(const QString& name) {
  FLogger.Debug(u"DoAdditionalAction");
  return OnTemporaryDevice([&](TDevice1C3& device) {
    if (name != u"TaxReport" && name != u"DepartmentReport") return;
    device.Open3();
    if (name == u"TaxReport") {
      device.PrintTaxReport();
    } else {
      device.PrintDepartmentReport();
    }
  });
}

}  // namespace tillon::driver::onec
