// The steps that every EGAIS procedure repeats: its result structure, its log record,
// the logic module and the lookups in a value tree.
#pragma once

#include <initializer_list>
#include <utility>

#include "cashier/compiled/egais/egais.h"
#include "platform/core/text.h"

namespace tillon::cashier::egais {

using Keys = std::initializer_list<std::pair<QStringView, Value>>;

// Выполнено false, КодОшибки -1, ОписаниеОшибки "Неизвестная ошибка", then `own` in order.
Value NewResult(Keys own = {});
// A structure of exactly these keys, in this order.
Value NewStructure(Keys keys);
void Put(const Value& structure, QStringView key, const Value& value);
void Insert(const Value& structure, QStringView key, const Value& value);
// Выполнено true, КодОшибки 0, ОписаниеОшибки "".
void Succeed(const Value& result);
void Fail(const Value& result, int32_t code, const QString& text);
bool Succeeded(const Value& result);
int32_t CodeOf(const Value& result);
QString TextOf(const Value& result);
// Copies КодОшибки and ОписаниеОшибки of `from`, with Выполнено false.
void FailAs(const Value& result, const Value& from);

// The error log record: ДатаВремя, ЭтоОшибка, ОписаниеОшибки, КодОшибки, КраткоеОписаниеОшибки.
Value NewLogRecord();
// A record with ЭтоОшибка true, written at once.
void Log(int32_t code, const QString& text, const QString& short_name);

// "МодульЛогики.ЕГАИС" of the object manager; Empty when the configuration has not loaded it.
Value LogicModule();
inline const QString kNoModule = QStringLiteral("Не загружен модуль ЕГАИС");

// The exchange directory, or the caller's folder with its separator; Empty with `result` failed
// as the directory's own failure says.
std::optional<QString> FolderOrExchange(const QString& folder, const Value& result);

// A new value list of these texts.
Value ListOf(std::initializer_list<QString> items);
// СравнитьДваЗначения of the configuration.
bool SameValues(const Value& a, const Value& b);
// A value of ТипУзлаXML by its name ("началоэлемента").
Value NodeType(QStringView name);

// The direct child of a tree row named `name` (upper-case local name); Empty when there is none.
Value Child(const Value& row, QStringView name);
// The row's Значение, trimmed.
QString ValueText(const Value& row);
// A child's trimmed text; `otherwise` when the child is absent.
QString ChildText(const Value& row, QStringView name, const QString& otherwise = {});
// The rows of a tree or of a row.
Value RowsOf(const Value& tree_or_row);
// A number from an XML text: "." read as the decimal comma; nothing when it is no number.
std::optional<Currency> XmlNumber(QString text);

}  // namespace tillon::cashier::egais
