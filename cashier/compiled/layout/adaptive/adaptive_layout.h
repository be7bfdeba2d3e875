// The adaptive layout of the cashier's main form: one pass over the element parameters that the
// configuration stores, in the designer (every element created and recorded), on the main form
// (its own main elements taken, the rest created) or on a form whose main elements exist under
// their standard names.
//
// Everything lives in the form: the procedure keeps nothing between calls, catches no 1C error
// (one leaves it with the form changed as far as it got) and runs on 1C's calling thread.
#pragma once

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// `mode` 0 designer, 1 main form, 2 by name; another mode is refused. `parameters` is a value table
// of element rows (имя, наименование, состав, параметры, ширина, высота, лево, верх) or Undefined;
// `version` that of the stored rows, -1 for rows to be taken as they are.
void расположитьэлементынаформеаи(const Value& form, int32_t mode, const Value& parameters, int32_t version);

// The rows of the first designer version shrunk and shifted where they are areas, and put in the
// order the layout places them; any other version's rows are copied as they are.
void сделатькоррективынаосновеверсии(int32_t version, const Value& table, Value& result);

// The composition tags of the check table's columns to its data paths, and the tags of the
// information areas' attributes to the form's "Печ…" attributes.
Value получитьсоответствиепараметр_колонка();
Value получитьсоответствиепараметр_реквизит();

}  // namespace tillon::cashier
