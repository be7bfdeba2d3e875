// The keyboard-hook driver's settings that the first driver's members keep, and its hook library:
// the maker's KvKeyHook, which is outside the system and is loaded only from the module's own
// folder, never by the system's search. One per process.
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tillon::scanners {

struct TBlockedKey {
  int32_t VirtualCode = 0, ControlState = 0, AltState = 0, ShiftState = 0, TransitionState = 0;
};

class TKeyHookSettings {
 public:
  static TKeyHookSettings& Get();

  int32_t MinKeyNum = 0, MaxKeyNum = 0, KeyUp = 0, OutKey = 0;
  TBlockedKey Edited;  // the key under edit
  // Appends the key under edit, clears its four states and returns the list's length.
  int32_t AddBlocked();
  void ClearBlocked();
  std::vector<TBlockedKey> Blocked() const;

  // Whether the library is loaded and its hook set.
  bool Hooked() const;
  // Loads "KvKeyHook" from `folder`, registers the key callback and sets the hook. Raises -52 with
  // a clear text when the folder holds no such library, or when it lacks the two exports or
  // refuses the callback.
  void SetHook(const QString& folder);
  // Removes the hook; nothing when none is set.
  void RemoveHook();

 private:
  mutable std::mutex lock_;
  std::vector<TBlockedKey> blocked_;
  int (*set_key_hook_)(int) = nullptr;
};

}  // namespace tillon::scanners
