#include "devices/small/display/device_list.h"

#include <algorithm>

#include "devices/small/display/device_settings.h"
#include "platform/core/error.h"

namespace tillon::glintel {
namespace {

constexpr char16_t kDefaultName[] = u"Без Названия";

QString DeviceKey(int n) { return u"Device"_s + QString::number(n); }
QString SlotValue(int slot, QStringView name) { return u"RS"_s + QString::number(slot) + u'_' + name; }

}  // namespace

TLogDevList& TLogDevList::Get() {
  static TLogDevList list;
  return list;
}

TLogDevList::TLogDevList() { Load(); }

TLogDevList::~TLogDevList() = default;

std::unique_ptr<TCustomerDisplay> TLogDevList::LoadDevice(const QString& key_name, const RegistryKey& key) {
  auto display = std::make_unique<TCustomerDisplay>();
  display->KeyName = key_name;
  try {
    LoadDisplaySettings(*display, key);
  } catch (const Error&) {
    // A saved start command that cannot be read fails its device's switching on, which the next
    // Enable reports, and never the loading of the whole list.
  }
  display->RunningStrings().SetStopSmb(15);
  if (!display->Enabled()) return display;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (!key.Bool(SlotValue(slot, u"RunStringFlag")).value_or(false)) continue;
    const auto number = [&](QStringView name) { return key.Integer(SlotValue(slot, name)).value_or(0); };
    display->StartRunString(key.Text(SlotValue(slot, u"Content")).value_or(QString()), slot,
                            number(u"DelayLaunchSymbol") / 10, number(u"CircleCount"),
                            number(u"DelayLaunchString") / 10, number(u"SpacesCount"));
  }
  return display;
}

void TLogDevList::Load() {
  devices_.clear();
  const std::optional<RegistryKey> root = ReadRegistry(RegistryRoot::kCurrentUser, kSettingsKey);
  CurrentDeviceIndex = root ? root->Integer(u"CurrentDeviceIndex").value_or(0) : 0;
  if (root) {
    for (int n = 0; n <= kMostDevices; ++n) {
      if (const RegistryKey* key = root->Find(DeviceKey(n)))
        devices_.push_back(LoadDevice(DeviceKey(n), *key));
    }
  }
  if (devices_.empty()) {
    auto display = std::make_unique<TCustomerDisplay>();
    display->KeyName = DeviceKey(0);
    display->Name = QString::fromUtf16(kDefaultName);
    display->Number = 1;
    devices_.push_back(std::move(display));
    CurrentDeviceIndex = 0;
    Save();
  }
  // Sorted as the list was when it was saved, so that the saved index names the same device.
  Sort();
  if (CurrentDeviceIndex < 0 || CurrentDeviceIndex >= Count()) CurrentDeviceIndex = 0;
}

void TLogDevList::Save() {
  // One update, so that a save that fails half-way leaves the displays as they were stored.
  UpdateRegistry(RegistryRoot::kCurrentUser, kSettingsKey, [this](RegistryKey& root) {
    root.Clear();
    root.SetInteger(u"CurrentDeviceIndex", CurrentDeviceIndex);
    for (const std::unique_ptr<TCustomerDisplay>& display : devices_) {
      SaveDisplaySettings(*display, root.Create(display->KeyName));
    }
  });
}

TCustomerDisplay& TLogDevList::Current() {
  if (CurrentDeviceIndex < 0 || CurrentDeviceIndex >= Count()) {
    throw Error(u"Логическое устройство не найдено"_s);
  }
  return At(CurrentDeviceIndex);
}

int TLogDevList::ResultCode() {
  if (result_ != kOk) return result_;
  return Current().ResultCode();
}

void TLogDevList::Sort() {
  std::ranges::stable_sort(devices_, {}, [](const auto& display) { return display->Number; });
}

int TLogDevList::AddDevice(const QString& name) {
  if (Count() >= kMostDevices) return result_ = kCannotAdd;
  const auto taken_key = [this](const QString& key) {
    return std::ranges::any_of(devices_, [&](const auto& display) { return display->KeyName == key; });
  };
  const auto taken_number = [this](int number) {
    return std::ranges::any_of(devices_, [&](const auto& display) { return display->Number == number; });
  };
  // A key that Load reads again, Device0 to Device99: from the count plus one upwards, then from
  // 0. With fewer devices than keys one is always free.
  int key_number = Count() + 1;
  while (taken_key(DeviceKey(key_number))) key_number = (key_number + 1) % (kMostDevices + 1);
  int number = 1;
  while (number <= 100 && taken_number(number)) ++number;
  auto display = std::make_unique<TCustomerDisplay>();
  // A new device is a serial one, as every device made anew starts with its numbers at 0.
  display->KeyName = DeviceKey(key_number);
  display->Name = name;
  display->Number = number;
  TCustomerDisplay* added = display.get();
  devices_.push_back(std::move(display));
  Sort();
  CurrentDeviceIndex = static_cast<int>(
      std::ranges::find_if(devices_, [&](const auto& entry) { return entry.get() == added; }) -
      devices_.begin());
  return result_ = kOk;
}

int TLogDevList::DeleteDevice() {
  if (Count() <= 1) return result_ = kCannotDelete;
  Current();
  devices_.erase(devices_.begin() + CurrentDeviceIndex);
  if (CurrentDeviceIndex >= Count()) CurrentDeviceIndex = Count() - 1;
  return result_ = kOk;
}

int TLogDevList::SelectNumber(int number) {
  for (int index = 0; index < Count(); ++index) {
    if (At(index).Number == number) {
      CurrentDeviceIndex = index;
      return result_ = kOk;
    }
  }
  return result_ = kNoSuchDevice;
}

}  // namespace tillon::glintel
