// The frame around a payment module's exports: the one module object that Init makes and Done
// destroys, and the rule that no exception leaves an export.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "payments/interface/payment_module.h"

namespace tillon::payments {

// The code that an operation export sets, with the result 0, while the module object is missing.
inline constexpr int32_t kNotInitialised = 14;

// Holds the module object between Init and Done. The module is opened for good (its texts outlive
// a Done), so a later Init starts from a fresh object.
template <class Object>
class ModuleObject {
 public:
  Object* Get() const { return object_.get(); }
  Object& Make() {
    if (!object_) object_ = std::make_unique<Object>();
    return *object_;
  }
  void Destroy() { object_.reset(); }

 private:
  std::unique_ptr<Object> object_;
};

// Runs `operation` on the module object with the record's error field: without the object the field
// becomes kNotInitialised and the result is 0. What the operation raises is handed to `failed`, which
// fills the record and gives the result; no exception leaves.
template <class Object, class Record, class Operation, class Failed>
int32_t RunOperation(const ModuleObject<Object>& module, Record* record, Operation operation,
                     Failed failed) noexcept {
  if (!record) return 0;
  Object* object = module.Get();
  if (!object) {
    record->Error = kNotInitialised;
    return 0;
  }
  try {
    return operation(*object, *record);
  } catch (const std::exception& error) {
    try {
      return failed(*object, *record, error);
    } catch (...) {
      return 0;
    }
  } catch (...) {
    return 0;
  }
}

// RunOperation for a member function of the module object, whose own Fail fills the record when
// the member raises.
template <class Object, class Record>
int32_t RunMember(const ModuleObject<Object>& module, Record* record,
                  int32_t (Object::*member)(Record&)) noexcept {
  return RunOperation(
      module, record, [member](Object& object, Record& answer) { return (object.*member)(answer); },
      [](Object& object, Record& answer, const std::exception& error) { return object.Fail(answer, error); });
}

// Runs an export that has no record. What it raises gives `fallback`.
template <class Action>
int32_t Guarded(int32_t fallback, Action action) noexcept {
  try {
    return action();
  } catch (...) {
    return fallback;
  }
}

// Writes only the version into `info`, as GetInfo does before Init. Stored as 32 bits, so that the
// padding after the version is zero.
inline void WriteVersion(TInfo& info, uint32_t version) {
  std::memcpy(&info.Version, &version, sizeof version);
}

// GetInfo: the module object's own answer, or before Init only `version_before_init`.
template <class Object>
int32_t RunGetInfo(const ModuleObject<Object>& module, TInfo* info, uint32_t version_before_init) noexcept {
  return Guarded(0, [&] {
    if (!info) return 0;
    if (Object* object = module.Get()) return object->GetInfo(*info);
    WriteVersion(*info, version_before_init);
    return 1;
  });
}

// Init of a module whose initialisation cannot fail: the object is made on the first call and
// initialised again on every call.
template <class Object>
int32_t RunInit(ModuleObject<Object>& module, const char* path) noexcept {
  return Guarded(0, [&] {
    module.Make().Init(path);
    return 1;
  });
}

// Done: the object's own Done, where it has one, then the object goes. 1 also without an object.
template <class Object>
int32_t RunDone(ModuleObject<Object>& module) noexcept {
  return Guarded(1, [&] {
    if constexpr (requires(Object & object) { object.Done(); }) {
      if (Object* object = module.Get()) object->Done();
    }
    module.Destroy();
    return 1;
  });
}

// ShowProperties: `show` on the module object, whose result it gives; 0 without an object.
template <class Object, class Show>
int32_t RunShowProperties(const ModuleObject<Object>& module, Show show) noexcept {
  return Guarded(0, [&] {
    Object* object = module.Get();
    return object ? show(*object) : 0;
  });
}

}  // namespace tillon::payments
