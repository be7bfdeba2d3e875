#include "devices/scanners/core/scanner_devices.h"

#include "devices/scanners/core/keyboard_device.h"

#include <algorithm>
#include <exception>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"

namespace tillon::scanners {
namespace {

QString DeviceKeyName(int number) { return u"Device" + QString::number(number); }

// The registry values of each track's start and stop sentinels.
constexpr QStringView kTrackValues[3][2] = {{u"Track1StartText", u"Track1StopText"},
                                            {u"Track2StartText", u"Track2StopText"},
                                            {u"Track3StartText", u"Track3StopText"}};

// A value of another type than its own fails the device that holds it.
class DeviceValues {
 public:
  explicit DeviceValues(const RegistryKey& key) : key_(key) {}

  template <typename Apply>
  void Integer(QStringView name, Apply apply) const {
    if (!key_.Has(name)) return;
    const std::optional<int32_t> value = key_.Integer(name);
    if (!value) Wrong(name);
    apply(*value);
  }
  template <typename Apply>
  void Flag(QStringView name, Apply apply) const {
    Integer(name, [&](int32_t value) { apply(value != 0); });
  }
  template <typename Apply>
  void Text(QStringView name, Apply apply) const {
    if (!key_.Has(name)) return;
    const std::optional<QString> value = key_.Text(name);
    if (!value) Wrong(name);
    apply(*value);
  }

 private:
  [[noreturn]] static void Wrong(QStringView name) {
    throw Error(u"The value " + name.toString() + u" has another type");
  }
  const RegistryKey& key_;
};

}  // namespace

TScanerDevice::TScanerDevice(TScanerDevices& owner) : owner_(owner) { SetModel(TModel::mScaner); }

TScanerDevice::~TScanerDevice() = default;

void TScanerDevice::SetDeviceNumber(int number) {
  if (number < 1 || number > kMostDevices) RaiseInvalidValue();
  number_ = number;
}

void TScanerDevice::SetDeviceName(const QString& name) {
  if (name.size() > kLongestDeviceName) RaiseInvalidValue();
  name_ = name;
}

void TScanerDevice::BindKind(TSerialDevice& kind) {
  kind.Log = &log_;
  kind.Build = &owner_.Build();
  if (kind.Build->two_models) {
    kind.ValidTime = kind.TimeDU = kind.TimeDC = 0;
    if (auto* keys = dynamic_cast<TKvKeyboardDevice*>(&kind)) keys->FramesByMarkers = true;
  }
  kind.OnData = [this, model = kind.Model()](const TEventRec& event) {
    TEventRec record = event;
    record.Model = model;
    record.DeviceNumber = number_;
    if (owner_.OnData) owner_.OnData(record);
  };
}

void TScanerDevice::SetModel(TModel model) {
  if (!kind_) {
    kind_ = MakeDeviceKind(model);
    kind_->TimeDelta = owner_.Build().new_time_delta;
    BindKind(*kind_);
    return;
  }
  if (model == kind_->Model()) return;
  std::unique_ptr<TSerialDevice> kind = MakeDeviceKind(model);
  kind->Assign(*kind_);
  if (owner_.Build().two_models) {
    // The second build's page edits these for both of its models: a model change keeps them.
    kind->TimeDelta = kind_->TimeDelta;
    kind->MinBarcodeLength = kind_->MinBarcodeLength.load();
    kind->SendSentinel = kind_->SendSentinel;
    kind->SetStartFlag(kind_->StartFlag());
    kind->SetStartFlagText(kind_->StartFlagText());
    kind->SetDeviceUniqueId(kind_->DeviceUniqueId());
    kind->SetRTSEnabled(kind_->RTSEnabled());
    kind->SetDTREnabled(kind_->DTREnabled());
    kind->ConvertFromUTF8 = kind_->ConvertFromUTF8.load();
  } else {
    kind->TimeDelta = owner_.Build().new_time_delta;
  }
  BindKind(*kind);
  if (kind_->DeviceEnabled()) {
    // The new kind takes the link only once the old one let it go.
    if (kind_->SetDeviceEnabledQuietly(false)) kind->SetDeviceEnabledQuietly(true);
  }
  // The old kind's threads end here.
  kind_ = std::move(kind);
}

void TScanerDevice::SetParamsString(const QString& text) {
  try {
    kind_->PrepareParamString(text);
  } catch (const std::exception&) {
    throw EDriverError(kErrorInvalidValue, u"Недопустимый формат строки"_s);
  }
  const TModel model = kind_->DeviceModel();
  if (model != kind_->Model()) {
    // The new kind reads the same string, so that none of it is lost with the old one.
    SetModel(model);
    kind_->PrepareParamString(text);
  }
  kind_->SetParamsString();
}

void TScanerDevice::ApplyLogSettings() {
  log_.SetFileName(LogFileName);
  log_.AddMethods = LogMethods;
  log_.AddKeybEvents = LogKeybEvents;
  log_.AddDetailedLog = LogDetailed;
  log_.SetEnabled(LogEnabled);
}

// The second build keeps a part of the first one's values, in the same order, and none of its times
// (it writes them as 0 and does not read them).
void TScanerDevice::LoadFromRegistry(const RegistryKey& key) {
  const bool first = !owner_.Build().two_models;
  const DeviceValues values(key);
  values.Integer(u"DeviceNumber", [&](int v) { SetDeviceNumber(v); });
  values.Text(u"DeviceName", [&](const QString& v) { SetDeviceName(v); });
  values.Integer(u"ModelID", [&](int v) { SetModel(BuildModelOfCode(owner_.Build(), v)); });
  TSerialDevice* kind = kind_.get();
  values.Text(u"DeviceUniqueId", [&](const QString& v) { kind->SetDeviceUniqueId(v); });
  values.Integer(u"CommN", [&](int v) { kind->SetPortNumber(v); });
  values.Integer(u"PCRate", [&](int v) { kind->SetBaudRate(v); });
  values.Integer(u"Parity", [&](int v) { kind->SetParity(v); });
  values.Integer(u"DataBits", [&](int v) { kind->SetDataBits(v); });
  values.Integer(u"StopBits", [&](int v) { kind->SetStopBits(v); });
  if (first) {
    values.Integer(u"TrackCount", [&](int v) { kind->TrackCount = v; });
    values.Integer(u"ValidTime", [&](int v) { kind->ValidTime = static_cast<uint32_t>(v); });
  }
  values.Integer(u"StopFlag", [&](int v) { kind->SetStopFlag(v); });
  values.Text(u"StopFlagText", [&](const QString& v) { kind->SetStopFlagText(v); });
  values.Integer(u"StartFlag", [&](int v) { kind->SetStartFlag(v); });
  values.Text(u"StartFlagText", [&](const QString& v) { kind->SetStartFlagText(v); });
  if (first) {
    values.Flag(u"ReadTrack1", [&](bool v) { kind->ReadTrack1 = v; });
    values.Flag(u"ReadTrack2", [&](bool v) { kind->ReadTrack2 = v; });
    values.Flag(u"ReadTrack3", [&](bool v) { kind->ReadTrack3 = v; });
    values.Integer(u"TimeDU", [&](int v) { kind->TimeDU = static_cast<uint32_t>(v); });
    values.Integer(u"TimeDC", [&](int v) { kind->TimeDC = static_cast<uint32_t>(v); });
  }
  values.Integer(u"TimeDelta", [&](int v) { kind->TimeDelta = static_cast<uint32_t>(v); });
  values.Integer(u"MinBarcodeLength", [&](int v) { kind->MinBarcodeLength = v; });
  values.Flag(u"SendSentinel", [&](bool v) { kind->SendSentinel = v; });
  if (first) {
    values.Text(u"IPAddress", [&](const QString& v) { kind->IPAddress = v; });
    values.Flag(u"ParseTracks", [&](bool v) { kind->ParseTracks = v; });
    for (int track = 1; track <= 3; ++track) {
      values.Text(kTrackValues[track - 1][0], [&](const QString& v) { kind->SetTrackStartText(track, v); });
      values.Text(kTrackValues[track - 1][1], [&](const QString& v) { kind->SetTrackStopText(track, v); });
    }
  }
  values.Integer(u"RTSEnabled", [&](int v) { kind->SetRTSEnabled(v); });
  values.Integer(u"DTREnabled", [&](int v) { kind->SetDTREnabled(v); });
  if (first) values.Flag(u"ExclusiveAccess", [&](bool v) { kind->ExclusiveAccess = v; });
  values.Flag(u"ConvertFromUTF8", [&](bool v) { kind->ConvertFromUTF8 = v; });
  if (first) {
    values.Flag(u"LogEnabled", [&](bool v) { LogEnabled = v; });
    values.Flag(u"LogMethods", [&](bool v) { LogMethods = v; });
    values.Flag(u"LogKeybEvents", [&](bool v) { LogKeybEvents = v; });
    values.Flag(u"LogDetailed", [&](bool v) { LogDetailed = v; });
    values.Text(u"LogFileName", [&](const QString& v) { LogFileName = v; });
    ApplyLogSettings();
  }
  try {
    values.Flag(u"ScanerEnable", [&](bool v) {
      kind->DoubleDevEnabled = v;
      kind->SetDeviceEnabledQuietly(v);
    });
  } catch (const std::exception&) {
    // The device stays in the list, closed.
  }
}

void TScanerDevice::SaveToRegistry(RegistryKey& key) const {
  const bool first = !owner_.Build().two_models;
  const TSerialDevice& kind = *kind_;
  key.SetInteger(u"DeviceNumber", number_);
  key.SetText(u"DeviceName", name_);
  key.SetInteger(u"CommN", kind.PortNumber());
  key.SetInteger(u"PCRate", kind.BaudRate());
  key.SetInteger(u"Parity", kind.Parity());
  key.SetInteger(u"DataBits", kind.DataBits());
  key.SetInteger(u"StopBits", kind.StopBits());
  key.SetInteger(u"ModelID", ModelCode(kind.Model()));
  key.SetBool(u"ScanerEnable", kind.DeviceEnabled());
  if (first) key.SetInteger(u"TrackCount", kind.TrackCount);
  key.SetInteger(u"ValidTime", first ? static_cast<int32_t>(kind.ValidTime) : 0);
  key.SetInteger(u"StopFlag", kind.StopFlag());
  key.SetText(u"StopFlagText", kind.StopFlagText());
  key.SetInteger(u"StartFlag", kind.StartFlag());
  key.SetText(u"StartFlagText", kind.StartFlagText());
  if (first) {
    key.SetBool(u"ReadTrack1", kind.ReadTrack1);
    key.SetBool(u"ReadTrack2", kind.ReadTrack2);
    key.SetBool(u"ReadTrack3", kind.ReadTrack3);
  }
  key.SetInteger(u"TimeDU", first ? static_cast<int32_t>(kind.TimeDU) : 0);
  key.SetInteger(u"TimeDC", first ? static_cast<int32_t>(kind.TimeDC) : 0);
  key.SetInteger(u"TimeDelta", static_cast<int32_t>(kind.TimeDelta));
  key.SetInteger(u"MinBarcodeLength", kind.MinBarcodeLength);
  key.SetBool(u"SendSentinel", kind.SendSentinel);
  if (first) {
    key.SetText(u"IPAddress", kind.IPAddress);
    key.SetBool(u"ParseTracks", kind.ParseTracks);
    for (int track = 1; track <= 3; ++track) {
      key.SetText(kTrackValues[track - 1][0], kind.TrackStartText(track));
      key.SetText(kTrackValues[track - 1][1], kind.TrackStopText(track));
    }
  }
  key.SetInteger(u"RTSEnabled", kind.RTSEnabled());
  key.SetInteger(u"DTREnabled", kind.DTREnabled());
  key.SetText(u"DeviceUniqueId", kind.DeviceUniqueId());
  if (first) key.SetBool(u"ExclusiveAccess", kind.ExclusiveAccess);
  key.SetBool(u"ConvertFromUTF8", kind.ConvertFromUTF8);
  if (!first) return;
  key.SetBool(u"LogEnabled", LogEnabled);
  key.SetBool(u"LogMethods", LogMethods);
  key.SetBool(u"LogKeybEvents", LogKeybEvents);
  key.SetBool(u"LogDetailed", LogDetailed);
  key.SetText(u"LogFileName", LogFileName);
}

TScanerDevices::~TScanerDevices() { Clear(); }

TScanerDevice& TScanerDevices::AddDevice() {
  auto device = std::make_unique<TScanerDevice>(*this);
  device->SetDeviceNumber(FreeDeviceNumber());
  current_ = device.get();
  devices_.push_back(std::move(device));
  SortDevices();
  return *current_;
}

void TScanerDevices::DeleteDevice() {
  const int index = CurrentDeviceIndex();
  if (index < 0) return;
  devices_.erase(devices_.begin() + index);
  current_ = devices_.empty() ? nullptr : devices_[std::min<size_t>(index, devices_.size() - 1)].get();
}

void TScanerDevices::Clear() {
  current_ = nullptr;
  while (!devices_.empty()) devices_.pop_back();
}

void TScanerDevices::SortDevices() { std::ranges::stable_sort(devices_, {}, &TScanerDevice::DeviceNumber); }

int TScanerDevices::FreeDeviceNumber() const {
  int number = 1;
  while (std::ranges::any_of(devices_, [&](const auto& d) { return d->DeviceNumber() == number; })) ++number;
  return number;
}

int TScanerDevices::CurrentDeviceIndex() const {
  const auto at = std::ranges::find(devices_, current_, &std::unique_ptr<TScanerDevice>::get);
  return at == devices_.end() ? -1 : static_cast<int>(at - devices_.begin());
}

void TScanerDevices::SetCurrentDeviceIndex(int index) {
  if (index < 0 || index >= kMostDevices) RaiseInvalidValue();
  if (index >= Count()) RaiseDriverError(kErrorDeviceNotFound);
  current_ = devices_[static_cast<size_t>(index)].get();
}

int TScanerDevices::CurrentDeviceNumber() const { return current_ ? current_->DeviceNumber() : 0; }

void TScanerDevices::SetCurrentDeviceNumber(int number) {
  if (number < 1 || number > kMostDevices) RaiseInvalidValue();
  const auto at = std::ranges::find(devices_, number, &TScanerDevice::DeviceNumber);
  if (at == devices_.end()) RaiseDriverError(kErrorDeviceNotFound);
  current_ = at->get();
}

bool TScanerDevices::LoadKey(QStringView path) {
  try {
    const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, path);
    if (!key) return false;
    for (const QString& name : key->KeyNames()) {
      TScanerDevice& device = AddDevice();
      try {
        device.LoadFromRegistry(*key->Find(name));
      } catch (const std::exception&) {
        current_ = &device;
        DeleteDevice();
      }
    }
    if (const std::optional<int32_t> number = key->Integer(u"CurrentDeviceNumber")) {
      try {
        SetCurrentDeviceNumber(*number);
      } catch (const EDriverError&) {
      }
    }
  } catch (const SystemError&) {
    throw;  // settings that are there but cannot be read are no empty key
  } catch (const std::exception&) {
    // A damaged key ends this key; the devices read from it stay.
  }
  return Count() > 0;
}

void TScanerDevices::LoadFromRegistry() {
  std::exception_ptr refused;
  try {
    for (QStringView path : build_.settings_keys) {
      if (LoadKey(path)) break;
    }
  } catch (const SystemError&) {
    refused = std::current_exception();
  }
  if (Count() == 0) AddDevice();
  SortDevices();
  if (refused) std::rethrow_exception(refused);
}

void TScanerDevices::SaveToRegistry(RegistryKey& root) const {
  root.SetInteger(u"CurrentDeviceNumber", CurrentDeviceNumber());
  for (const auto& device : devices_)
    device->SaveToRegistry(root.Create(DeviceKeyName(device->DeviceNumber())));
}

}  // namespace tillon::scanners
