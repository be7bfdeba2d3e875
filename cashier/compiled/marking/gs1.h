// GS1 codes and marking codes: the elements of a scanned code, the separators of a code read
// without them, the kind of a barcode and the marking data that a register of format 1.2 needs.
//
// Which application identifiers exist, their lengths and types come from the configuration's
// description and override tables; numbers, dates, powers and hexadecimal texts come from its
// global functions. An element table is a 1C value table of the columns "ai", "value", "name",
// "value_raw", "fixed_length" and "ai_point".
#pragma once

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// The group separator between variable-length elements.
inline constexpr char16_t kGroupSeparator = 29;

Value getemptytablegs1();
void addrowgs1(const Value& table, const Value& ai, const Value& value, const Value& name,
               const Value& value_raw, const Value& fixed_length, const Value& ai_point);
// The element table of a code, or Empty when it does not parse.
Value parsegs1(const QString& code);
// `code` with its separators as line feeds; `override_table` Empty for none.
Value parsegs1_ex(const QString& code, const Value& description, const Value& override_table);
// The code with its group separators put back; unchanged when it has one or does not parse.
QString adddelimitermc(const QString& code);
// Text (0), number (1, `digits` decimals) or date (2); Empty when it does not convert.
Value convertvalueai(const QString& text, const Value& data_type, int32_t digits);
Value strtovarint(const QString& text, const Value& otherwise);
// Four characters of the base-80 alphabet; 0 for anything else.
int64_t convert80to10(const QString& text);
// Each character as two hexadecimal digits of its ANSI code.
QString strtobytearray_стр(const QString& text);

// "EAN13", "EAN8", "ITF14", "MI", "GS1.M", "KMK", "EGAIS20", "EGAIS30" or "". `parse` is a copy: a
// parse made here is not given back.
QString getbarcodetype_стр(const Value& code, Value parse);
// The marking structure of a code for its marking type.
Value разобратьмаркупотипумаркировки(QString mark, const QString& marking_type, Value parameters);
// Puts the marking data of a check line into its additional data: `line` is the line of the check,
// `ofd_line` its row of the check's OFD contents.
void addbuyexdatatoadditionaldata(const Value& additional, const Value& line, const Value& ofd_line);
// Whether a fur control mark leaves circulation at the sale.
bool выбытиекизприпродаже_бул();

}  // namespace tillon::cashier
