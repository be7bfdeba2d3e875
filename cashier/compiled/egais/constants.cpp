// The module's document kinds and its small conversions.
#include <limits>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {

// Holds the numeric codes of the document kinds and a few standalone conversions for links,
// numbers and text. The codes go into the shared module variables, and the builder of outgoing
// documents compares a document's типдокумента with them, so this initialiser must run before such
// a document is built. The conversions share no state with it or with each other.
void egaisfunctions_initglobalvar() {
  ModuleVariants& modules = Modules();
  modules.ТипДокументаЗапросНаОтменуПроведения = 14;
  modules.ТипДокументаАктСписания = 15;
  modules.ТипДокументаАктПостановкиНаБаланс = 16;
  modules.ТипДокументаПеремещениеВТорговыйЗал = 17;
  modules.ТипДокументаПеремещениеИзТорговогоЗала = 21;
  modules.ТипДокументаТТН = 22;
  modules.ТипДокументаАктФиксацииМарок = 23;
}

int32_t егс_получитьпорядковыйномерссылки_инт(const QString& link) {
  QString text = link;
  // One trailing separator is dropped, so "/opt/out/17/" and "/opt/out/17" both give 17.
  if (text.endsWith(u'/') || text.endsWith(u'\\')) text.chop(1);
  // With no separator, lastIndexOf gives -1 and the text is parsed from position 0, so a bare "17"
  // also gives 17.
  const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
  bool number = false;
  // An empty tail, letters, or a number too large for 32 bits clears the flag and yields -1.
  const int32_t value = text.mid(slash + 1).toInt(&number);
  return number ? value : -1;
}

int32_t егс_получитьмодульчисла_инт(int32_t number) {
  // The smallest value has no positive counterpart: the call fails as an overflow does in 1C.
  if (number == std::numeric_limits<int32_t>::min()) throw Error(u"Целочисленное переполнение"_s);
  return number < 0 ? -number : number;
}

QString прочитатьxmlвстроку_стр(const QString& file_name) {
  try {
    const Value document = NewObject(u"текстовыйдокумент");
    document.Call(u"прочитать", file_name, AppDispatch().Get(u"кодировкатекста").Get(u"utf8"));
    return GenString(document.Call(u"получитьтекст"));
  } catch (const Error& error) {
    return error.Message();
  }
}

QString получитьчислосзапятой_стр(const QString& text) { return GenStrReplace(text, u"."_s, u","_s); }

}  // namespace tillon::cashier
