// The configuration's global functions that have a rule of their own.
#pragma once

#include "platform/automation/variant.h"

namespace tillon::onec {

// Формат: a value by a format string of "name=value" parameters split by ";". Numbers: ЧЦ, ЧДЦ, ЧРД,
// ЧРГ, ЧГ, ЧН, ЧВН (zero gives the text of ЧН, else ""; "ЧГ=" or "ЧГ=0" groups nothing, else by
// threes with a no-break space). Dates: ДФ, ДЛФ (Д, В, ДВ, ДД), ДП. Booleans: БЛ, БИ. A parameter
// that it does not know raises, so that a misspelt one shows.
QString FormatValue(const Variant& value, const QString& format);

// Окр: half away from zero (mode 1, the default) or half toward zero (mode 0), to `digits`
// decimals (negative ones round to tens, hundreds ...).
Variant RoundNumber(const Variant& number, int digits, int mode);

}  // namespace tillon::onec
