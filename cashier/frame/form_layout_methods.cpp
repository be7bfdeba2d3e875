#include "cashier/frame/form_layout_methods.h"

#include "cashier/compiled/layout/classic/classic_layout.h"
#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/runtime/library.h"

namespace tillon::tallix {

// The adaptive interface is a layout of its own, which this build does not hold.
void ReloadElementsMethod(ArrayForm& call) {
  if (cashier::LayoutData::Get().UsesAdaptiveInterface()) RaiseNotBuilt(u"перегрузитьэлементыаи");
  call.Result() = cashier::reloadelements(call.Value(0));
}

void PutElementsMethod(ArrayForm& call) {
  call.Result() = cashier::putelements(call.Value(0), cashier::GenToBoolean(call.Value(1)));
}

}  // namespace tillon::tallix
