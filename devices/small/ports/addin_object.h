// "AddIn.Portavo": the ports and commutator add-in. Names are found exactly, in either of a
// member's two names. Every property access and call is logged; the workers behind the members
// are process-wide and shared by all objects.
#pragma once

#include "devices/small/ports/events_outlet.h"
#include "platform/automation/addin_frame.h"

namespace tillon::portavo {

class TAddInObject : public AddIn<TAddInObject> {
 public:
  static AddInPolicy Policy() { return {.extension_name = u"Portavo", .exact_names = true}; }
  static const MemberTable<TAddInObject>& Members();

  HResult GetPropVal(int index, Variant& value) override;
  HResult SetPropVal(int index, const Variant& value) override;
  HResult CallAsProc(int index, Args params) override;
  HResult CallAsFunc(int index, Variant& result, Args params) override;
  QString LastErrorDescription() override;

  // What the monitors and the commutator that this object starts raise to, from Init to Done.
  const std::shared_ptr<TEventsOutlet>& Events() const { return events_; }

 protected:
  void OnInit(const ObjectPtr& connection) override;
  void OnDone() override;
  std::optional<Variant> ParamDefault(const MemberInfo& method, int param) override;

 private:
  HResult Refuse(QStringView logger, QStringView line, QStringView error);
  void LogParams(QStringView logger, QStringView title, std::span<const Variant> params);

  std::shared_ptr<TEventsOutlet> events_;
  std::shared_ptr<IPropertyProfile> profile_;
  QString refusal_;
  bool in_procedure_ = false;
};

// The module's file version, four numbers joined by points.
QString ModuleVersion();

}  // namespace tillon::portavo
