// The text files of the exchange directory, written and read through the platform's text objects.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

Value WriteText(const QString& text, const QString& file_name, QStringView encoding) {
  const Value result = egais::NewResult();
  const Value log = egais::NewLogRecord();
  Value writer;
  try {
    writer = NewObject(u"записьтекста", file_name, AppDispatch().Get(u"кодировкатекста").Get(encoding));
    writer.Call(u"записатьстроку", text);
    egais::Succeed(result);
  } catch (const Error& error) {
    egais::Fail(result, -100, error.Message());
    egais::Put(log, u"ЭтоОшибка", true);
    egais::Put(log, u"ОписаниеОшибки", error.Message());
    egais::Put(log, u"КодОшибки", -100);
    egais::Put(log, u"КраткоеОписаниеОшибки", u"ОшибкаЗаписиФайла"_s);
    записатьлог(log);
  }
  if (!writer.IsEmpty()) writer.Call(u"закрыть");
  return result;
}

}  // namespace

Value тиллон_записатьстрокувфайл(const QString& text, const QString& file_name) {
  if (GenLeft(text, 5).toLower() == u"<?xml") {
    const QString declaration = GenTrimAll(GenStrGetLine(text, 1)).toLower();
    if (GenStrFind(declaration, u"encoding=\"windows"_s) > 0)
      return тиллон_записатьстрокувфайл_ansi(text, file_name);
    return тиллон_записатьстрокувфайл_utf(text, file_name);
  }
  if (GenLeft(text, 1) == u"<") {
    return тиллон_записатьстрокувфайл_utf(u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + GenChar(10) + text,
                                          file_name);
  }
  return тиллон_записатьстрокувфайл_utf(text, file_name);
}

Value тиллон_записатьстрокувфайл_ansi(const QString& text, const QString& file_name) {
  return WriteText(text, file_name, u"ansi");
}

Value тиллон_записатьстрокувфайл_utf(const QString& text, const QString& file_name) {
  return WriteText(text, file_name, u"utf8");
}

QString тиллон_получитьтекстфайла(const QString& file_name) {
  try {
    const Value reader = NewObject(u"чтениетекста", file_name);
    const QString text = GenString(reader.Call(u"прочитать"));
    reader.Call(u"закрыть");
    return text;
  } catch (const Error&) {
    return {};
  }
}

}  // namespace tillon::cashier
