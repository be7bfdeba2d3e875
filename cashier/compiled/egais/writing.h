// How the outgoing documents write into the platform's ЗаписьXML: elements with a value through the
// global ЗаписатьXML, elements with content opened and closed by the writer itself.
#pragma once

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier::egais {

inline void WriteXml(const Value& writer, QStringView name, const Value& value) {
  AppDispatch().Call(u"записатьxml", writer, value, name.toString());
}
inline void Start(const Value& writer, QStringView name) {
  writer.Call(u"записатьначалоэлемента", name.toString());
}
inline void End(const Value& writer) { writer.Call(u"записатьконецэлемента"); }

// A member's text, trimmed.
inline QString Trimmed(const Value& object, QStringView member) {
  return GenTrimAll(GenString(object.Get(member)));
}
// `name` with the trimmed member, when that is not blank.
inline void WriteFilled(const Value& writer, QStringView name, const Value& object, QStringView member) {
  const QString text = Trimmed(object, member);
  if (!text.isEmpty()) WriteXml(writer, name, text);
}
// The date through глФормат with this format string.
inline QString Formatted(const Value& date, const QString& format) {
  return GenString(AppDispatch().Call(u"глформат", date, format));
}
// "Строка №" row number ": ", the prefix of a row's messages.
inline QString RowPrefix(const Value& row) {
  return u"Строка №" + GenString(row.Get(u"номерстроки")) + u": ";
}

}  // namespace tillon::cashier::egais
