// The key records of the keyboard hook driver, the characters that keys type on the US English
// layout, the debug texts of key records and the hook log.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace tillon::scanners {

inline constexpr uint32_t kWmKeyDown = 256, kWmKeyUp = 257, kWmSysKeyDown = 260, kWmSysKeyUp = 261;
inline constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18, kVkCapital = 20;

// One key event. Locked: 0 new, 1 give back to the application, 2 hold, 3 swallow.
struct TKeyRecord {
  uint32_t DevHandle = 0;  // the keyboard; 0 when the system named none
  uint32_t TickRaw = 0;    // ms when the keyboard's own report came; 0 when none did
  uint32_t TickKB = 0;     // ms when the key reached the process; 0 when it did not
  int32_t vCode = 0;
  uint32_t sCode = 0;
  uint8_t TransitionState = 0, PrevKeyState = 0, ContextCode = 0, ExtKeyFl = 0;
  uint16_t KeyRepeat = 1;
  uint32_t RawMessage = kWmKeyDown;
  uint8_t Locked = 0;
  std::array<uint8_t, 256> KeyboardState{};
  int64_t InterIndex = 0;
  uint8_t ExclusiveDevProc = 0;
  uint16_t LastStopFlagSymbolNumFromDev = 0;
  uint64_t SourceId = 0;  // the key source's number, by which it is given back or dropped
  bool GivenBack = false;

  bool IsDown() const { return RawMessage == kWmKeyDown || RawMessage == kWmSysKeyDown; }
  bool IsUp() const { return RawMessage == kWmKeyUp || RawMessage == kWmSysKeyUp; }
  uint32_t Tick() const { return TickRaw != 0 ? TickRaw : TickKB; }
};

// The character the key types with the key-state array; "not set" when it types none.
QString KeyToChar(int virtual_key, uint32_t scan_code, const std::array<uint8_t, 256>& key_state);
// The same with the Shift byte replaced by `shift_state` (0x80 pressed); empty when it types none.
QString KeyToCharShift(int virtual_key, uint32_t scan_code, std::array<uint8_t, 256> key_state,
                       uint8_t shift_state);
// The character, or "#$" and the virtual key in two upper-case hex digits for none or a control.
QString KeyRecordChar(const TKeyRecord& record);
QString KeyMessageName(uint32_t message);
QString KeyRecordToText(const TKeyRecord& record);

// Appends one entry to the hook log of `dir` ("<prefix>_KvHook_<date>.log", UTF-16LE), replacing a
// file past 250 MiB first. Nothing for an empty text. False when it could not be written; it never
// raises, since it runs inside key handling.
bool WriteHookLogEx(const QString& dir, const QString& text, const QString& prefix);
inline bool WriteHookLog(const QString& dir, const QString& text) { return WriteHookLogEx(dir, text, {}); }
// The temporary folder's "ScanerDrv".
QString GetScanerTempDir();

}  // namespace tillon::scanners
