// The rebuild of the cashier's main form and the mode table that it leaves for the form module,
// which switches between graphic modes with it later. The form's reload flags drive the cycle: the
// configuration sets перегружатьэлементы and calls the rebuild; a rebuild that succeeds clears it
// with перегружатьменю and отображаютсягк, one that fails leaves them, so the next call rebuilds
// again.
#pragma once

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// The classic rebuild: every element that the form was not designed with is deleted and the
// classic layout placed anew. True at once when the form asks for no reload.
bool reloadelements(const Value& form);

// The form's references and frames, the classic layout, and the mode table: only "Координаты" and
// "Колонки" when the layout refused, everything when it succeeded. The configuration's
// post-processing handler may replace the result.
bool заполнитьтаблицурежимов(const Value& form, const Value& button_filter);

// The adaptive rebuild: every element that the form was not designed with is deleted and the
// adaptive layout placed anew from the stored element parameters. True at once when the form asks
// for no reload (the button functions refreshed first when it asks for that).
bool перегрузитьэлементыаи(const Value& form);

// The form's references and panel, the adaptive layout, and the mode table when it succeeded. The
// configuration's post-processing handler may replace the result.
bool заполнитьтаблицурежимоваи(const Value& form);

// The form's column and button tables made anew and the main form laid out from the stored
// element parameters; false, with nothing placed, for a screen resolution other than 0, 1 and 2.
bool добавитьэлементы(const Value& form);

// Each function button's name and function taken afresh from the keyboard layout by its code.
void перегрузитьфункциикнопок(const Value& form);

// The hot-key pass that both rebuilds run over the buttons without a function (`button_filter`):
// those named "дкл_…" become the form's current hot keys, the others leave the buttons table.
void HotKeyPass(const Value& form, const Value& button_filter);

}  // namespace tillon::cashier
