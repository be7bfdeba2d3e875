// The classic layout of the cashier's main registration form: the check contents table, the main
// input field, the clock, the load indicator and the training banner placed by the screen
// resolution, the check table's look, the picture buttons and the hot-key grid, the header areas
// from the form's coordinates table and the check table's columns.
//
// Everything lives in the form: the procedure keeps nothing between calls, catches no 1C error
// (one leaves it with the form changed as far as it got) and runs on 1C's calling thread.
#pragma once

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// Lays the form out; `editing` while the layout editor runs. False, with nothing placed, for a
// compact mode (10 and above) outside the bar edition or a resolution other than 0, 1 and 2; the
// form's list of the buttons on the hot-key panel is emptied either way.
bool putelements(const Value& form, bool editing);

// Sets each of the four positions and sizes that is above 0, and a font size above 0 on the
// element's own font.
void modifyformelement(const Value& element, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t font_size);

}  // namespace tillon::cashier
