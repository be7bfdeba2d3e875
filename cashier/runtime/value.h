// The 1C value as compiled code holds it, and the connection from which every chain into 1C starts.
//
//   const Value data = AppDispatch().Get(u"тиллон5_dataaccess");
//   Value section;
//   const Value kkm = data.Call(u"получитьккмпосекции", ByRef(section));
//   for (const Value kkm : data.Get(u"списокккм")) ...
//
// Calls go by name on every use: x.Get(u"Имя") serves a property and a function without parameters
// alike. Arguments go by value unless wrapped in ByRef, in which case the variable gets what 1C left
// in it, also when the call fails. A Boolean always goes by value, as 1C passes it. kOmitted leaves
// an argument out. What 1C raises comes back as AutomationError with 1C's own description.
#pragma once

#include "platform/automation/variant.h"

namespace tillon::cashier {

class Value : public Variant {
 public:
  using Variant::Variant;
  Value() noexcept = default;
  Value(const Variant& value) : Variant(value) {}
  Value(Variant&& value) noexcept : Variant(std::move(value)) {}

  template <class... Arguments>
  Value Call(QStringView name, Arguments&&... arguments) const {
    static_assert(!(std::is_same_v<std::remove_cvref_t<Arguments>, ByRef<bool>> || ...),
                  "1C passes a Boolean by value: an assignment to it never comes back");
    return Variant::Call(name, std::forward<Arguments>(arguments)...);
  }
  Value Get(QStringView name) const { return Variant::Get(name); }
  // A property write; an object goes as itself, not as a copy.
  void Set(QStringView name, const Value& value) const { Variant::Set(name, value); }
};

// Set by the component's Init to the connection that 1C passed, and emptied by its Done. Compiled
// code runs on 1C's calling thread only, so the reference is not locked.
void SetConnection(const Value& connection);
// Raises Error when the component is not attached to 1C.
const Value& Connection();
// The 1C global context, asked of the connection afresh on every call: nothing keeps it.
Value AppDispatch();

// The 1C operator Новый: a new object of a type that 1C knows, or 1C's refusal.
template <class... Arguments>
Value NewObject(QStringView type, Arguments&&... arguments) {
  return AppDispatch().Call(u"NewObject", type, std::forward<Arguments>(arguments)...);
}

}  // namespace tillon::cashier
