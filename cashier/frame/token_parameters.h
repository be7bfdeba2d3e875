// The parameters with which the maker's services hand out a token: the workplace's identifier, a
// fresh nonce and, when the workplace has a key, their keyed hash.
#pragma once

#include "cashier/frame/array_form.h"
#include "cashier/frame/cloud_processor.h"

namespace tillon::tallix {

// A structure "UIN, Nonce, KDeviceHash, ОписаниеОшибки, ПолноеОписаниеОшибки". With no identifier,
// and for "Nemix.cloud" with a key but no timestamp, only the two error texts are set.
Variant получитьспециальныепараметрыдляполучениятокена_вар(const QString& service, bool questions_allowed,
                                                           const Variant& parameters,
                                                           const CloudSettings& settings);
// For the payment service, the cash server (no questions, no parameters) and the cloud.
Variant ips_получитьспециальныепараметрыдляполучениятокена_вар(const Variant& parameters);
Variant au_получитьспециальныепараметрыдляполучениятокена_вар();
Variant ic_получитьспециальныепараметрыдляполучениятокена_вар(const Variant& parameters);

void PayServiceTokenParametersMethod(ArrayForm& call);
void CashServerTokenParametersMethod(ArrayForm& call);
void CloudTokenParametersMethod(ArrayForm& call);

}  // namespace tillon::tallix
