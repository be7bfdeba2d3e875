#include "devices/scanners/shell/key_hook.h"

#include "devices/scanners/core/vocabulary.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::scanners {
namespace {

// The library hands each hooked key to this and takes the answer as its verdict. The keyboard-wedge
// devices take their keys from the process's own key source, so every key the library reports goes
// on to the application.
int KeyCallBack(const void* /*key_record*/) { return 0; }

}  // namespace

TKeyHookSettings& TKeyHookSettings::Get() {
  static TKeyHookSettings settings;
  return settings;
}

bool TKeyHookSettings::Hooked() const {
  const std::lock_guard guard(lock_);
  return set_key_hook_ != nullptr;
}

void TKeyHookSettings::SetHook(const QString& folder) {
  const std::lock_guard guard(lock_);
  if (set_key_hook_) return;
  // A path with its folder, so that no other folder is searched.
  const QString path = JoinPath(folder, u"KvKeyHook.so");
  if (!FileExists(path)) {
    throw EDriverError(
        kErrorNotSupported,
        u"Библиотека перехвата клавиатуры KvKeyHook.dll не найдена в папке драйвера: "_s + folder);
  }
  try {
    // Its code runs as the driver's process, root included: loaded as the payment manager loads a
    // module.
    const SharedLibrary library = LoadOwnLibrary(path);
    auto* set_key_hook = library.Require<int(int)>("SetKeyHook");
    auto* set_call_back = library.Require<int(int (*)(const void*))>("SetCallBackKeyProc");
    if (set_call_back(&KeyCallBack) == 0) {
      throw EDriverError(kErrorNotSupported, u"Библиотека KvKeyHook.dll не приняла обработчик клавиш"_s);
    }
    set_key_hook(1);
    set_key_hook_ = set_key_hook;
  } catch (const LibraryError& error) {
    throw EDriverError(kErrorNotSupported, error.Message());
  } catch (const UntrustedFileError& error) {
    throw EDriverError(kErrorNotSupported, error.Message());
  } catch (const SystemError& error) {
    throw EDriverError(kErrorNotSupported, ErrorText(error));
  }
}

void TKeyHookSettings::RemoveHook() {
  const std::lock_guard guard(lock_);
  if (!set_key_hook_) return;
  set_key_hook_(0);
  set_key_hook_ = nullptr;
}

}  // namespace tillon::scanners
