// The keyboard-hook driver's hook library: the maker's KvKeyHook, which is outside the system and is loaded
// only from the module's own folder, never by the system's search. One per process.
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tillon::scanners {

class TKeyHookSettings {
 public:
  static TKeyHookSettings& Get();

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
  int (*set_key_hook_)(int) = nullptr;
};

}  // namespace tillon::scanners
