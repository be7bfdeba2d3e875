// The procedures of the main form's layout methods: the rebuild of the form, the adaptive layout and the
// classic placer.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void ReloadElementsMethod(ArrayForm& call);
void PutElementsMethod(ArrayForm& call);
void PlaceElementsMethod(ArrayForm& call);

}  // namespace tillon::tallix
