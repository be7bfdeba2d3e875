// The built-ins of the 1C language as compiled code calls them. None keeps state.
//
// Texts are UTF-16 and positions count code units from 1. A number is any integer, double or
// Currency; a text is a string. Conversion failures raise Error with the texts below; the routines
// that try late-bound calls on a collection catch only the failures of those calls.
#pragma once

#include <optional>

#include "cashier/runtime/value.h"
#include "platform/automation/dispatch.h"

namespace tillon::cashier {

// The parameter array of a registered method.
// A copy of element `index`; Empty when there is none.
Value GenGetParam(Args params, int index);
// Stores a copy of `value` into element `index`; an index outside the array is ignored.
void GenPutParam(Args params, int index, const Value& value);

// СтрДлина, Найти, СтрЗаменить, СтрЧислоВхождений, СтрЧислоСтрок, СтрПолучитьСтроку.
int32_t GenStrLen(const QString& text);
// 0 when absent or when the pattern is empty.
int32_t GenStrFind(const QString& text, const QString& pattern);
// Every non-overlapping occurrence, left to right, case-sensitive; an empty pattern changes nothing.
QString GenStrReplace(const QString& text, const QString& pattern, const QString& replacement);
int32_t GenStrOccurrenceCount(const QString& text, const QString& pattern);
// LF characters + 1: an empty text has one line.
int32_t GenStrLineCount(const QString& text);
// Line `n` from 1, without its LF (a CR before it stays); empty past the last line.
QString GenStrGetLine(const QString& text, int32_t n);

// Сред, Лев, Прав.
QString GenMid(const QString& text, int32_t start, int32_t count = -1);
QString GenLeft(const QString& text, int32_t count);
QString GenRight(const QString& text, int32_t count);

// СокрЛП, СокрЛ, СокрП: without codes below 33; a no-break space stays.
QString GenTrimAll(const QString& text);
QString GenTrimLeft(const QString& text);
QString GenTrimRight(const QString& text);
// ПустаяСтрока.
bool GenIsBlankString(const QString& text);
// Символ.
QString GenChar(int32_t code);

// "dd.mm.yyyy hh:mm:ss".
QString GenDateToText(DateTime moment);
// A text without "." is digits "yyyyMMddhhmmss", the time optional, and raises ConvertError when it
// does not read ("20180525", "00010101010100"). A text with "." is cut into the same pieces, read
// in the regional form, and gives 01.01.0001 when it does not read.
DateTime GenTextToDate(const QString& text);

// Строка: Empty, Null, omitted and arrays give ""; a date GenDateToText; an object what the global
// context's глПредставлениеОбъекта says of it; the rest the variant's own text ("10,5", "True").
QString GenString(const Value& value);
// Leading blanks, a sign and decimal digits that fit 32 bits, and nothing else: the reading of
// the configuration's numbers. The platform's StrToInt also takes Pascal's hexadecimal ("$1F",
// "0x1F"), which no text of the configuration means.
std::optional<int32_t> TryDecimalToInt(QStringView text);
// A number by the variant conversion; a text read as a decimal integer; anything else raises
// "Невозможно сконвертировать в LongInt значение: " and its GenString.
int32_t GenToInteger(const Value& value);
// The same with four decimals, and "Невозможно сконвертировать во Float значение: ".
Currency GenToFloat(const Value& value);
// The condition of Если and Пока: the variant conversion to Boolean.
bool GenToBoolean(const Value& value);
// ЗначениеЗаполнено: Empty and Null are not; a number other than 0, a date other than 01.01.0100
// (1C's empty date) and a text other than "" are; an object is when its Количество() > 0, else when
// it is not Пустая(), else when it answers neither. Anything else, false included, is filled.
bool GenValueIsFilled(const Value& value);
// ?(condition, a, b). The condition is a number (not 0), a date (not 01.01.0001), a text (not "")
// or a Boolean; of any other kind it gives Empty, neither branch.
Value GenIif(const Value& condition, const Value& if_true, const Value& if_false);

// The index of `key` in the collection, by its IndexOf, else as a column of the value table that
// owns it; -1 when neither answers.
int32_t GenIndexOfKey(const Value& collection, const Value& key);
// collection[key]: by Get, else Свойство (a structure), else Получить of GenIndexOfKey; else Empty.
Value GenGetItem(const Value& collection, const Value& key);
// collection[key] = value: by Set at GenIndexOfKey, else Вставить; when both fail the assignment is
// dropped and `result` is emptied.
void GenSetItem(const Value& key, const Value& collection, const Value& value, Value& result);

// The 1C date that stands for "no date", as it arrives from 1C.
DateTime EmptyDate1C();
// The first day of the calendar, which 1C literals give.
DateTime FirstDay();

// A typed value from a variant, as compiled code converts a function's answer to its suffix's type.
template <class T>
T FromValue(const Value& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return GenToBoolean(value);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return GenToInteger(value);
  } else if constexpr (std::is_same_v<T, Currency>) {
    return GenToFloat(value);
  } else if constexpr (std::is_same_v<T, QString>) {
    return GenString(value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return value.ToDate();
  } else {
    return T(value);
  }
}

}  // namespace tillon::cashier
