// Texts for file names, multipart boundaries and the numbers of outgoing documents.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {

QString получитьстрокудляименифайла_стр(const QString& text) {
  QString kept;
  for (int32_t i = 1; i <= GenStrLen(text); ++i) {
    const QChar c = GenMid(text, i, 1).at(0);
    const bool digit = c >= u'0' && c <= u'9';
    const bool russian = (c >= u'а' && c <= u'я') || (c >= u'А' && c <= u'Я');
    const bool latin = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (digit || russian || latin) kept += c;
  }
  return kept;
}

QString получитьboundary_стр() {
  return GenStrReplace(GenString(NewObject(u"уникальныйидентификатор")), u"-"_s, QString());
}

QString форматдробногочисла_стр(const Value& value, int32_t decimals) {
  return GenString(
      AppDispatch().Call(u"глформат", value, u"ЧДЦ=" + GenString(decimals) + u"; ЧРД=.; ЧН=0; ЧГ=0"));
}

QString форматцелогочисла_стр(const Value& value) {
  const QString formatted = GenString(AppDispatch().Call(u"глформат", value, u"ЧДЦ=0; ЧН=0; ЧГ=0"_s));
  return GenTrimAll(GenStrReplace(formatted, u";"_s, u","_s));
}

}  // namespace tillon::cashier
