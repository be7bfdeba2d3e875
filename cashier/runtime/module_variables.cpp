#include "cashier/runtime/module_variables.h"

#include "cashier/runtime/views.h"

namespace tillon::cashier {

ModuleVariants& Modules() {
  static ModuleVariants variants;
  return variants;
}

void ClearModuleVariants() { Modules() = ModuleVariants(); }

int ClearObjects() {
  ClearModuleVariants();
  const DataModule data = DataModule::Get();
  const bool shut_down = data.ShutDownComputer();
  const bool restart = data.RestartSoftware();
  if (shut_down) return 1;
  return restart ? 4 : 3;
}

}  // namespace tillon::cashier
