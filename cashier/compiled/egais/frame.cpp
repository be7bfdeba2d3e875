/*
 * Builds the result and log structures as platform objects addressed by name, and wraps the
 * look-ups in value-tree rows. The functions take a const Value& and still change the object
 * behind it, so a caller passes one result along and sees it filled in. A result from NewResult
 * begins as failed and stays so until Succeed or direct writes change it, so an early return
 * reports a failure. FailAs carries the code and text of an inner result to an outer one.
 */
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier::egais {

Value NewStructure(Keys keys) {
  const Value structure = NewObject(u"структура");
  for (const auto& [key, value] : keys) structure.Call(u"вставить", key, value);
  return structure;
}

Value NewResult(Keys own) {
  const Value result =
      NewStructure({{u"Выполнено", false}, {u"КодОшибки", -1}, {u"ОписаниеОшибки", u"Неизвестная ошибка"_s}});
  for (const auto& [key, value] : own) result.Call(u"вставить", key, value);
  return result;
}

void Put(const Value& structure, QStringView key, const Value& value) { structure.Set(key, value); }
// Adds a key that the structure may not have yet, where Put writes to a key that is already there.
void Insert(const Value& structure, QStringView key, const Value& value) {
  structure.Call(u"вставить", key, value);
}

void Succeed(const Value& result) {
  Put(result, u"Выполнено", true);
  Put(result, u"КодОшибки", 0);
  Put(result, u"ОписаниеОшибки", QString());
}

void Fail(const Value& result, int32_t code, const QString& text) {
  Put(result, u"Выполнено", false);
  Put(result, u"КодОшибки", code);
  Put(result, u"ОписаниеОшибки", text);
}

bool Succeeded(const Value& result) { return GenToBoolean(result.Get(u"Выполнено")); }
int32_t CodeOf(const Value& result) { return GenToInteger(result.Get(u"КодОшибки")); }
QString TextOf(const Value& result) { return GenString(result.Get(u"ОписаниеОшибки")); }

void FailAs(const Value& result, const Value& from) { Fail(result, CodeOf(from), TextOf(from)); }

Value NewLogRecord() {
  return NewStructure({{u"ДатаВремя", получитьтекущуюдату_дат()},
                       {u"ЭтоОшибка", false},
                       {u"ОписаниеОшибки", QString()},
                       {u"КодОшибки", 0},
                       {u"КраткоеОписаниеОшибки", QString()}});
}

void Log(int32_t code, const QString& text, const QString& short_name) {
  const Value record = NewLogRecord();
  Put(record, u"ЭтоОшибка", true);
  Put(record, u"ОписаниеОшибки", text);
  Put(record, u"КодОшибки", code);
  Put(record, u"КраткоеОписаниеОшибки", short_name);
  записатьлог(record);
}

Value LogicModule() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МодульЛогики.ЕГАИС"_s);
}

// A non-blank folder skips the configured directory altogether. On nullopt the failure is already
// written into `result`, so the caller needs only to return it.
std::optional<QString> FolderOrExchange(const QString& folder, const Value& result) {
  if (!GenIsBlankString(folder)) return егс_обработатькаталогфайлов_стр(folder);
  const Value exchange = получитькаталогфайловдляобменаданными_вар();
  if (!Succeeded(exchange)) {
    FailAs(result, exchange);
    return std::nullopt;
  }
  return GenString(exchange.Get(u"КаталогФайлов"));
}

Value ListOf(std::initializer_list<QString> items) {
  const Value list = NewObject(u"списокзначений");
  for (const QString& item : items) list.Call(u"добавить", item);
  return list;
}

bool SameValues(const Value& a, const Value& b) {
  return GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", a, b));
}

Value NodeType(QStringView name) { return AppDispatch().Get(u"типузлаxml").Get(name); }

Value Child(const Value& row, QStringView name) {
  // The last argument keeps the search to this row's own children, so a node of the same name
  // deeper down is not found.
  return row.Get(u"строки").Call(u"найти", name.toString(), u"НаименованиеБезПеремВРег"_s, false);
}

QString ValueText(const Value& row) { return GenTrimAll(GenString(row.Get(u"Значение"))); }

QString ChildText(const Value& row, QStringView name, const QString& otherwise) {
  const Value child = Child(row, name);
  return child.IsEmpty() ? otherwise : ValueText(child);
}

Value RowsOf(const Value& tree_or_row) { return tree_or_row.Get(u"строки"); }

std::optional<Currency> XmlNumber(QString text) {
  // The parser is given a comma as its separator, so "40.5" is turned into "40,5" first. Blank
  // text gives nullopt before any parsing.
  text = GenTrimAll(text).replace(u'.', u',');
  if (text.isEmpty()) return std::nullopt;
  return Currency::TryParse(text, u',', Rounding::kHalfAway);
}

}  // namespace tillon::cashier::egais
