// The configuration's global functions that have a rule of their own.
#pragma once

#include "platform/automation/variant.h"

namespace tillon::onec {

// Формат: a value by a format string of "name=value" parameters split by ";". Numbers: ЧЦ, ЧДЦ, ЧРД,
// ЧРГ, ЧГ, ЧН, ЧВН, ЧО (its form 1, "-1.1", alone) (zero gives the text of ЧН, else ""; "ЧГ=" or "ЧГ=0"
// groups nothing, else by
// threes with a no-break space). Dates: ДФ, ДЛФ (Д, В, ДВ, ДД), ДП. Booleans: БЛ, БИ. A parameter
// that it does not know raises, so that a misspelt one shows.
QString FormatValue(const Variant& value, const QString& format);

// Окр: half away from zero (mode 1, the default) or half toward zero (mode 0), to `digits`
// decimals (negative ones round to tens, hundreds ...).
Variant RoundNumber(const Variant& number, int digits, int mode);

// ПолучитьТипПоИмени: the type of that name, blind to case; a name 1C does not know raises.
Variant TypeNamed(const QString& name);
// ПолучитьТипЗначенияПеременной (ТипЗнч): the type of a value, equal by СравнитьДваЗначения to that
// of its name.
Variant TypeOfValue(const Variant& value);

// ОбщЧисло: the value as a number, or `otherwise` where the platform's Число would raise (a text
// that is no number, Undefined, an object). Whole numbers come back as integers.
Variant CommonNumber(const Variant& value, const Variant& otherwise);

// ДополнитьСтрокуСлева: `text` with `filler` repeated on its left up to `length` characters; a text
// as long already comes back as it is.
QString PaddedLeft(const QString& text, int length, const QString& filler);

// ДополнитьСтрокуСправа: `text` with `filler` repeated on its right up to `length` characters.
QString PaddedRight(const QString& text, int length, const QString& filler);

// ЧислоПрописью, as far as receipts use it: the whole units in digits and the hundredths in two
// digits, each followed by the form of its word that the units parameter ("рубль,рубля,рублей,м,
// копейка,копейки,копеек,ж,2") gives for that number. A units parameter of any other shape raises.
QString NumberInWords(const Variant& number, const QString& units);

// ПривестиТелефонКСтандартномуВиду: the digits of a Russian number as "+7 (XXX) XXX-XX-XX"; any other
// text as it was.
QString StandardPhone(const QString& phone);

// ПолучитьСтруктуруИнформацииОДрайвере: the empty driver description that a device processing
// fills in.
Variant NewDriverInfo();

}  // namespace tillon::onec
