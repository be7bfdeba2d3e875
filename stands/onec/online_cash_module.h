// The configuration's logical module "МЛ.ОнлайнКассаУЗБ" and the fiscal-data operator behind it:
// the module builds a request from the registration form's check, keeps the current check and the
// checks by their identifier in its store, and sends requests to the operator, which answers as the
// shop file says:
//
//   "online_cash": {"sales": "accepts", "cancels": "refuses"}   // or "silent": no answer at all
//
// The operator's answers can be changed at run time through the module's properties ПродажиОператор
// and ОтменыОператор; ЗапросыОператору lists every request it was sent, as JSON text.
#pragma once

#include "stands/onec/stand.h"

namespace tillon::onec {

Variant NewOnlineCashModule(const std::shared_ptr<Stand>& stand, const nlohmann::ordered_json& settings);

}  // namespace tillon::onec
