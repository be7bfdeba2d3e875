// The registered methods of the document exchange: EDO Lite, the marking system and the Data
// Service.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void Ds20CheckLinkMethod(ArrayForm& call);
void Ds20GoodsArrayMethod(ArrayForm& call);
void Ds20GoodsDataMethod(ArrayForm& call);
void HmacAuthorizationMethod(ArrayForm& call);

}  // namespace tillon::tallix
