/*
 * Forwards three form layout calls to the compiled layout procedures, and consults the
 * configuration only for the full reload.
 */
#include "cashier/frame/form_layout_methods.h"

#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/compiled/layout/classic/classic_layout.h"
#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/runtime/library.h"

namespace tillon::tallix {

// The configuration's interface setting chooses the adaptive or the classic rebuild.
void ReloadElementsMethod(ArrayForm& call) {
  // The setting is asked on each call, so a change of it takes effect at the next reload.
  call.Result() = cashier::LayoutData::Get().UsesAdaptiveInterface()
                      ? cashier::перегрузитьэлементыаи(call.Value(0))
                      : cashier::reloadelements(call.Value(0));
}

// Leaves the call's result unset, unlike the other two methods.
void PlaceElementsMethod(ArrayForm& call) {
  cashier::расположитьэлементынаформеаи(call.Value(0), call.Integer(1), call.Value(2), call.Integer(3));
}

void PutElementsMethod(ArrayForm& call) {
  call.Result() = cashier::putelements(call.Value(0), cashier::GenToBoolean(call.Value(1)));
}

}  // namespace tillon::tallix
