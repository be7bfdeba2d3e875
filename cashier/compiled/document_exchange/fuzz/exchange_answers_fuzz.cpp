// Any bytes as the body of a server's answer: the first byte picks the Data Service's answer about
// goods (with its HTTP code) or an EDO document fetched by number (with its type), the rest is the
// text. The component's readers return a result, filled or failed, or raise the platform's error;
// they never read past the answer.
#include <cstddef>
#include <cstdint>

#include "cashier/compiled/document_exchange/data_service.h"
#include "cashier/compiled/document_exchange/exchange.h"
#include "cashier/runtime/module_variables.h"
#include "stands/onec/stand.h"

namespace {

using namespace tillon;
using namespace tillon::cashier;
using namespace Qt::StringLiterals;

constexpr char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"типведениялогаэдо": 0, "контролькмгисмт_использоватьтокен": false,
               "контролькмгисмт_токен": "", "путьклогамэдо": ""},
  "session": {"режимотладки": false, "linux": true},
  "user": {"Код": "7", "Наименование": "Кассир"},
  "exchange": {}
})";

void Read(uint8_t kind, const QString& text) {
  if ((kind & 1) == 0) {
    const int codes[] = {200, 400, 0, 500};
    const Value answer = NewObject(u"Структура");
    answer.Call(u"Вставить", u"КодОтвета"_s, codes[(kind >> 1) & 3]);
    answer.Call(u"Вставить", u"ТекстОтвета"_s, text);
    answer.Call(u"Вставить", u"ТекстОшибки"_s, text);
    // As the lookup by barcode takes the goods of an answer.
    const Value goods = GenGetItem(разобратьответ_вар(answer), u"Результат"_s);
    if (!goods.IsEmpty() && GenToInteger(goods.Call(u"количество")) > 0)
      (void)преобразоватьописаниетовара_вар(GenGetItem(goods, 0));
    return;
  }
  const Value read = прочитатьответjson_вар(text);
  const int types[] = {800, 400, 500, 100};
  const Value fetched = NewObject(u"Соответствие");
  fetched.Call(u"Вставить", u"ТелоДокумента"_s, GenGetItem(read, u"Результат"_s));
  fetched.Call(u"Вставить", u"ТекстДокумента"_s, text);
  fetched.Call(u"Вставить", u"СтатусДокумента"_s, 1);
  fetched.Call(u"Вставить", u"ВходящийНомер"_s, u"УПД-17"_s);
  fetched.Call(u"Вставить", u"ТипДокумента"_s, types[(kind >> 1) & 3]);
  (void)прочитатьполученныйдокумент_эдоlite_вар(fetched);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // One shop for the run, as a till keeps its configuration from one answer to the next; the
  // module's variables start afresh with each input.
  static const std::shared_ptr<onec::Stand> stand = [] {
    std::shared_ptr<onec::Stand> made = onec::Stand::FromJson(kShop);
    SetConnection(Value(made->Connection()));
    return made;
  }();
  try {
    edofunctions_initglobalvar();
    Read(data[0],
         QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  } catch (const Error&) {
  }
  ClearModuleVariants();
  return 0;
}
