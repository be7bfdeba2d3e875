// The caller's side of the add-in interfaces: what 1C does with an add-in.
//
//   const Variant scales = AttachAddIn(u"AddIn.Scales", connection);
//   scales.Call(u"Взвесить", ByRef(weight));
#pragma once

#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"

namespace tillon {

// Reaches the add-in's members through ILanguageExtender alone. Missing and omitted arguments take
// their defaults, and too many are an error. Any status but hr::kOk is a failure, which carries the
// add-in's description; hr::kFalse is reported as hr::kFail.
class AttachedAddIn final : public Dispatch {
 public:
  // Calls Init. Raises AutomationError when the object is no add-in or refuses the connection.
  AttachedAddIn(const ObjectPtr& addin, const ObjectPtr& connection);
  // Calls Done.
  ~AttachedAddIn() override;

  // Of a method and a property with one name, a put reaches the property and all else the method.
  std::optional<DispId> FindMember(QStringView name) override;

 private:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  CallResult GetProperty(int index, Args args);
  CallResult SetProperty(int index, Args args);
  CallResult CallMethod(int index, Args args);
  Variant DefaultOf(int method, int param);
  CallResult Outcome(HResult status, Variant value = {});

  std::shared_ptr<IInitDone> lifetime_;
  std::shared_ptr<ILanguageExtender> extender_;
};

// Creates the add-in and attaches it. Raises what CreateObject and AttachedAddIn raise.
inline Variant AttachAddIn(QStringView prog_id, const ObjectPtr& connection) {
  return std::make_shared<AttachedAddIn>(CreateObject(prog_id), connection);
}

}  // namespace tillon
