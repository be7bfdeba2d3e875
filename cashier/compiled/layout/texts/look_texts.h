// Colours and fonts of the form's look as the configuration stores them: texts that can be edited
// and saved in its settings tables. Both functions always give a value: what the text lacks, or
// what does not read, comes from the caller's defaults. Neither logs nor tells the cashier.
#pragma once

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// A Цвет from nine digits: characters 1-3, 4-6 and 7-9 of the text as it stands are red, green and
// blue; what follows is ignored. A text under nine characters once trimmed, or one whose groups do
// not read as whole numbers, gives the colour of the three defaults. The components go to the
// platform unchecked: its refusal of one outside 0..255 reaches the caller.
Value getrgbfromstring(const Value& text, const Value& red, const Value& green, const Value& blue);

// A Шрифт from up to six fields split by ";": name (kept as written, blanks included), size (with
// the decimal comma, four decimals), then bold, italic, underline and strikeout, each switched on
// by exactly "Истина" or "1". A missing or blank field, a size that does not read and any other
// flag text take the default, so a flag can be switched on but never off.
Value getfontfromstring(const Value& text, const Value& name, const Value& size, const Value& bold,
                        const Value& italic, const Value& underline, const Value& strikeout);

}  // namespace tillon::cashier
