// The EGAIS retail cheque: its structure, its document and its sending, through the configuration's
// EGAIS retail processing, which keeps the shop's requisites, the check's marks and the current
// cheque, and makes the HTTP request.
#pragma once

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

bool товарявляетсяразливнымалкоголем_бул(const Value& goods);
bool этоакцизныйалкогольныйтовар_бул(const Value& goods);
// The goods row as a structure of its fields; only those listed in `fields`, when it lists any.
Value преобразоватьвструктуру(const Value& value, Value fields);
// Shows which of the shop's EGAIS requisites are missing.
bool проверкареквизитовегаис_бул(const Value& processing);
// ШапкаЧека and СоставЧека of the goods rows.
Value создатьструктуручека(const Value& rows, const Value& kkm, bool sale, const DateTime& check_date,
                           int32_t kind, const Value& processing);

// The multipart text of Cheque.xml with its placeholders; "DEMO" in demo mode; "" when it cannot be
// built (the cashier was told why).
QString сформироватьфайлдляотправки(const Value& cheque, const Value& processing);
QString обработатьтекстзапроса_стр(const QString& text, bool cancellation, const QString& boundary);

// The UTM's answer: ТекстОшибки, КодОшибки (0, 1 nothing, 3 not XML, 4 unusable, 9 an error), url, sign.
Value отправитьфайлвтт(const QString& text, const QString& boundary, const QString& host, int32_t port,
                       const Value& processing);
bool createandsendcheque(const Value& rows, const Value& kkm, const DateTime& check_date, int32_t kind,
                         bool sale, const Value& processing);
bool cancelcheque(int32_t kind, int32_t register_number, const QString& text, const Value& processing);

}  // namespace tillon::cashier
