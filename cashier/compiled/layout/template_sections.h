// The receipt template: one text that the configuration hands in with each call, divided into
// sections "<name>...</name>" ("top_block", "buttom_block", "check", "discountonbuy" ...). Nothing
// here keeps it.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The content of section `name` (lower case) in its own letter case: the text between the first
// "<name>" and the first "</name>" of the template, the template's tags found in any case; empty
// when either is missing or the closing one comes first. The configuration's post-processing hook
// "ProtectedModules.GetTxtModelPath.ПостОбработка" may replace it; `context` (the calling block's
// object) and `form` are handed to it.
QString gettxtmodelpath(const QString& model, const QString& name, const Value& context, const Value& form);

}  // namespace tillon::cashier
