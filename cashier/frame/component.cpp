#include "cashier/frame/component.h"
#include "platform/core/text.h"

#include "cashier/frame/cloud_processor.h"
#include "cashier/frame/component_log.h"
#include "cashier/frame/run_state_marker.h"
#include "cashier/frame/text_file.h"
#include "cashier/frame/transaction_journal.h"
#include "cashier/runtime/value.h"
#include "platform/io/library.h"

namespace tillon::tallix {

ComponentState& Component() {
  static ComponentState* const state = new ComponentState;  // never freed: the 1C client may exit at any time
  return *state;
}

PropertyVariables& Properties() {
  static PropertyVariables* const variables = new PropertyVariables;
  return *variables;
}

Variant GlobalContext() { return cashier::AppDispatch(); }

Variant DataAccess() { return GlobalContext().Get(u"тиллон5_dataaccess"); }

Variant SharedObject(QStringView name) {
  return GlobalContext().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", name);
}

Variant RegistrationForm() { return SharedObject(u"Регистрация.Форма"); }

QString ComponentPath() { return ModulePathOf(reinterpret_cast<const void*>(&ComponentPath)); }

QString ComponentVersion() { return ModuleFileVersion(ComponentPath()); }

void ReleaseMarker(ExitKind kind) {
  ComponentState& state = Component();
  if (!state.marker) return;
  state.marker->exit_kind = kind;
  try {
    state.marker->Release();
  } catch (const std::exception& error) {
    LogMessage(1, u"Finish file: " + QString::fromUtf8(error.what()));
  }
  state.marker.reset();
}

}  // namespace tillon::tallix
