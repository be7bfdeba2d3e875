/*
 * Lets the settings window work on the live device list: an adapter turns each of the window's
 * requests into calls on the list or on its current device. The adapter is built for one modal run
 * of the window and holds nothing but a reference, so every answer is read afresh and a selection
 * redirects the calls that follow it. Version and the HID names come from the registry and the
 * system instead. Values go out through Current as one record and come back through Apply, which
 * switches the device off around the change.
 */
#include "devices/small/display/settings_form.h"

#include "devices/small/display/hid_devices.h"
#include "platform/core/clock.h"
#include "platform/io/dialog_library.h"
#include "platform/io/library.h"
#include "platform/storage/registry.h"

namespace tillon::glintel {
namespace {

constexpr char16_t kTypeLibraryServer[] = u"TypeLib\\{B04B88B1-D475-11D5-93FB-F323E1E8BC70}\\1.0\\0\\win32";

class ListModel : public DisplaySettingsModel {
 public:
  explicit ListModel(TLogDevList& list) : list_(list) {}

  // The default value of the type library's key names the server file, and that file's version is
  // the answer. A missing key, an empty path, a file without a version and a raised Error all end
  // in "2.0", so the window has something to show in each case.
  QString Version() override {
    try {
      const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kClasses, kTypeLibraryServer);
      const QString server = key ? key->Text(u"").value_or(QString()) : QString();
      const QString version = server.isEmpty() ? QString() : ModuleFileVersion(server);
      if (!version.isEmpty()) return version;
    } catch (const Error&) {
    }
    return u"2.0"_s;
  }

  QStringList Devices() override {
    QStringList entries;
    for (int index = 0; index < list_.Count(); ++index) {
      entries << u"№"_s + QString::number(list_.At(index).Number) + u' ' + list_.At(index).Name;
    }
    return entries;
  }
  int CurrentIndex() override { return list_.CurrentDeviceIndex; }
  void Select(int index) override { list_.CurrentDeviceIndex = index; }
  // Nonzero is what counts as unlocked here, whatever the property's name suggests.
  bool DevicesUnlocked() override { return list_.LockDevices != 0; }

  DisplayValues Current() override {
    TCustomerDisplay& d = list_.Current();
    return {.model = d.DisplType(),
            .conversion = d.ConvertSymbols(),
            .x_size = d.XSize,
            .y_size = d.YSize,
            .is_answer = d.IsAnswer,
            .enabled = d.Enabled(),
            .port = d.PortNumber(),
            .speed = d.BaudRate(),
            .stop_bits = d.StopBits(),
            .parity = d.Parity(),
            .data_bits = d.DataBits(),
            .connection = static_cast<int>(d.DeviceConnectionType()),
            .hid_name = d.HIDName(),
            .hid_send_len = d.HIDSendLen,
            .android_ip = d.AndroidIP,
            .android_by_ip = d.AndroidTypeConnectIp,
            .kt_set = d.KT_Set,
            .kt_protocol = d.KT_SetProtocol,
            .kt_screen_size = d.KT_SetScreenSize,
            .send_code_table = d.SendDefSymTable > 0,
            .start_command = d.StartCommandStrBin};
  }

  void Apply(const DisplayValues& v) override {
    TCustomerDisplay& d = list_.Current();
    // With the device off first, port, model and connection change together, and the switching on
    // at the end meets the complete set.
    d.SetEnabled(0);
    d.SetDisplType(v.model);
    d.XSize = v.x_size;
    d.YSize = v.y_size;
    d.SetConvertSymbols(v.conversion);
    // The count is reduced to a flag on its way through the window: a stored 5 is shown as true
    // and comes back as 1.
    d.SendDefSymTable = v.send_code_table ? 1 : 0;
    d.StartCommandStrBin = v.start_command;
    d.IsAnswer = v.is_answer;
    d.SetPortNumber(v.port);
    d.SetBaudRate(v.speed);
    d.SetStopBits(v.stop_bits);
    d.SetParity(v.parity);
    d.SetDataBits(v.data_bits);
    d.SetDeviceConnectionType(v.connection);
    d.KT_Set = v.kt_set;
    d.KT_SetProtocol = v.kt_protocol;
    d.KT_SetScreenSize = v.kt_screen_size;
    d.HIDSendLen = v.hid_send_len;
    d.SetHIDName(v.hid_name);
    d.AndroidIP = v.android_ip;
    d.AndroidTypeConnectIp = v.android_by_ip;
    d.SetEnabled(v.enabled ? 1 : 0);
  }

  void Save() override { list_.Save(); }
  void Reload() override { list_.Load(); }

  int AddDevice(const QString& name) override { return list_.AddDevice(name); }
  int DeleteDevice() override { return list_.DeleteDevice(); }
  QString Name() override { return list_.Current().Name; }
  void Rename(const QString& name) override { list_.Current().Name = name; }

  int Test() override {
    TCustomerDisplay& d = list_.Current();
    const bool was_on = d.Enabled();
    if (!was_on) d.SetEnabled(1);
    // The pause also runs when the device was on already.
    Sleep(30ms);
    const int result = d.Test();
    if (!was_on) d.SetEnabled(0);
    return result;
  }

  int SetDisplaySpeed(int position) override {
    TCustomerDisplay& d = list_.Current();
    const bool was_on = d.Enabled();
    d.SetEnabled(1);
    const int result = d.KTSetDisplaySpeed(position);
    // A device that was on goes off and on again, so its port is opened anew after the speed
    // command; one that was off ends off.
    d.SetEnabled(0);
    if (was_on) d.SetEnabled(1);
    // Set after the switching, so that the code left on the device is the speed command's.
    d.SetResultCode(result);
    return result;
  }

  QStringList HidDevices() override {
    QStringList names;
    for (const HidDevice& device : PresentHidDevices()) names << device.name;
    return names;
  }

 private:
  // Not owned: the list has to outlive the model, and its CurrentDeviceIndex is the selection that
  // both share.
  TLogDevList& list_;
};

}  // namespace

void ShowDisplaySettings(TLogDevList& list) {
  ListModel model(list);
  LoadDialogs<GlintelDialogs>(u"GlintelDialogs", "GetGlintelDialogs", &kTypeLibraryServer)
      .ShowSettings(model);
}

}  // namespace tillon::glintel
