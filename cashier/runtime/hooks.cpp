#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

QString HookName::Method() const {
  if (!method.isEmpty()) return method.toString();
  return hook.toString().replace(u'.', u'_').toLower();
}

void HookHandler::SetResult(const Value& result) const { handler_.Set(u"_результатвызова", result); }

bool HookHandler::Refused() const { return GenToBoolean(handler_.Get(u"_отказ")); }

Value LogicalModules() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"LogicalModules");
}

}  // namespace tillon::cashier
