#include "devices/scanners/core/scaner.h"

#include <algorithm>

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/hardware_devices.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/session_windows.h"
#include "platform/io/system.h"
#include "platform/storage/registry.h"

namespace tillon::scanners {
namespace {

// The actions that wait for the end of the delivery that this thread is in.
thread_local std::vector<std::function<void()>>* after_delivery = nullptr;

void CheckRange(int value, int low, int high) {
  if (value < low || value > high) RaiseInvalidValue();
}

}  // namespace

TScanerLink::~TScanerLink() { SetScanerObj(nullptr); }

void TScanerLink::SetScanerObj(TScaner* scaner) {
  if (scaner == scaner_) return;
  if (scaner_) scaner_->Detach(*this);
  if (scaner) scaner->Attach(*this);
}

TScaner::TScaner(const TScanerBuild& build)
    : build_(build),
      core_log_(build.thread_log ? std::make_unique<TCoreLogScope>(&ThreadLogLine) : nullptr),
      devices_(build) {
  StartLogWriter();
  key_driver_ = std::make_unique<TKvKeyHookDriver>();
  key_driver_->OnData = [this](const TEventRec& event) { DeviceDataEvent(event); };
  key_control_ = std::make_unique<TThKvKeyControl>(
      [this] {
        if (DeviceCount() > 0) CheckComPortDevices();
      },
      [this] {
        // The devices' settings, which a pass reads, change under the device lock.
        const std::lock_guard guard(devices_lock_);
        key_driver_->ProcessingList();
      },
      build.key_pass, build.key_pass_after_error);
  // Made before the devices, whose ports may deliver as soon as they open; it delivers only once
  // enabled below.
  manager_ =
      std::make_unique<TEventManager>(events_, [this](const TEventRec& event) { ScanerDataEvent(event); });
  devices_.OnData = [this](const TEventRec& event) { DeviceDataEvent(event); };
  {
    const std::lock_guard guard(devices_lock_);
    try {
      devices_.LoadFromRegistry();
    } catch (const SystemError& error) {
      // The threads run already: the refusal is kept for the shells to say, not raised.
      RefuseSettings(error);
    }
  }
  manager_->SetAutoDisable(false);
  manager_->SetEnabled(true);
  OldVersion = true;
  LoadParams();
  key_driver_->SetLogEnable(driver_log_enabled_);
  key_driver_->LogFileDir = driver_log_dir_;
  CheckComPortDevices();
}

TScaner::~TScaner() {
  check_active_timer_ = {};
  key_control_.reset();
  {
    const std::lock_guard guard(links_lock_);
    for (TScanerLink* link : links_) link->scaner_ = nullptr;
    links_.clear();
  }
  {
    std::unique_lock lock(delivery_lock_);
    delivery_done_.wait(lock, [&] { return !delivering_ || delivery_thread_ == std::this_thread::get_id(); });
  }
  if (!settings_refused_.isEmpty()) {
    // The defaults in use would replace the settings stored, were the store readable again.
    CoreLog(u"TScaner.SaveAllToReg skipped: the stored settings were not read"_s);
  } else {
    try {
      SaveAtEnd();
    } catch (const std::exception& error) {
      // No one is left to tell: the settings saved before stay whole.
      CoreLog(Format(u"TScaner.SaveAllToReg EXCEPTION: %s", ErrorText(error)));
    }
  }
  // The devices go first, so that no thread of theirs queues an event after delivery ends.
  {
    const std::lock_guard guard(devices_lock_);
    devices_.Clear();
  }
  key_driver_.reset();
  manager_.reset();
  StopLogWriter();
}

void TScaner::Attach(TScanerLink& link) {
  const std::lock_guard guard(links_lock_);
  links_.push_back(&link);
  link.scaner_ = this;
}

void TScaner::Detach(TScanerLink& link) {
  {
    const std::lock_guard guard(links_lock_);
    std::erase(links_, &link);
    link.scaner_ = nullptr;
  }
  // A link never goes while its handler runs, unless the handler itself lets it go.
  std::unique_lock lock(delivery_lock_);
  delivery_done_.wait(lock,
                      [&] { return delivering_ != &link || delivery_thread_ == std::this_thread::get_id(); });
}

void TScaner::ScanerDataEvent(const TEventRec& event) {
  // Delivered events go only to the first link. The links' lock is not held through the call:
  // a handler that does not return holds up later events, never another shell's coming or going.
  TScanerDataEvent handler;
  {
    const std::lock_guard guard(links_lock_);
    if (links_.empty() || !links_.front()->OnDataEvent) return;
    handler = links_.front()->OnDataEvent;
    const std::lock_guard delivery(delivery_lock_);
    delivering_ = links_.front();
    delivery_thread_ = std::this_thread::get_id();
  }
  // What the handler lets go of goes once the delivery is over for those who wait for it; the
  // core itself may be among it, so nothing of the core is touched after that.
  std::vector<std::function<void()>> after;
  const auto done = [&] {
    after_delivery = nullptr;
    {
      const std::lock_guard delivery(delivery_lock_);
      delivering_ = nullptr;
    }
    delivery_done_.notify_all();
    for (const std::function<void()>& action : after) action();
  };
  after_delivery = &after;
  try {
    handler(event);
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TScaner::AfterDelivery(std::function<void()> action) {
  if (after_delivery) {
    after_delivery->push_back(std::move(action));
  } else {
    action();
  }
}

int TScaner::DeviceDataEvent2(const TEventRec& event) {
  const int number = events_.ScanerDataEvent(event);
  manager_->WakeupThread();
  return number;
}

TScanerDevice& TScaner::Device() const {
  const std::lock_guard guard(devices_lock_);
  TScanerDevice* device = devices_.CurrentDevice();
  if (!device) RaiseDriverError(kErrorDeviceNotFound);
  return *device;
}

int TScaner::DeviceCount() const {
  const std::lock_guard guard(devices_lock_);
  return devices_.Count();
}

int TScaner::CurrentDeviceIndex() const {
  const std::lock_guard guard(devices_lock_);
  return devices_.CurrentDeviceIndex();
}

void TScaner::SetCurrentDeviceIndex(int index) {
  const std::lock_guard guard(devices_lock_);
  devices_.SetCurrentDeviceIndex(index);
}

int TScaner::CurrentDeviceNumber() const {
  const std::lock_guard guard(devices_lock_);
  return devices_.CurrentDeviceNumber();
}

void TScaner::SetCurrentDeviceNumber(int number) {
  const std::lock_guard guard(devices_lock_);
  devices_.SetCurrentDeviceNumber(number);
}

QString TScaner::CurrentDeviceName() const { return Device().DeviceName(); }
void TScaner::SetCurrentDeviceName(const QString& name) { Device().SetDeviceName(name); }
QString TScaner::DeviceDescription() const { return ModelInfo(Device().Model()).name.toString(); }

int TScaner::Model() const { return ModelCode(Device().Model()); }

void TScaner::SetModel(int code) {
  const std::lock_guard guard(devices_lock_);
  // A code outside the table selects the serial barcode scanner.
  if (RefusedModelCode(build_, code)) RaiseInvalidValue();
  Device().SetModel(build_.two_models ? BuildModelOfCode(build_, code) : ModelOfCode(code));
}

int TScaner::PortNumber() const { return Kind().PortNumber(); }
void TScaner::SetPortNumber(int number) {
  CheckRange(number, 1, 256);
  const std::lock_guard guard(devices_lock_);
  Kind().SetPortNumber(number);
}
int TScaner::BaudRate() const { return Kind().BaudRate(); }
void TScaner::SetBaudRate(int code) {
  if (!IsBaudRateCode(code)) RaiseInvalidValue();
  const std::lock_guard guard(devices_lock_);
  Kind().SetBaudRate(code);
}
int TScaner::Parity() const { return Kind().Parity(); }
void TScaner::SetParity(int code) {
  CheckRange(code, 0, 4);
  const std::lock_guard guard(devices_lock_);
  Kind().SetParity(code);
}
int TScaner::DataBits() const { return Kind().DataBits(); }
void TScaner::SetDataBits(int code) {
  if (code != 3 && code != 4) RaiseInvalidValue();
  const std::lock_guard guard(devices_lock_);
  Kind().SetDataBits(code);
}
int TScaner::StopBits() const { return Kind().StopBits(); }
void TScaner::SetStopBits(int code) {
  if (code != 0 && code != 2) RaiseInvalidValue();
  const std::lock_guard guard(devices_lock_);
  Kind().SetStopBits(code);
}
int TScaner::StopFlag() const { return Kind().StopFlag(); }
void TScaner::SetStopFlag(int code) {
  CheckRange(code, 0, 7);
  const std::lock_guard guard(devices_lock_);
  Kind().SetStopFlag(code);
}
int TScaner::StartFlag() const { return Kind().StartFlag(); }
void TScaner::SetStartFlag(int code) {
  CheckRange(code, 0, 8);
  const std::lock_guard guard(devices_lock_);
  Kind().SetStartFlag(code);
}
int TScaner::TrackCount() const { return Kind().TrackCount; }
void TScaner::SetTrackCount(int count) {
  CheckRange(count, 1, 3);
  const std::lock_guard guard(devices_lock_);
  Kind().TrackCount = count;
}
QString TScaner::StopFlagText() const { return Kind().StopFlagText(); }
void TScaner::SetStopFlagText(const QString& text) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetStopFlagText(text);
}
QString TScaner::StartFlagText() const { return Kind().StartFlagText(); }
void TScaner::SetStartFlagText(const QString& text) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetStartFlagText(text);
}
bool TScaner::DeviceEnabled() const { return Kind().DeviceEnabled(); }
void TScaner::SetDeviceEnabled(bool enabled) {
  const std::lock_guard guard(devices_lock_);
  // The caller's word stands over what check-active closed.
  Kind().OpenOnCheckActive();
  Kind().SetDeviceEnabled(enabled);
}
bool TScaner::ExclusiveAccess() const { return Kind().ExclusiveAccess; }
void TScaner::SetExclusiveAccess(bool on) {
  const std::lock_guard guard(devices_lock_);
  Kind().ExclusiveAccess = on;
}
int TScaner::ValidTime() const { return static_cast<int>(Kind().ValidTime); }
void TScaner::SetValidTime(int ms) {
  if (build_.two_models) return;  // the second build has no times
  const std::lock_guard guard(devices_lock_);
  Kind().ValidTime = static_cast<uint32_t>(ms);
}
int TScaner::TimeDU() const { return static_cast<int>(Kind().TimeDU); }
void TScaner::SetTimeDU(int ms) {
  if (build_.two_models) return;
  const std::lock_guard guard(devices_lock_);
  Kind().TimeDU = static_cast<uint32_t>(ms);
}
int TScaner::TimeDC() const { return static_cast<int>(Kind().TimeDC); }
void TScaner::SetTimeDC(int ms) {
  if (build_.two_models) return;
  const std::lock_guard guard(devices_lock_);
  Kind().TimeDC = static_cast<uint32_t>(ms);
}
int TScaner::TimeDelta() const { return static_cast<int>(Kind().TimeDelta); }
void TScaner::SetTimeDelta(int ms) {
  const std::lock_guard guard(devices_lock_);
  Kind().TimeDelta = static_cast<uint32_t>(ms);
}
int TScaner::MinBarcodeLength() const { return Kind().MinBarcodeLength; }
void TScaner::SetMinBarcodeLength(int length) {
  const std::lock_guard guard(devices_lock_);
  Kind().MinBarcodeLength = length;
}
bool TScaner::ReadTrack(int track) const {
  const TSerialDevice& kind = Kind();
  return track == 1 ? kind.ReadTrack1 : track == 2 ? kind.ReadTrack2 : kind.ReadTrack3;
}
void TScaner::SetReadTrack(int track, bool on) {
  const std::lock_guard guard(devices_lock_);
  TSerialDevice& kind = Kind();
  (track == 1 ? kind.ReadTrack1 : track == 2 ? kind.ReadTrack2 : kind.ReadTrack3) = on;
}
bool TScaner::SendSentinel() const { return Kind().SendSentinel; }
void TScaner::SetSendSentinel(bool on) {
  const std::lock_guard guard(devices_lock_);
  Kind().SendSentinel = on;
}
bool TScaner::ParseTracks() const { return Kind().ParseTracks; }
void TScaner::SetParseTracks(bool on) {
  const std::lock_guard guard(devices_lock_);
  Kind().ParseTracks = on;
}
bool TScaner::ConvertFromUTF8() const { return Kind().ConvertFromUTF8; }
void TScaner::SetConvertFromUTF8(bool on) {
  const std::lock_guard guard(devices_lock_);
  Kind().ConvertFromUTF8 = on;
}
QString TScaner::IPAddress() const { return Kind().IPAddress; }
void TScaner::SetIPAddress(const QString& address) {
  const std::lock_guard guard(devices_lock_);
  Kind().IPAddress = address;
}
QString TScaner::TrackStartText(int track) const { return Kind().TrackStartText(track); }
void TScaner::SetTrackStartText(int track, const QString& text) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetTrackStartText(track, text);
}
QString TScaner::TrackStopText(int track) const { return Kind().TrackStopText(track); }
void TScaner::SetTrackStopText(int track, const QString& text) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetTrackStopText(track, text);
}
int TScaner::RTSEnabled() const { return Kind().RTSEnabled(); }
void TScaner::SetRTSEnabled(int value) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetRTSEnabled(value);
}
int TScaner::DTREnabled() const { return Kind().DTREnabled(); }
void TScaner::SetDTREnabled(int value) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetDTREnabled(value);
}
QString TScaner::DeviceUniqueId() const { return Kind().DeviceUniqueId(); }
void TScaner::SetDeviceUniqueId(const QString& id) {
  const std::lock_guard guard(devices_lock_);
  Kind().SetDeviceUniqueId(id);
}

QString TScaner::ParamsString() {
  const std::lock_guard guard(devices_lock_);
  Kind().CurrentDeviceName = Device().DeviceName();
  return Kind().ParamsString();
}

void TScaner::SetParamsString(const QString& text) {
  const std::lock_guard guard(devices_lock_);
  TScanerDevice& device = Device();
  device.SetParamsString(text);
  const QString name = device.Kind().CurrentDeviceName;
  if (name.size() > kLongestDeviceName) RaiseInvalidValue();
  device.SetDeviceName(name);
}

void TScaner::SetEventNumber(int number) {
  const TEventRec event = events_.Event(number);
  if (delivered_) {
    // A sink's handler selects for itself: the callers' selection and current device stay theirs.
    static thread_local TEventRec selected;
    selected = event;
    delivered_ = &selected;
    return;
  }
  const std::lock_guard guard(devices_lock_);
  if (event.DeviceNumber != 0) devices_.SetCurrentDeviceNumber(event.DeviceNumber);
  data_event_ = event;
}

QString TScaner::EventSource() const { return ModelInfo(Current().Model).source.toString(); }
QString TScaner::EventType() const { return ModelInfo(Current().Model).message.toString(); }

namespace {

constexpr auto kCheckActiveInterval = std::chrono::milliseconds(100);

// There is a window in front and it is one of this process's; any failure counts as not active.
bool IsAppActive() {
  const WindowId front = ForegroundWindow();
  return front != 0 && WindowProcess(front) == CurrentProcessId();
}

}  // namespace

void TScaner::SetCheckActive(bool on) {
  check_active_ = on;
  if (on) {
    if (!check_active_timer_.joinable()) {
      check_active_timer_ = std::jthread([this](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any tick;
        std::unique_lock guard(lock);
        while (!tick.wait_for(guard, stop, kCheckActiveInterval, [&] { return stop.stop_requested(); })) {
          CheckActiveTimer();
        }
      });
    }
    return;
  }
  if (check_active_timer_.joinable()) {
    check_active_timer_.request_stop();
    check_active_timer_.join();
  }
  const std::lock_guard guard(devices_lock_);
  for (int index = 0; index < devices_.Count(); ++index) {
    TSerialDevice& kind = devices_.Device(index).Kind();
    kind.OpenOnCheckActive();
    if (kind.DoubleDevEnabled && !kind.DeviceEnabled()) {
      kind.SetDeviceEnabledQuietly(true);
    }
  }
}

void TScaner::CheckActiveTimer() {
  const bool active = IsAppActive();
  const std::lock_guard guard(devices_lock_);
  for (int index = 0; index < devices_.Count(); ++index) {
    TSerialDevice& kind = devices_.Device(index).Kind();
    if (active) {
      // A device that does not open keeps its mark, and the next tick tries again.
      if (!kind.DeviceEnabled() && kind.ClosedOnCheckActive() && kind.SetDeviceEnabledQuietly(true)) {
        kind.OpenOnCheckActive();
      }
    } else if (kind.DeviceEnabled()) {
      kind.SetDeviceEnabledQuietly(false);
      kind.DoubleDevEnabled = true;  // still meant to be open
      kind.CloseOnCheckActive();
    }
  }
}

void TScaner::AddDevice() {
  const std::lock_guard guard(devices_lock_);
  if (devices_.Count() >= kMostDevices) RaiseDriverError(kErrorCannotAdd);
  devices_.AddDevice();
}

void TScaner::DeleteDevice() {
  const std::lock_guard guard(devices_lock_);
  if (devices_.Count() <= 1) RaiseDriverError(kErrorCannotDelete);
  events_.DeleteEventsByDeviceNumber(Device().DeviceNumber());
  devices_.DeleteDevice();
}

void TScaner::ClearDevices() {
  const std::lock_guard guard(devices_lock_);
  devices_.Clear();
}

void TScaner::DeleteEvent() { events_.DeleteEvent(Current().EventID); }

void TScaner::WritePortData() {
  const std::lock_guard guard(devices_lock_);
  Kind().WritePortData(PortData);
}

void TScaner::TestConnection() {
  const std::lock_guard guard(devices_lock_);
  Kind().TestConnection();
}

QString TScaner::LogDir() const {
  const std::lock_guard guard(devices_lock_);
  return driver_log_dir_;
}

void TScaner::SetLogDir(const QString& folder) {
  {
    const std::lock_guard guard(devices_lock_);
    driver_log_dir_ = folder;
  }
  SetThreadLogDir(folder);
}

void TScaner::SetLogDayCount(int days) {
  log_day_count_ = days;
  SetThreadLogDayCount(days);
}

void TScaner::LoadSecondBuildParams(const RegistryKey& key) {
  if (const auto v = key.Bool(u"CheckActive")) SetCheckActive(*v);
  if (const auto v = key.Bool(u"ComAutoRecovery")) ComAutoRecovery = *v;
  if (const auto v = key.Text(u"DriverLogDir")) SetLogDir(*v);
  if (const auto v = key.Bool(u"DriverLogEnabled")) SetDriverLogEnabled(*v);
  if (const auto v = key.Bool(u"DriverLogDetailed")) SetDriverLogDetailed(*v);
  if (const auto v = key.Bool(u"KeyboardLogEnabled")) SetKeyboardLogEnabled(*v);
  if (const auto v = key.Bool(u"LogPropMeth")) SetLogPropMeth(*v);
  if (const auto v = key.Integer(u"LogDayCount")) SetLogDayCount(*v);
}

void TScaner::LoadParams() {
  try {
    for (QStringView path : build_.settings_keys) {
      const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, path);
      if (!key) continue;
      if (build_.two_models) {
        LoadSecondBuildParams(*key);
        return;
      }
      if (const auto v = key->Bool(u"OldVersion")) OldVersion = *v;
      if (const auto v = key->Bool(u"CheckActive")) SetCheckActive(*v);
      if (const auto v = key->Bool(u"EnableDriverLog")) driver_log_enabled_ = *v;
      if (const auto v = key->Text(u"DriverLogDir")) driver_log_dir_ = *v;
      if (const auto v = key->Bool(u"ComAutoRecovery")) ComAutoRecovery = *v;
      if (const auto v = key->Bool(u"ModeRDP")) ModeRDP = *v;
      return;
    }
  } catch (const SystemError& error) {
    RefuseSettings(error);
  } catch (const std::exception&) {
    // A damaged store leaves the defaults, as a missing key does.
  }
}

void TScaner::RefuseSettings(const std::exception& error) {
  if (!settings_refused_.isEmpty()) return;
  settings_refused_ = u"Не удалось прочитать настройки сканера: "_s + ErrorText(error);
  CoreLog(settings_refused_);
}

void TScaner::CheckSettingsRead() const {
  if (!settings_refused_.isEmpty()) throw EDriverError(kErrorUnknown, settings_refused_);
}

void TScaner::SaveParams(RegistryKey& key) const {
  if (build_.two_models) {
    key.SetBool(u"CheckActive", check_active_);
    key.SetBool(u"ComAutoRecovery", ComAutoRecovery);
    key.SetText(u"DriverLogDir", driver_log_dir_);
    key.SetBool(u"DriverLogEnabled", DriverLogEnabled());
    key.SetBool(u"DriverLogDetailed", DriverLogDetailed());
    key.SetBool(u"KeyboardLogEnabled", KeyboardLogEnabled());
    key.SetBool(u"LogPropMeth", LogPropMeth());
    key.SetInteger(u"LogDayCount", log_day_count_);
    return;
  }
  key.SetBool(u"OldVersion", OldVersion);
  key.SetBool(u"CheckActive", check_active_);
  key.SetBool(u"ComAutoRecovery", ComAutoRecovery);
  key.SetBool(u"ModeRDP", ModeRDP);
  key.SetBool(u"EnableDriverLog", driver_log_enabled_);
  key.SetText(u"DriverLogDir", driver_log_dir_);
}

namespace {

bool SameKey(const RegistryKey* one, const RegistryKey* other) {
  if (!one || !other) return one == other;
  if (one->ValueNames() != other->ValueNames() || one->KeyNames() != other->KeyNames()) return false;
  for (const QString& name : one->ValueNames()) {
    if (*one->Value(name) != *other->Value(name)) return false;
  }
  for (const QString& name : one->KeyNames()) {
    if (!SameKey(one->Find(name), other->Find(name))) return false;
  }
  return true;
}

bool SameValue(const RegistryValue* one, const RegistryValue* other) {
  return one && other ? *one == *other : one == other;
}

QStringList Joined(QStringList names, const QStringList& more) {
  for (const QString& name : more) {
    if (!names.contains(name, Qt::CaseInsensitive)) names << name;
  }
  return names;
}

// Puts back into `now` the values of `before` that became those of `after` and are so still. A key
// made or removed between the two comes back as a whole, and only when it is still as `after` had it.
void PutBack(RegistryKey& now, const RegistryKey& before, const RegistryKey& after) {
  for (const QString& name : Joined(before.ValueNames(), after.ValueNames())) {
    const RegistryValue* old_value = before.Value(name);
    const RegistryValue* new_value = after.Value(name);
    if (SameValue(old_value, new_value) || !SameValue(now.Value(name), new_value)) continue;
    if (old_value) {
      now.SetValue(name, *old_value);
    } else {
      now.Remove(name);
    }
  }
  for (const QString& name : Joined(before.KeyNames(), after.KeyNames())) {
    const RegistryKey* old_key = before.Find(name);
    const RegistryKey* new_key = after.Find(name);
    if (old_key && new_key) {
      if (RegistryKey* key = now.Find(name)) PutBack(*key, *old_key, *new_key);
      continue;
    }
    if (!SameKey(now.Find(name), new_key)) continue;
    now.RemoveKey(name);
    if (old_key) now.Create(name).Merge(*old_key);
  }
}

}  // namespace

RegistryKey TScaner::SettingsImage() const {
  const std::lock_guard guard(devices_lock_);
  RegistryKey image;
  devices_.SaveToRegistry(image);
  SaveParams(image);
  return image;
}

void TScaner::KeepOutOfRegistry(RegistryKey before, RegistryKey after) {
  if (SameKey(&before, &after)) return;
  const std::lock_guard guard(devices_lock_);
  unapplied_.emplace_back(std::move(before), std::move(after));
}

namespace {

// The stored value of each property whose stored name is not its own; ParamsString sets them all.
QStringView StoredName(QStringView property) {
  static constexpr std::pair<QStringView, QStringView> kNames[] = {
      {u"PortNumber", u"CommN"},
      {u"BaudRate", u"PCRate"},
      {u"Model", u"ModelID"},
      {u"DeviceEnabled", u"ScanerEnable"},
      {u"CurrentDeviceName", u"DeviceName"},
      {u"CurrentDeviceIndex", u"CurrentDeviceNumber"},
      {u"ConvertFromUtf8", u"ConvertFromUTF8"},
      {u"LogDrvEnable", u"DriverLogEnabled"},
      {u"LogDrvDetailed", u"DriverLogDetailed"},
      {u"LogDrvDir", u"DriverLogDir"},
      {u"LogKbrdEnable", u"KeyboardLogEnabled"},
      {u"LogMethProp", u"LogPropMeth"},
  };
  for (const auto& [name, stored] : kNames) {
    if (property.compare(name, Qt::CaseInsensitive) == 0) return stored;
  }
  return property;
}

}  // namespace

void TScaner::KeepClientSetting(QStringView property) {
  const std::lock_guard guard(devices_lock_);
  if (unapplied_.empty()) return;
  const QStringView name = StoredName(property);
  const bool all = property.compare(u"ParamsString", Qt::CaseInsensitive) == 0;
  const QString device = u"Device" + QString::number(CurrentDeviceNumber());
  for (auto& [before, after] : unapplied_) {
    RegistryKey* old_key = &before;
    const RegistryKey* new_key = &after;
    if (all || !after.Has(name)) {
      new_key = after.Find(device);
      if (!new_key || (!all && !new_key->Has(name))) continue;
      old_key = before.Find(device);
      if (!old_key || all) {
        before.RemoveKey(device);
        before.Create(device).Merge(*new_key);
        continue;
      }
    }
    if (const RegistryValue* value = new_key->Value(name)) {
      old_key->SetValue(name, *value);
    } else {
      old_key->Remove(name);
    }
  }
}

void TScaner::Store(const RegistryKey& image) {
  // One transaction, so that a crash or a failure leaves the settings saved before whole.
  UpdateRegistry(RegistryRoot::kCurrentUser, build_.settings_keys[0], [&image](RegistryKey& key) {
    key.Clear();
    key.Merge(image);
  });
}

void TScaner::SaveAllToReg() {
  const std::lock_guard guard(devices_lock_);
  Store(SettingsImage());
  unapplied_.clear();
}

void TScaner::SaveAtEnd() {
  const std::lock_guard guard(devices_lock_);
  RegistryKey image = SettingsImage();
  for (auto page = unapplied_.rbegin(); page != unapplied_.rend(); ++page)
    PutBack(image, page->first, page->second);
  Store(image);
}

bool TScaner::FindComDeviceWithPortNumber(int port_number, int without_index) const {
  const std::lock_guard guard(devices_lock_);
  for (int index = 0; index < devices_.Count(); ++index) {
    const TScanerDevice& device = devices_.Device(index);
    if (index != without_index && device.Model() == TModel::mScaner &&
        device.Kind().PortNumber() == port_number)
      return true;
  }
  return false;
}

bool TScaner::CheckComPortDevices() {
  try {
    const std::lock_guard guard(devices_lock_);
    CoreLog(Format(u"Scaner.CheckComPortDevices : DevicesCount=%d  ", devices_.Count()),
            TCoreLine::kDetailed);
    if (devices_.Count() == 0) return false;
    const THardwareDevices present = THardwareDevices::Load();
    if (present.Count() == 0) return false;
    for (int index = 0; index < devices_.Count(); ++index) {
      TScanerDevice& device = devices_.Device(index);
      CoreLog(Format(u"Scaner.CheckComPortDevices : DevIndx=%d Model=%d AutoRec=%d ", index,
                     static_cast<int>(device.Model()), ComAutoRecovery ? 1 : 0),
              TCoreLine::kDetailed);
      if (device.Model() != TModel::mScaner) continue;
      TSerialDevice& kind = device.Kind();
      int port = 0;  // its own
      if (ComAutoRecovery) {
        const QString here = present.FindHardwareIdForPort(kind.PortNumber());
        const QString recorded = kind.DeviceUniqueId();
        if (here.isEmpty() && !recorded.isEmpty()) {
          const int found = present.FindPortForHardwareId(recorded);
          if (found <= 0 || FindComDeviceWithPortNumber(found, index)) continue;
          port = found;
        }
        CoreLog(
            Format(
                u"Scaner.CheckComPortDevices Reconnect0: DevIndx=%d Port=%d RealHardId=%s CurrentHardID=%s ",
                index, port > 0 ? port : kind.PortNumber(), here, recorded),
            TCoreLine::kDetailed);
      }
      kind.Reconnect(port);
    }
    return true;
  } catch (const std::exception& error) {
    CoreLog(Format(u"TScaner.CheckComPortDevices EXCEPTION: %s", ErrorText(error)));
    throw;
  }
}

thread_local const TEventRec* TScaner::delivered_ = nullptr;

}  // namespace tillon::scanners
