// The registered methods of the document exchange: EDO Lite, the marking system and the Data
// Service.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void Ds20CheckLinkMethod(ArrayForm& call);
void Ds20GoodsArrayMethod(ArrayForm& call);
void Ds20GoodsDataMethod(ArrayForm& call);
void HmacAuthorizationMethod(ArrayForm& call);
void GismtCreateDocumentMethod(ArrayForm& call);
void GismtDocumentStatusMethod(ArrayForm& call);
void EdoDocumentStatusMethod(ArrayForm& call);
void EdoClarificationMethod(ArrayForm& call);
void EdoAcceptanceMethod(ArrayForm& call);
void EdoDiscrepancyMethod(ArrayForm& call);
void EdoDocumentsByFilterMethod(ArrayForm& call);
void GismtCodeStatusesMethod(ArrayForm& call);
void GismtOlderCodeStatusesMethod(ArrayForm& call);
void GismtPlaceStatusesMethod(ArrayForm& call);

}  // namespace tillon::tallix
