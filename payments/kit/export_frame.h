// The frame around a payment module's exports: the one module object that Init makes and Done
// destroys, and the rule that no exception leaves an export.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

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

}  // namespace tillon::payments
