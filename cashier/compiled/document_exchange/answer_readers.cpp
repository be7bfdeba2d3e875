// The readers of an answer about one document: a document by its number, and a created document.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
void Detailed(const QString& text) {
  if (EdoLog().ВестиПодробныйЛогЭДО) сделатьзаписьвлог(text);
}
QString Formatted(const Value& value, const QString& format) {
  return GenString(AppDispatch().Call(u"глформат", value, format));
}

// The page of JSON of the answer, or Empty after setting the result's error texts.
Value JsonOfAnswer(const Value& result, const Value& answer, const QString& error) {
  const Value page = прочитатьответjson_вар(GenString(answer.Call(u"получитьтелокакстроку")));
  const Value json = Item(page, u"Результат"_s);
  if (json.IsEmpty()) {
    Put(result, u"ОписаниеОшибки"_s, error);
    Put(result, u"ПолноеОписаниеОшибки"_s, Item(page, u"ПолноеОписаниеОшибки"_s));
  }
  return json;
}

void обработатьhttpответ_получениедокументапономеру_эдоlite(const Value& result, const Value& answer) {
  const Value json = JsonOfAnswer(result, answer, u"Ошибка получения документов"_s);
  if (json.IsEmpty()) return;
  const Value content = Item(json, u"content"_s);
  const Value global = AppDispatch();
  Put(result, u"Идентификатор"_s, GenString(Item(json, u"id"_s)));
  Put(result, u"ВходящийНомер"_s, content.IsEmpty() ? QString() : GenString(Item(content, u"number"_s)));
  Put(result, u"ТипДокумента"_s, Item(json, u"type"_s));
  Put(result, u"ТиповойТипДокумента"_s,
      получитьтиповоезначениетипадокумента_эдоlite_инт(GenToInteger(Item(result, u"ТипДокумента"_s))));
  Put(result, u"СтатусДокумента"_s, Item(json, u"status"_s));
  Put(result, u"СтатусДокументаСтрокой"_s, QString());
  Put(result, u"СтатусОтвета"_s, Item(result, u"СтатусДокумента"_s));
  Put(result, u"ТелоДокумента"_s, content);
  Put(result, u"ТекстДокумента"_s,
      global.Get(u"json").Call(u"записатьтекствформатеjson", content, true, false, false));
  Put(result, u"Отправитель"_s, Item(content, u"seller"_s));
  Put(result, u"Получатель"_s, Item(content, u"buyer"_s));
  Value accepted = global.Call(u"текущаядата");
  const Value date = Item(content, u"date"_s);
  if (!date.IsEmpty()) {
    accepted = global.Get(u"тиллон5_dataaccess")
                   .Call(u"преобразоватьуниверсальнуюдатуксеанса",
                         global.Call(u"преобразоватьдатуизформатаunix", date));
  }
  Put(result, u"ДатаПриемки"_s, accepted);
  Put(result, u"МассивОшибок"_s, Item(json, u"errors"_s));
  Put(result, u"Результат"_s, true);
}

void обработатьhttpответ_получениедокументапономеру_гисмт(const Value& result, const Value& answer) {
  const Value json = JsonOfAnswer(result, answer, u"Ошибка получения документа"_s);
  if (json.IsEmpty()) return;
  Put(result, u"Идентификатор"_s, GenString(Item(json, u"number"_s)));
  Put(result, u"ВходящийНомер"_s, QString());
  Put(result, u"ТипДокумента"_s, Item(json, u"type"_s));
  Put(result, u"ТиповойТипДокумента"_s, 0);
  Put(result, u"СтатусДокумента"_s, 0);
  Put(result, u"СтатусДокументаСтрокой"_s, GenString(Item(json, u"status"_s)));
  Put(result, u"СтатусОтвета"_s, Item(result, u"СтатусДокумента"_s));
  Put(result, u"ТелоДокумента"_s, Value());
  Put(result, u"ТекстДокумента"_s, QString());
  Put(result, u"Отправитель"_s, Value());
  Put(result, u"Получатель"_s, Value());
  Put(result, u"ДатаПриемки"_s, AppDispatch().Call(u"текущаядата"));
  Put(result, u"МассивОшибок"_s, Item(json, u"errors"_s));
  Put(result, u"Результат"_s, true);
}

void обработатьhttpответ_создатьдокумент_гисмт(const Value& result, const Value& answer) {
  const QString text = GenString(answer.Call(u"получитьтелокакстроку"));
  if (GenIsBlankString(text)) {
    Put(result, u"ОписаниеОшибки"_s, u"Ошибка создания документа"_s);
    Put(result, u"ПолноеОписаниеОшибки"_s, u"Пришел пустой УИД документа ГИСМТ"_s);
    return;
  }
  Put(result, u"УИДДокумента"_s, text);
  Put(result, u"Результат"_s, true);
}

}  // namespace

Value обработатьhttpответ_получениедокументапономеру_вар(const Value& answer, const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  for (const auto& [key, value] :
       std::initializer_list<std::pair<QString, Value>>{{u"Идентификатор"_s, QString()},
                                                        {u"ВходящийНомер"_s, QString()},
                                                        {u"ТипДокумента"_s, QString()},
                                                        {u"ТиповойТипДокумента"_s, 0},
                                                        {u"СтатусДокумента"_s, 0},
                                                        {u"СтатусДокументаСтрокой"_s, QString()},
                                                        {u"СтатусОтвета"_s, 0},
                                                        {u"ТелоДокумента"_s, Value()},
                                                        {u"ТекстДокумента"_s, QString()},
                                                        {u"Отправитель"_s, Value()},
                                                        {u"Получатель"_s, Value()},
                                                        {u"ДатаПриемки"_s, DateTime::Make(1, 1, 1)},
                                                        {u"МассивОшибок"_s, Value()}})
    Put(result, key, value);
  Detailed(u"-> вызываю (ОбработатьHTTPОтвет_ПолучениеДокументаПоНомеру)"_s);
  if (GenString(Item(settings, u"ФорматАПИ"_s)) == u"ЭДОLite") {
    обработатьhttpответ_получениедокументапономеру_эдоlite(result, answer);
  } else {
    обработатьhttpответ_получениедокументапономеру_гисмт(result, answer);
  }
  if (EdoLog().ВестиПодробныйЛогЭДО) {
    if (Item(result, u"Результат"_s).IsEmpty()) {
      сделатьзаписьвлог(u"<- вызов (ОбработатьHTTPОтвет_ПолучениеДокументаПоНомеру) окончен с ошибкой"_s);
    } else {
      const auto text = [&](const QString& key) { return key + u" = "_s + GenString(Item(result, key)); };
      const auto number = [&](const QString& key) {
        return key + u" = "_s + Formatted(Item(result, key), u"ЧН=; ЧГ="_s);
      };
      сделатьзаписьвлог(
          u"<- вызов (ОбработатьHTTPОтвет_ПолучениеДокументаПоНомеру) окончен с параметрами ("_s +
          text(u"Идентификатор"_s) + u"; "_s + text(u"ВходящийНомер"_s) + u"; "_s + text(u"ТипДокумента"_s) +
          u"; "_s + number(u"ТиповойТипДокумента"_s) + u"; "_s + number(u"СтатусДокумента"_s) + u"; "_s +
          text(u"СтатусДокументаСтрокой"_s) + u"; "_s + number(u"СтатусОтвета"_s) + u"; "_s +
          text(u"ТекстДокумента"_s) + u"; "_s + u"ДатаПриемки = "_s +
          Formatted(Item(result, u"ДатаПриемки"_s), u"ДЛФ=DT"_s) + u")"_s);
    }
  }
  return result;
}

Value обработатьhttpответ_создатьдокумент_вар(const Value& answer, const Value&) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Put(result, u"УИДДокумента"_s, QString());
  Detailed(u"-> вызываю (ОбработатьHTTPОтвет_СоздатьДокумент)"_s);
  обработатьhttpответ_создатьдокумент_гисмт(result, answer);
  if (EdoLog().ВестиПодробныйЛогЭДО) {
    сделатьзаписьвлог(Item(result, u"Результат"_s).IsEmpty()
                          ? u"<- вызов (ОбработатьHTTPОтвет_СоздатьДокумент) окончен с ошибкой"_s
                          : u"<- вызов (ОбработатьHTTPОтвет_СоздатьДокумент) окончен с параметрами ("_s +
                                u"УИДДокумента = "_s + GenString(Item(result, u"УИДДокумента"_s)) + u")"_s);
  }
  return result;
}

}  // namespace tillon::cashier
