// The driver object as the driver's own code drives it: its newest interface, with every member
// typed (fiskora49_members.h) over the object's dispatch, so that a call runs the very wrapper, log
// line and engine step that a COM client's call runs.
//
//   IFiskora49 driver = Fiskora_create();
//   driver.Set(fiskora::Password, 30);
//   if (driver.Call(fiskora::Connect) != 0) ...
//   const int32_t mode = driver.Get(fiskora::ECRMode);
//
// A failed get, put or call raises AutomationError with the member's own text.
#pragma once

#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"

namespace tillon::driver {

namespace fiskora {

template <class T>
struct ReadOnly {
  DispId id;
};
template <class T>
struct Property {
  DispId id;
};
template <class Result>
struct Function {
  DispId id;
};
template <class Argument>
struct Procedure {
  DispId id;
};

// The driver object's class, as the module registers it.
inline constexpr QStringView kClassId = u"{E187099F-8C5C-4723-8866-D8DBB6353ADE}";

}  // namespace fiskora

class IFiskora49 {
 public:
  // Raises AutomationError when `object` has no dispatch.
  explicit IFiskora49(ObjectPtr object)
      : object_(std::move(object)), dispatch_(std::dynamic_pointer_cast<Dispatch>(object_)) {
    if (!dispatch_) throw AutomationError(hr::kNoInterface);
  }

  template <class T>
  T Get(fiskora::ReadOnly<T> member) const {
    return Run(member.id, InvokeKind::kCall, {}).template To<T>();
  }
  template <class T>
  T Get(fiskora::Property<T> member) const {
    return Run(member.id, InvokeKind::kCall, {}).template To<T>();
  }
  template <class T>
  void Set(fiskora::Property<T> member, const T& value) const {
    Variant args[] = {Variant(value)};
    Run(member.id, InvokeKind::kPut, args);
  }
  template <class Result>
  Result Call(fiskora::Function<Result> method) const {
    return Run(method.id, InvokeKind::kCall, {}).template To<Result>();
  }
  template <class Argument>
  void Call(fiskora::Procedure<Argument> method, const Argument& value) const {
    Variant args[] = {Variant(value)};
    Run(method.id, InvokeKind::kCall, args);
  }

  const ObjectPtr& Object() const { return object_; }

 private:
  Variant Run(DispId id, InvokeKind kind, Args args) const {
    return dispatch_->Invoke(id, kind, args).ValueOrRaise();
  }

  ObjectPtr object_;
  std::shared_ptr<Dispatch> dispatch_;
};

// A new driver object of the registered class. Raises what creating it raises.
inline IFiskora49 Fiskora_create() { return IFiskora49(CreateObject(fiskora::kClassId)); }

}  // namespace tillon::driver
