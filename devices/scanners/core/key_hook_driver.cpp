#include "devices/scanners/core/key_hook_driver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "devices/scanners/core/core_log.h"
#include "platform/core/error.h"

#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

constexpr uint32_t kAllKeyboards = 1;
std::atomic<TKvKeyHookDriver*> current_driver{nullptr};

// The kinds of a device-change notice, by the codes that the field's logs have always shown.
constexpr int kDeviceArrival = 0x8000, kDeviceRemoveComplete = 0x8004;

// What stands for the hook's handle in the log: the key source the driver listens to, 0 for none.
int64_t HookHandle(const KeyboardSource* source) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(source));
}

TKeyRecord RecordOf(const KeyInput& key) {
  TKeyRecord record;
  record.DevHandle = key.keyboard;
  record.TickRaw = record.TickKB = std::max<uint32_t>(KeyTicks(), 1);
  record.vCode = key.virtual_key;
  record.sCode = key.scan_code;
  record.ExtKeyFl = key.extended ? 1 : 0;
  record.TransitionState = key.up ? 1 : 0;
  record.PrevKeyState = key.up ? 1 : 0;
  record.ContextCode = key.alt ? 1 : 0;
  const bool system = key.alt && !key.control;
  record.RawMessage = key.up ? (system ? kWmSysKeyUp : kWmKeyUp) : (system ? kWmSysKeyDown : kWmKeyDown);
  if (key.shift) record.KeyboardState[kVkShift] = 0x80;
  if (key.control) record.KeyboardState[kVkControl] = 0x80;
  if (key.alt) record.KeyboardState[kVkMenu] = 0x80;
  if (key.caps_lock) record.KeyboardState[kVkCapital] = 1;
  record.SourceId = key.id;
  return record;
}

bool Pressed(const TKeyRecord& record, int key) {
  return (record.KeyboardState[static_cast<size_t>(key)] & 0x80) != 0;
}

}  // namespace

QString ExtractHardwareId(const QString& unique_id) {
  const qsizetype close = unique_id.lastIndexOf(u')');
  if (close < 0) return unique_id;
  const qsizetype open = unique_id.lastIndexOf(u'(', close);
  if (open < 0) return unique_id;
  return unique_id.mid(open + 1, close - open - 1);
}

TKvKeyHookDriver::TKvKeyHookDriver() {
  UpdateHardwareList();
  current_driver = this;
}

void TKvKeyHookDriver::Listen() {
  if (source_sought_) return;
  source_sought_ = true;
  KeyboardSource* source = ProcessKeyboards();
  if (source) {
    {
      const std::lock_guard guard(key_lock_);
      source_ = source;
      UpdateHardwareList();
    }
    // Outside the key lock: the source waits for a handler call that may be waiting for the lock.
    source->AddHandler(*this);
  }
  // With no key source the hook stays unset, which only the handle 0 shows.
  CoreLog(Format(u"SET_KEY_HOOK: %X", HookHandle(source)), TCoreLine::kKeyboard);
}

bool TKvKeyHookDriver::Listening() const {
  const std::lock_guard guard(key_lock_);
  return source_ != nullptr;
}

void TKvKeyHookDriver::StopListening() {
  KeyboardSource* source = nullptr;
  {
    const std::lock_guard guard(key_lock_);
    source = std::exchange(source_, nullptr);
    source_sought_ = false;
  }
  // Outside the key lock, as in Listen.
  if (!source) return;
  source->RemoveHandler(*this);
  CoreLog(Format(u"UNLOAD_KEY_HOOK: %X", HookHandle(source)), TCoreLine::kKeyboard);
}

TKvKeyHookDriver::~TKvKeyHookDriver() {
  if (source_) source_->RemoveHandler(*this);
  TKvKeyHookDriver* self = this;
  current_driver.compare_exchange_strong(self, nullptr);
  // Keys still held go to the application rather than being lost with the driver.
  const std::lock_guard guard(key_lock_);
  for (TKvKeyboardDevice* device : devices_) device->Driver = nullptr;
  for (TKeyRecord& record : keys_) {
    if (record.Locked != 3 && !record.ExclusiveDevProc) {
      SendKey(record);
    } else if (source_) {
      source_->Drop(record.SourceId);
    }
  }
  keys_.clear();
}

TKvKeyHookDriver* TKvKeyHookDriver::Current() { return current_driver.load(); }

int TKvKeyHookDriver::Add_IK() {
  const std::lock_guard guard(key_lock_);
  blocked_.push_back(Edited);
  Edited = {.VirtualCode = Edited.VirtualCode};
  return static_cast<int>(blocked_.size());
}

int TKvKeyHookDriver::Clear_IK() {
  const std::lock_guard guard(key_lock_);
  blocked_.clear();
  return 0;
}

QString TKvKeyHookDriver::GetTextIKList() const {
  const std::lock_guard guard(key_lock_);
  QString text;
  for (const TBlockedKey& key : blocked_) {
    text += FormatInvariant(u"\r\nVCode=%d Control=%d Alt=%d Shft=%d Transition=%d", key.VirtualCode,
                            key.ControlState, key.AltState, key.ShiftState, key.TransitionState);
  }
  return text;
}

bool TKvKeyHookDriver::LogEnable() const {
  const std::lock_guard guard(key_lock_);
  return log_enable_;
}

void TKvKeyHookDriver::SetLogEnable(bool on) {
  const std::lock_guard guard(key_lock_);
  log_enable_ = on;
  for (TKvKeyboardDevice* device : devices_) device->LogDirEnabled = on;
}

void TKvKeyHookDriver::WriteDriverLog(const QString& text) const {
  if (log_enable_) WriteHookLogEx(LogFileDir, text, u"KvKeyHookDriver"_s);
}

void TKvKeyHookDriver::InsertDevice(TKvKeyboardDevice& device) {
  Listen();
  const std::lock_guard guard(key_lock_);
  device.OnSetUniqueID = [this](TKvKeyboardDevice& bound, const QString& id) { BindDevice(bound, id); };
  device.LogDirEnabled = log_enable_;
  device.Driver = this;
  devices_.push_back(&device);
  BindDevice(device, device.DeviceUniqueId());
}

void TKvKeyHookDriver::RemoveDevice(TKvKeyboardDevice& device) {
  const std::lock_guard guard(key_lock_);
  std::erase(devices_, &device);
  device.OnSetUniqueID = nullptr;
  device.Driver = nullptr;
}

int TKvKeyHookDriver::GetDevicesCount() const {
  const std::lock_guard guard(key_lock_);
  return static_cast<int>(devices_.size());
}

int TKvKeyHookDriver::CountNonExclusiveDevices() const {
  return static_cast<int>(std::ranges::count_if(devices_, [](const TKvKeyboardDevice* device) {
    return device->DeviceEnabled() && !device->ExclusiveAccess;
  }));
}

int TKvKeyHookDriver::UpdateHardwareList() {
  const std::lock_guard guard(key_lock_);
  keyboards_.clear();
  keyboards_.push_back(std::make_shared<TKeyboardRec>(TKeyboardRec{.FriendlyName = u"Клавиатуры"_s,
                                                                   .DevHandle = kAllKeyboards,
                                                                   .StHardwareID = u"All Keyboards"_s,
                                                                   .RawHardwareID = u"Клавиатуры"_s}));
  if (source_) {
    const std::vector<KeyboardInfo> present = source_->Keyboards();
    const bool logged = CoreLogging();
    for (size_t i = 0; i < present.size(); ++i) {
      const KeyboardInfo& keyboard = present[i];
      const int at = static_cast<int>(i);
      if (logged) {
        CoreLog(Format(u"!!AddDevicesForClass Device : (%d)", at), TCoreLine::kDetailed);
        if (keyboard.hardware_id.isEmpty()) {
          CoreLog(Format(u"!!AddDevicesForClass DevHardwareID is null: %s (%d)", keyboard.name, at),
                  TCoreLine::kDetailed);
        } else {
          CoreLog(Format(u"!!AddDevicesForClass DevHardwareID : %s (%d) ", keyboard.hardware_id, at),
                  TCoreLine::kDetailed);
          CoreLog(Format(u"!!AddDevicesForClass DevFriendlyName : %s (%d) ", keyboard.name, at),
                  TCoreLine::kDetailed);
          CoreLog(
              Format(u"!!AddDevicesForClass RawIndex: %d (%d)", static_cast<int64_t>(keyboard.handle), at),
              TCoreLine::kDetailed);
        }
      }
      if (keyboard.hardware_id.isEmpty()) continue;
      keyboards_.push_back(std::make_shared<TKeyboardRec>(TKeyboardRec{.FriendlyName = keyboard.name,
                                                                       .DevHandle = keyboard.handle,
                                                                       .StHardwareID = keyboard.hardware_id,
                                                                       .RawHardwareID = keyboard.name}));
    }
  }
  CoreLog(Format(u"!!EnumKeyboardDevices CountHardwareDevList : %d ", static_cast<int>(keyboards_.size())),
          TCoreLine::kDetailed);
  return static_cast<int>(keyboards_.size());
}

int TKvKeyHookDriver::GetKBDevicesCount() const {
  const std::lock_guard guard(key_lock_);
  return static_cast<int>(keyboards_.size());
}

std::shared_ptr<const TKeyboardRec> TKvKeyHookDriver::GetKBRecord(int index) const {
  const std::lock_guard guard(key_lock_);
  if (index < 0 || index >= static_cast<int>(keyboards_.size())) return nullptr;
  return keyboards_[static_cast<size_t>(index)];
}

QString TKvKeyHookDriver::GetKBDeviceUniqueId(int index) const {
  const std::shared_ptr<const TKeyboardRec> keyboard = GetKBRecord(index);
  if (!keyboard) return u"Error UniqueId"_s;
  return keyboard->FriendlyName + u" (" + keyboard->StHardwareID + u")";
}

QString TKvKeyHookDriver::GetKeyboardData(uint32_t handle) const {
  const std::lock_guard guard(key_lock_);
  for (const auto& keyboard : keyboards_) {
    if (keyboard->DevHandle == handle) return keyboard->FriendlyName + u" (" + keyboard->StHardwareID + u")";
  }
  return {};
}

int TKvKeyHookDriver::FindKeyboard(const QString& hardware_id, const QString& unique_id) const {
  int first = -1;
  for (int i = 0; i < static_cast<int>(keyboards_.size()); ++i) {
    const TKeyboardRec& keyboard = *keyboards_[static_cast<size_t>(i)];
    if (keyboard.StHardwareID != hardware_id) continue;
    if (keyboard.FriendlyName + u" (" + keyboard.StHardwareID + u")" == unique_id) return i;
    if (first < 0) first = i;
  }
  return first;
}

void TKvKeyHookDriver::BindDevice(TKvKeyboardDevice& device, const QString& unique_id) {
  const std::lock_guard guard(key_lock_);
  const QString hardware_id = ExtractHardwareId(unique_id);
  if (hardware_id.isEmpty()) return;
  if (const int at = FindKeyboard(hardware_id, unique_id); at >= 0) {
    device.HardwareKeyboardRec = keyboards_[static_cast<size_t>(at)];
    return;
  }
  for (const auto& keyboard : keyboards_) {
    if (keyboard->DevHandle != kAllKeyboards && keyboard->FriendlyName == hardware_id) {
      device.HardwareKeyboardRec = keyboard;
      return;
    }
  }
}

int TKvKeyHookDriver::SetKBParametersInDevices() {
  const std::lock_guard guard(key_lock_);
  try {
    UpdateHardwareList();
    for (TKvKeyboardDevice* device : devices_) BindDevice(*device, device->DeviceUniqueId());
  } catch (const std::exception& error) {
    CoreLog(Format(u"Ошибка драйвера сканера(7):\r\n%s", ErrorText(error)));
    throw;
  }
  return static_cast<int>(devices_.size());
}

int TKvKeyHookDriver::UpadtateKBParametersInDevices() {
  const std::lock_guard guard(key_lock_);
  try {
    UpdateHardwareList();
    for (TKvKeyboardDevice* device : devices_) {
      const TKeyboardRec& current = *device->HardwareKeyboardRec;
      const int at =
          FindKeyboard(current.StHardwareID, current.FriendlyName + u" (" + current.StHardwareID + u")");
      if (at < 0) continue;
      device->HardwareKeyboardRec = keyboards_[static_cast<size_t>(at)];
      device->SetDeviceUniqueId(GetKBDeviceUniqueId(at));
    }
  } catch (const std::exception& error) {
    CoreLog(Format(u"Ошибка драйвера сканера(5):\r\n%s", ErrorText(error)));
    throw;
  }
  return static_cast<int>(devices_.size());
}

void TKvKeyHookDriver::RefrashHardwareOnDevices() {
  const std::lock_guard guard(key_lock_);
  for (TKvKeyboardDevice* device : devices_) device->RunOnSetUniqueID();
}

void TKvKeyHookDriver::OnKeyboardsChanged(bool arrival) {
  // The source's notice thread goes on whatever happens here.
  try {
    const std::lock_guard guard(key_lock_);
    SetKBParametersInDevices();
    CoreLog(Format(u"WMDeviceChange: lParam=%x  wParam=%x %s", static_cast<int>(keyboards_.size()),
                   arrival ? kDeviceArrival : kDeviceRemoveComplete, arrival ? u"arrival"_s : u"removal"_s),
            TCoreLine::kDetailed);
    if (!arrival) return;
    last_arrival_ = KeyTicks();
    std::ranges::fill(check_arrival_, false);
  } catch (const std::exception& error) {
    CoreLog(Format(u"ComponentUSB.WndProc Exception: %s  LastError=%x", ErrorText(error), errno));
  }
}

void TKvKeyHookDriver::CheckArrival(uint32_t now) {
  if (!last_arrival_) return;
  const uint32_t since = now - *last_arrival_;
  constexpr uint32_t kAfter[] = {2001, 10001, 30001};
  for (size_t i = 0; i < 3; ++i) {
    if (check_arrival_[i]) continue;
    if (since < kAfter[i]) return;
    check_arrival_[i] = true;
    SetKBParametersInDevices();
    return;
  }
}

int TKvKeyHookDriver::ProcessingCheckKeyDevice(TKeyRecord& record) {
  record.LastStopFlagSymbolNumFromDev = 0;
  for (const TKvKeyboardDevice* device : devices_) {
    if (device->HardwareKeyboardRec->DevHandle != record.DevHandle || !device->DeviceEnabled()) continue;
    const QString stop = device->StopFlagBin();
    if (!stop.isEmpty()) record.LastStopFlagSymbolNumFromDev = stop.back().unicode();
    return device->ExclusiveAccess ? 2 : 1;
  }
  return 0;
}

TKvKeyboardDevice* TKvKeyHookDriver::FramingDevice(const TKeyRecord& record) const {
  for (TKvKeyboardDevice* device : devices_) {
    if (device->HardwareKeyboardRec->DevHandle != record.DevHandle || !device->DeviceEnabled()) continue;
    return device->FramesByMarkers ? device : nullptr;
  }
  return nullptr;
}

void TKvKeyHookDriver::SetOnDataFind(TKeyboardKeysDataEvent handler) {
  const std::lock_guard guard(key_lock_);
  on_data_find_ = std::move(handler);
}

void TKvKeyHookDriver::ProcessingFindDevice(const TKeyRecord& record) {
  try {
    on_data_find_(record, GetKeyboardData(record.DevHandle));
  } catch (const std::exception& error) {
    CoreLog(Format(u"KvDrv.ProcessingFindDevice EXCEPTION %s", ErrorText(error)), TCoreLine::kKeyboard);
  }
}

bool TKvKeyHookDriver::OnKey(const KeyInput& key) {
  try {
    TKeyRecord record = RecordOf(key);
    const std::lock_guard guard(key_lock_);
    if (on_data_find_) {
      // The search shows the key and the application has it as it came.
      ProcessingFindDevice(record);
      return false;
    }
    if (record.DevHandle == 0) {
      return CountNonExclusiveDevices() < 1 && ProcessingNonDevicesKeys(record);
    }
    const int answer = ProcessingCheckKeyDevice(record);
    if (answer == 0) return ProcessingNonDevicesKeys(record);
    if (TKvKeyboardDevice* framing = FramingDevice(record)) {
      // The second build frames the code as the keys come: each key of the device is its own,
      // kept from the application also when the device fails on it.
      WriteDriverLog(KeyRecordToText(record));
      try {
        framing->AddKey(record);
      } catch (const std::exception& error) {
        CoreLog(Format(u"KvKeyHookDriver.HookProcessing Exception: %s  LastError=%x KeyData: %s",
                       ErrorText(error), errno, KeyRecordToText(record)));
      }
      if (source_) source_->Drop(record.SourceId);
      CoreLog(Format(u"KEY: Res=%d %s", 1, KeyRecordToText(record)));
      return true;
    }
    record.InterIndex = ++key_counter_;
    record.ExclusiveDevProc = answer == 2 ? 1 : 0;
    // Only keys of a scanner's keyboard are logged: a person's typing stays out of the log.
    WriteDriverLog(KeyRecordToText(record));
    CoreLog(Format(u"KEY: Res=%d %s", 1, KeyRecordToText(record)));
    keys_.push_back(record);
    if (record.IsUp() && record.vCode == record.LastStopFlagSymbolNumFromDev) ProcessingList();
    return true;
  } catch (const std::exception& error) {
    WriteHookLogEx(GetScanerTempDir(), u"$$$EXCEPTION Key_Hook " + ErrorText(error), u"shell_"_s);
    CoreLog(Format(u"KEY EXCEPTION: %s", ErrorText(error)));
    return false;
  }
}

bool TKvKeyHookDriver::ProcessingNonDevicesKeys(const TKeyRecord& record) {
  return KeyEventProcessing(record) || IsBlockedKey(record);
}

bool TKvKeyHookDriver::KeyEventProcessing(const TKeyRecord& record) {
  if (!OnData) return false;
  const int key = record.vCode;
  TModel model;
  if (record.IsDown()) {
    if (MinKeyNum <= 0 || MaxKeyNum <= 0 || key < MinKeyNum || key > MaxKeyNum || key > 255 ||
        key == OutKey) {
      return false;
    }
    model = TModel::mKeyboardInputKey;
  } else {
    if (key != KeyUp) return false;
    model = TModel::mKeyboardOutputKey;
  }
  try {
    OnData(
        {.Port = u"Клавиатура"_s,
         .Model = model,
         .ScanData = FormatInvariant(u"%3.3d%1.1d%1.1d%1.1d", key, Pressed(record, kVkShift) ? 1 : 0,
                                     Pressed(record, kVkMenu) ? 1 : 0, Pressed(record, kVkControl) ? 1 : 0),
         .DeviceNumber = 0});
  } catch (const std::exception& error) {
    WriteDriverLog(FormatInvariant(u"KvDrv.KeyEventProcessing EXCEPT IVX %d - %d %s", key,
                                   static_cast<int>(record.RawMessage), ErrorText(error)));
  }
  return true;
}

bool TKvKeyHookDriver::IsBlockedKey(const TKeyRecord& record) const {
  bool blocked = false;
  const auto state_matches = [&](int wanted, int key) {
    return wanted == 0 || wanted == (Pressed(record, key) ? 1 : 2);
  };
  for (const TBlockedKey& entry : blocked_) {
    if (entry.VirtualCode != record.vCode) continue;
    if (entry.TransitionState != 0 && entry.TransitionState != record.TransitionState + 1) continue;
    blocked = state_matches(entry.AltState, kVkMenu) && state_matches(entry.ShiftState, kVkShift) &&
              state_matches(entry.ControlState, kVkControl);
  }
  return blocked;
}

void TKvKeyHookDriver::SendKey(const TKeyRecord& record) {
  if (!source_ || record.GivenBack) return;
  try {
    source_->GiveBack(record.SourceId);
  } catch (const std::exception& error) {
    WriteHookLogEx(GetScanerTempDir(), u"SendKey EXCEPT IXVXI: " + ErrorText(error), {});
  }
}

size_t TKvKeyHookDriver::KeyListSize() const {
  const std::lock_guard guard(key_lock_);
  return keys_.size();
}

void TKvKeyHookDriver::ProcessingList() {
  const std::lock_guard guard(key_lock_);
  if (keys_.empty()) return;
  const uint32_t now = KeyTicks();
  try {
    if (!devices_.empty()) {
      std::ranges::stable_sort(keys_, {}, &TKeyRecord::InterIndex);
      for (TKvKeyboardDevice* device : devices_) {
        if (!device->DeviceEnabled()) continue;
        max_valid_time_ = std::max<uint32_t>(max_valid_time_, device->ValidTime);
        device->ProcessingKeyList(keys_);
      }
      CheckArrival(now);
      for (TKeyRecord& record : keys_) {
        if (record.TickRaw == 0 || record.TickKB == 0) record.Locked = 2;
      }
    }
    const auto too_old = [&](const TKeyRecord& record) {
      return static_cast<int64_t>(record.Tick()) + max_valid_time_ < static_cast<int64_t>(now);
    };
    // Unlike the keys of a device that is there, those of one that has gone are given back too,
    // so that no key is lost with it; so is a key held past the time limit, which no device took.
    for (TKeyRecord& record : keys_) {
      const bool free = record.Locked == 1 || (record.Locked != 3 && too_old(record));
      if (free && !record.ExclusiveDevProc && !IsBlockedKey(record)) {
        SendKey(record);
        record.GivenBack = true;
      }
    }
    for (size_t i = keys_.size(); i-- > 0;) {
      TKeyRecord& record = keys_[i];
      if (record.Locked != 1 && record.Locked != 3 && !too_old(record)) continue;
      if (record.Locked == 1) KeyEventProcessing(record);
      if (!record.GivenBack && source_) source_->Drop(record.SourceId);
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (TKeyRecord& record : keys_) record.Locked = 1;
  } catch (const std::exception& error) {
    WriteDriverLog(u"KvDrv.ListProcessing EXCEPT I: " + ErrorText(error));
    CoreLog(Format(u"KvKeyHookDriver EXCEPTION %s", ErrorText(error)), TCoreLine::kKeyboard);
  }
}

}  // namespace tillon::scanners
