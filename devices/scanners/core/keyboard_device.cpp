#include "devices/scanners/core/keyboard_device.h"

#include <cerrno>

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/key_hook_driver.h"
#include "devices/scanners/core/kinds.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

constexpr uint32_t kAllKeyboards = 1;

}  // namespace

TKvKeyboardDevice::TKvKeyboardDevice() {
  TimeDU = 3000;
  TimeDelta = 3000;
  ValidTime = 19000;
}

TKvKeyboardDevice::~TKvKeyboardDevice() {
  if (Driver) Driver->RemoveDevice(*this);
}

std::unique_ptr<TSerialDevice> MakeKeyboardDevice(bool card_reader) {
  std::unique_ptr<TKvKeyboardDevice> device;
  if (card_reader) {
    device = std::make_unique<TKvKeyReader>();
  } else {
    device = std::make_unique<TKvKeyScanner>();
  }
  try {
    if (TKvKeyHookDriver* driver = TKvKeyHookDriver::Current()) driver->InsertDevice(*device);
  } catch (const std::exception& error) {
    // A device that hears no keys would read nothing: the caller learns why.
    CoreLog(Format(u"KvKeyboardDevice.Create Exception: %s  LastError=%x", ErrorText(error), errno));
    throw;
  }
  return device;
}

void TKvKeyboardDevice::SetDeviceUniqueId(const QString& id) {
  TSerialDevice::SetDeviceUniqueId(id);
  RunOnSetUniqueID();
}

void TKvKeyboardDevice::RunOnSetUniqueID() {
  if (OnSetUniqueID) OnSetUniqueID(*this, DeviceUniqueId());
}

QString TKvKeyboardDevice::FullHardwareName() const {
  return HardwareKeyboardRec->FriendlyName + u" (" + HardwareKeyboardRec->StHardwareID + u")";
}

void TKvKeyboardDevice::WriteDeviceLog(const QString& text) const {
  if (!LogDirEnabled) return;
  WriteHookLogEx(LogDrvDir, text,
                 QString::number(static_cast<int>(Model())) + u"_" + HardwareKeyboardRec->FriendlyName);
}

bool TKvKeyboardDevice::Matches(const TKeyRecord& record) const {
  const uint32_t bound = HardwareKeyboardRec->DevHandle;
  return bound == kAllKeyboards || record.DevHandle == bound;
}

int TKvKeyboardDevice::ProcessingKeyList(TKeyList& keys) {
  if (HardwareKeyboardRec->DevHandle == 0) return 0;
  try {
    control_time_ = KeyTicks();
    FillCashList(keys);
    if (cash_list_.empty()) return 0;
    return FindBarcodes(keys);
  } catch (const std::exception& error) {
    WriteDeviceLog(u"KvDrv.ListProcessing EXCEPT XXVII: " + ErrorText(error));
    cash_list_.clear();
    return 0;
  }
}

int TKvKeyboardDevice::test_SetStartCash(const TKeyList& keys) {
  control_time_ = KeyTicks();
  FillCashList(keys);
  return static_cast<int>(cash_list_.size());
}

void TKvKeyboardDevice::FillCashList(const TKeyList& keys) {
  cash_list_.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    const TKeyRecord& record = keys[i];
    if (!Matches(record)) continue;
    if (record.TickRaw == 0 || record.TickKB == 0) break;
    if (record.TickRaw < last_tick_keys_) continue;
    AddDataToCashList(record, static_cast<int>(i), i + 1 == keys.size());
  }
}

void TKvKeyboardDevice::AddDataToCashList(const TKeyRecord& record, int position, bool is_last) {
  const uint32_t tick = record.Tick();
  TCashDevKey* entry = nullptr;
  if (!(ExclusiveAccess && record.IsDown())) {
    for (TCashDevKey& candidate : cash_list_) {
      if (candidate.TickDown > tick) break;
      if (candidate.vCode == record.vCode && candidate.IndUp == -1) {
        entry = &candidate;
        break;
      }
    }
  }
  if (!entry && record.IsDown()) {
    TCashDevKey key{.sCode = record.sCode,
                    .vCode = record.vCode,
                    .IndDown = position,
                    .TickDown = tick,
                    .KeyHookCheckPoint = record.TickKB != 0,
                    .KeyboardStateDown = record.KeyboardState};
    // The gap before the first two entries of a pass is never tested.
    if (TimeDelta != 0 && cash_list_.size() >= 2) {
      key.CheckTimeDelta = cash_list_.back().TickDown + TimeDelta >= record.TickRaw;
    }
    cash_list_.push_back(key);
  } else if (entry && record.IsUp()) {
    entry->KeyHookCheckPoint = true;
    entry->IndUp = position;
    entry->TickUp = tick;
    entry->CheckTimeDU = TimeDU == 0 || entry->TickDown + TimeDU >= record.TickRaw;
    entry->CheckValidTime = (ValidTime == 0 || record.TickRaw + ValidTime >= control_time_);
    if (is_last && entry->CheckValidTime && entry->CheckTimeDelta) {
      entry->CheckTimeDelta = record.TickRaw + TimeDelta >= control_time_;
    }
    entry->LockPair = 2;
  }
}

bool TKvKeyboardDevice::CheckFlagSymbol(const QString& c, const QString& flag, int& matched) const {
  if (matched >= flag.size()) return true;
  if (c.isEmpty() || c[0] != flag[matched]) return false;
  ++matched;
  return true;
}

void TKvKeyboardDevice::ClearSearch() { find_ = {.NotUpKeyPos = find_.NotUpKeyPos}; }

void TKvKeyboardDevice::UnlockCashKeys(int position) {
  for (int i = std::min(position, static_cast<int>(cash_list_.size()) - 1); i >= 0; --i) {
    TCashDevKey& key = cash_list_[static_cast<size_t>(i)];
    if (key.LockPair == 2) {
      key.LockPair = 1;
    } else if (key.LockPair != 0) {
      break;
    }
  }
}

void TKvKeyboardDevice::RejectBarcode(int position) {
  UnlockCashKeys(position);
  ClearSearch();
}

void TKvKeyboardDevice::AcceptBarcode(const TKeyList& keys) {
  const QString barcode = find_.TecBarcode;
  scan_data_list_ << barcode;
  for (int i = find_.TecBeginBarcodePs; i <= find_.TecFinBarcodePs; ++i) {
    cash_list_[static_cast<size_t>(i)].LockPair = 3;
  }
  const TCashDevKey& last = cash_list_[static_cast<size_t>(find_.TecFinBarcodePs)];
  last_tick_keys_ = keys[static_cast<size_t>(last.IndDown)].TickRaw;
  ClearSearch();
  WriteDeviceLog(u"Barcode: " + barcode);
  DataEvent({.Port = u"KeyScaner"_s, .ScanData = barcode});
}

int TKvKeyboardDevice::FindBarcodes(TKeyList& keys) {
  scan_data_list_.clear();
  find_ = {};
  const QString start_flag = StartFlagBin(), stop_flag = StopFlagBin();
  const bool no_start = start_flag.isEmpty(), no_stop = stop_flag.isEmpty();
  const int shortest = MinBarcodeLength;
  int shift = -1;
  try {
    for (int i = 0; i < static_cast<int>(cash_list_.size()); ++i) {
      TCashDevKey& key = cash_list_[static_cast<size_t>(i)];
      if (key.vCode == kVkShift) {
        shift = i;
      } else if (shift >= 0) {
        const TCashDevKey& held = cash_list_[static_cast<size_t>(shift)];
        key.ShiftState =
            key.IndDown > held.IndDown && (held.IndUp == -1 || held.IndUp > key.IndDown) ? 0x80 : 0;
      }
      if (key.LockPair == 0 && key.CheckValidTime &&
          (TimeDU == 0 || key.TickDown + TimeDU >= control_time_)) {
        find_.NotUpKeyPos = i;
        break;
      }
      const QString c = KeyToCharShift(key.vCode, key.sCode, key.KeyboardStateDown, key.ShiftState);
      if (!key.CheckTimeDU || !key.CheckTimeDelta || !key.CheckValidTime) {
        if (find_.TecState == 0) {
          UnlockCashKeys(i);
        } else {
          if (no_stop && find_.TecState == 2 && key.LockPair != 0 && find_.TecBarcode.size() >= shortest) {
            find_.TecState = key.TickUp + TimeDelta > control_time_ ? 5 : 4;
          }
          if (find_.TecState < 4) {
            RejectBarcode(i);
            continue;
          }
        }
      } else if (key.vCode != kVkShift) {
        switch (find_.TecState) {
          case 0:
            if (no_start) {
              find_.TecState = 2;
            } else if (CheckFlagSymbol(c, start_flag, find_.PsStartFlag)) {
              find_.TecState = start_flag.size() == 1 ? 2 : 1;
            }
            break;
          case 1:
            if (!CheckFlagSymbol(c, start_flag, find_.PsStartFlag) ||
                find_.PsStartFlag >= start_flag.size()) {
              find_.TecState = 2;
            }
            break;
          case 2:
            if (!no_stop && CheckFlagSymbol(c, stop_flag, find_.PsStopFlag)) {
              if (stop_flag.size() == 1) {
                if (find_.TecBarcode.size() + c.size() >= shortest) find_.TecState = 4;
              } else {
                find_.TecState = 3;
              }
            }
            break;
          case 3:
            if (CheckFlagSymbol(c, stop_flag, find_.PsStopFlag)) {
              if (find_.PsStopFlag >= stop_flag.size() && find_.TecBarcode.size() + c.size() >= shortest) {
                find_.TecState = 4;
              }
            } else {
              find_.TecState = 2;
            }
            break;
          default: break;
        }
      } else if (find_.TecState == 0) {
        find_.TecState = no_start ? 2 : 1;
      }
      if (find_.TecState >= 1 && find_.TecState <= 4) {
        find_.TecBarcode += c;
        if (find_.TecBeginBarcodePs == -1) find_.TecBeginBarcodePs = i;
        find_.TecFinBarcodePs = i;
      }
      if (find_.TecState >= 4) {
        bool accept = !IsCardReader() || !ParseTracks;
        for (const int track : {2, 1, 3}) {
          const bool read = track == 1 ? ReadTrack1 : track == 2 ? ReadTrack2 : ReadTrack3;
          const QString sentinel = TrackStartBin(track);
          if (read && !sentinel.isEmpty() && find_.TecBarcode.contains(sentinel)) accept = true;
        }
        if (accept && find_.TecFinBarcodePs >= 0) {
          AcceptBarcode(keys);
        } else {
          RejectBarcode(i);
        }
        find_.TecState = 0;
      }
    }
  } catch (const std::exception& error) {
    WriteDeviceLog(u"KvDev.FindBarcode EXCEPTION " + ErrorText(error));
  }
  LockKeysEx(keys);
  return static_cast<int>(scan_data_list_.size());
}

void TKvKeyboardDevice::LockKeysEx(TKeyList& keys) {
  int limit = std::numeric_limits<int>::max();
  if (find_.NotUpKeyPos != -1) {
    limit = find_.TecBeginBarcodePs >= 0 && find_.TecBeginBarcodePs < find_.NotUpKeyPos
                ? find_.TecBeginBarcodePs
                : find_.NotUpKeyPos;
  }
  try {
    for (int i = 0; i < static_cast<int>(cash_list_.size()); ++i) {
      const uint8_t pair = cash_list_[static_cast<size_t>(i)].LockPair;
      if (i >= limit) {
        LockUpDownKey(keys, i, true, 2);
        break;
      }
      if (pair == 2 || pair == 3) LockUpDownKey(keys, i, false, pair);
    }
  } catch (const std::exception& error) {
    WriteDeviceLog(u"KvDev.LockKeysEx EXCEPTION " + ErrorText(error));
  }
}

int TKvKeyboardDevice::LockUpDownKey(TKeyList& keys, int position, bool to_end, uint8_t type) {
  const TCashDevKey& key = cash_list_[static_cast<size_t>(position)];
  const int last = to_end || key.IndUp < key.IndDown ? static_cast<int>(keys.size()) - 1 : key.IndUp;
  int matched = 0;
  for (int i = key.IndDown; i <= last; ++i) {
    TKeyRecord& record = keys[static_cast<size_t>(i)];
    if (!Matches(record) || (!to_end && record.vCode != key.vCode)) continue;
    ++matched;
    if (record.Locked != 3) record.Locked = type;
  }
  return matched;
}

}  // namespace tillon::scanners

namespace tillon::scanners {

void TKvKeyboardDevice::AddKey(const TKeyRecord& record) {
  if (record.IsUp()) return;
  const uint32_t now = record.Tick();
  const std::optional<QChar> typed = [&]() -> std::optional<QChar> {
    const QString c =
        KeyToCharShift(record.vCode, record.sCode, record.KeyboardState, record.KeyboardState[kVkShift]);
    if (!c.isEmpty()) return c[0];
    if (record.vCode == 13) return QChar(13);  // Enter types CR, the default stop marker
    if (record.vCode == 9) return QChar(9);
    return std::nullopt;
  }();
  const QString key = typed ? QString(*typed) : QString();
  if (now >= last_key_tick_) {
    if ((TimeDelta != 0 && now - last_key_tick_ > TimeDelta) || marker_buffer_.size() > 1000)
      marker_buffer_.clear();
  }
  last_key_tick_ = now;
  const QString start = StartFlagBin(), stop = StopFlagBin();
  QString data = marker_buffer_ + key;
  if (!start.isEmpty()) {
    if (data.size() <= start.size()) {
      if (!start.startsWith(data)) {
        marker_buffer_.clear();
        return;
      }
    } else if (const qsizetype at = data.indexOf(start); at > 0) {
      data = data.mid(at);
    }
  }
  const bool complete = !stop.isEmpty() && data.size() > start.size() + stop.size() &&
                        data.indexOf(stop) == data.size() - stop.size();
  marker_buffer_ = data;
  if (!complete) return;
  const QString code = std::exchange(marker_buffer_, {});
  if (code.size() > 1000) return;  // an overlong code is dropped
  CoreLog(Format(u"Device.RxCadr ADD_EVENT  %s ", code));
  DataEvent({.Port = u"KeyScaner"_s, .ScanData = code});
}

}  // namespace tillon::scanners
