// The documents of a filter: the pages of the EDO Lite list, the selection of their versions, the
// fetch of each one selected and the writing into the configuration.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Turns the server's first list answer into documents written to the configuration. Pages are
// gathered into one correspondence keyed by document id, asking again with a growing offset until
// the promised count is reached; the selection then names the versions to load, which are fetched
// by number and handed to the writer. The result is created by the entry function and filled along
// the way, error texts included. Its Результат becomes Истина only after the writer has returned,
// so an early return means failure.
Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
bool Failed(const Value& result) { return Item(result, u"Результат"_s).IsEmpty(); }
QString Formatted(const Value& value, const QString& format) {
  return GenString(AppDispatch().Call(u"глформат", value, format));
}

void обработатьполученныедокументы_эдоlite(const Value& items, const Value& documents, int32_t& counter) {
  for (const Value item : items) {
    // Counted before the duplicate check, because the caller uses this number as the next page's
    // offset: of 10 items with 2 already known, the counter grows by 10 and the correspondence by
    // 8. The first entry for an id is kept.
    ++counter;
    const QString key = GenString(Item(item, u"id"_s));
    if (!documents.Call(u"получить", key).IsEmpty()) continue;
    const Value sender_json = Item(item, u"sender"_s);
    Value sender;
    if (!sender_json.IsEmpty()) {
      sender = NewObject(u"соответствие");
      Put(sender, u"Идентификатор"_s, Item(sender_json, u"id"_s));
      Put(sender, u"ИНН"_s, Item(sender_json, u"inn"_s));
      Put(sender, u"КПП"_s, Item(sender_json, u"kpp"_s));
      Put(sender, u"ОГРН"_s, Item(sender_json, u"ogrn"_s));
      Put(sender, u"Наименование"_s, Item(sender_json, u"name"_s));
    }
    const Value states = NewObject(u"массив");
    const Value versions = Item(item, u"documents"_s);
    if (!versions.IsEmpty()) {
      for (const Value version : versions) {
        const Value state = NewObject(u"соответствие");
        Put(state, u"Идентификатор"_s, GenString(Item(version, u"id"_s)));
        Put(state, u"Тип"_s, Item(version, u"type"_s));
        Put(state, u"Статус"_s, Item(version, u"status"_s));
        Put(state, u"ПоследняяДатаВремяИзменения"_s, Item(version, u"processed_at"_s));
        Put(state, u"ДатаВремяСоздания"_s, Item(version, u"created_at"_s));
        states.Call(u"добавить", state);
      }
    }
    const Value document = NewObject(u"соответствие");
    Put(document, u"Статус"_s, Item(item, u"status"_s));
    Put(document, u"Состояния"_s, states);
    Put(document, u"Отправитель"_s, sender);
    Put(documents, key, document);
  }
}

// The items of a list page and the count of the filter's documents, or Empty after setting the
// result's error texts.
Value PageItems(const Value& result, const Value& answer, int32_t& count) {
  const Value page = прочитатьответjson_вар(GenString(answer.Call(u"получитьтелокакстроку")));
  const Value data = Item(page, u"Результат"_s);
  if (data.IsEmpty()) {
    Put(result, u"ОписаниеОшибки"_s, u"Ошибка получения документов"_s);
    Put(result, u"ПолноеОписаниеОшибки"_s, Item(page, u"ПолноеОписаниеОшибки"_s));
    return {};
  }
  const Value items = Item(data, u"items"_s);
  // An array without elements passes this check and counts as a valid page; a value that is not an
  // array is refused, since the caller iterates over it.
  if (items.IsEmpty() || !ЭтоТипа(items, u"Массив")) {
    Put(result, u"ОписаниеОшибки"_s, u"Ответ от сервера не содержит данных с документами"_s);
    Put(result, u"ПолноеОписаниеОшибки"_s,
        u"В последнем полученном от ЦРПТ ответе нет данных о документах"_s);
    return {};
  }
  count = GenToInteger(Item(data, u"count"_s));
  return items;
}

void обработатьhttpответ_получитьдокументыпофильтру_эдоlite(const Value& result, const Value& answer,
                                                            const Value& request, const Value& settings) {
  int32_t total = 0;
  Value items = PageItems(result, answer, total);
  if (items.IsEmpty()) return;
  const Value documents = NewObject(u"соответствие");
  int32_t received = 0;
  обработатьполученныедокументы_эдоlite(items, documents, received);
  // The bound is the count from the first answer. With 25 promised and pages of 10, received goes
  // 10, 20, 25: requests leave with offsets 10 and 20, and the loop ends. A first page that
  // already holds them all sends no request.
  while (total > received) {
    // Changes the caller's own request data, which later goes to the selection with the last
    // offset still in it.
    Put(request, u"Отступ"_s, received);
    const Value page = передатьданныенасервер_вар(request, settings, false);
    Put(result, u"КодСостояния"_s, Item(page, u"КодСостояния"_s));
    if (Failed(page)) {
      Put(result, u"ОписаниеОшибки"_s, Item(page, u"ОписаниеОшибки"_s));
      Put(result, u"ПолноеОписаниеОшибки"_s, Item(page, u"ПолноеОписаниеОшибки"_s));
      return;
    }
    int32_t count = 0;
    items = PageItems(result, Item(page, u"Результат"_s), count);
    if (items.IsEmpty()) return;
    const int32_t before = received;
    обработатьполученныедокументы_эдоlite(items, documents, received);
    // A page that brings nothing while more are promised would be asked for again without end.
    if (received == before) {
      Put(result, u"ОписаниеОшибки"_s, u"Ответ от сервера не содержит данных с документами"_s);
      Put(result, u"ПолноеОписаниеОшибки"_s,
          u"В последнем полученном от ЦРПТ ответе нет данных о документах"_s);
      return;
    }
  }
  // Reached only once the promised count is in: a failed page has returned before this, so a
  // partly read list is not selected or written.
  const Value form = AppDispatch()
                         .Get(u"менеджеробъектов")
                         .Call(u"получитьобщийобъект", u"ЭДО.СверкаПоступления_ФормаДокумента"_s);
  if (form.IsEmpty()) {
    Put(result, u"ОписаниеОшибки"_s, u"Не удалось получить форму документа ЭДО: Сверка поступления"_s);
    Put(result, u"ПолноеОписаниеОшибки"_s, u"Не удалось получить форму документа ЭДО: Сверка поступления"_s);
    return;
  }
  const Value selection = отобратьполученныедокументы_эдоlite_вар(documents, form, request, settings);
  for (const QString& key :
       {u"КоличествоПолученных"_s, u"КоличествоСуществующих"_s, u"КоличествоПропущенных"_s})
    Put(result, key, Item(selection, key));
  // Only raises the flag, which the entry function set to false; the fetch loop below may raise it
  // too.
  if (Item(selection, u"ЕстьОшибкиПриПолучении"_s) == Value(true))
    Put(result, u"ЕстьОшибкиПриПолучении"_s, true);
  const Value to_receive = Item(selection, u"ДокументыДляПолучения"_s);
  const Value status_changes = Item(selection, u"ДокументыСоСменойСтатуса"_s);
  // False means that the versions are still to be fetched. A selection under the request's filter
  // fetches them by number itself, and this loop would then ask the server for them again.
  if (Item(selection, u"БылоПолучениеПоНомеру"_s) == Value(false)) {
    // One request correspondence serves the whole loop: the transport keeps the bearer token in
    // it, so later fetches can reuse the token obtained for the first.
    const Value by_number = NewObject(u"соответствие");
    Put(by_number, u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s);
    for (const Value document : to_receive) {
      QString number = GenString(Item(document, u"Идентификатор"_s));
      const QString update = GenString(Item(document, u"ИдентификаторОбновления"_s));
      // A filled update identifier takes precedence: with Идентификатор A and
      // ИдентификаторОбновления B, B is fetched; with the latter blank, A is.
      if (GenValueIsFilled(update)) number = update;
      Put(by_number, u"НомерДокумента"_s, number);
      const Value answer = передатьданныенасервер_вар(by_number, settings, false);
      if (Failed(answer)) {
        if (EdoLog().ВестиЛогЭДО) сделатьзаписьвлог(u"не удалось получить документ с номером "_s + number);
        // One failed fetch does not stop the others. The document stays in the list without
        // РезультатПолучения and still goes to the writer, while the flag tells the caller.
        Put(result, u"ЕстьОшибкиПриПолучении"_s, true);
        continue;
      }
      const Value read =
          обработатьhttpответ_получениедокументапономеру_вар(Item(answer, u"Результат"_s), settings);
      if (Failed(read)) {
        if (EdoLog().ВестиЛогЭДО)
          сделатьзаписьвлог(u"не удалось прочитать загруженный документ с номером "_s + number);
        Put(result, u"ЕстьОшибкиПриПолучении"_s, true);  // unread is lost as surely as unfetched
        continue;
      }
      // Stored in the list's own element, which is how the fetched content reaches the writer and
      // ЗагруженныеДокументы.
      Put(document, u"РезультатПолучения"_s, read);
      Put(document, u"ДатаПриемки"_s, Item(read, u"ДатаПриемки"_s));
    }
  }
  const Value written = записатьполученныедокументы_эдоlite_вар(
      to_receive, status_changes, form, GenToInteger(Item(settings, u"Сертификат"_s).Call(u"номерккм")));
  Put(result, u"ЕстьОшибкиПриЗаписи"_s, Item(written, u"ЕстьОшибкиПриЗаписи"_s));
  Put(result, u"КоличествоЗаписанных"_s, Item(written, u"КоличествоЗаписанных"_s));
  Put(result, u"ЗагруженныеДокументы"_s, to_receive);
  Put(result, u"ИзмененныеСтатусы"_s, status_changes);
  // Says that the run came to its end; single documents may still have failed, which the two error
  // flags show.
  Put(result, u"Результат"_s, true);
}

}  // namespace

Value обработатьhttpответ_получитьдокументыпофильтру_вар(const Value& answer, const Value& request,
                                                         const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  // Defaults for keys that are filled late, so a result that fails on the first page still has its
  // flags, zero counts and empty arrays.
  Put(result, u"ЕстьОшибкиПриПолучении"_s, false);
  Put(result, u"ЕстьОшибкиПриЗаписи"_s, false);
  for (const QString& key : {u"КоличествоПолученных"_s, u"КоличествоСуществующих"_s,
                             u"КоличествоПропущенных"_s, u"КоличествоЗаписанных"_s})
    Put(result, key, 0);
  Put(result, u"ЗагруженныеДокументы"_s, NewObject(u"массив"));
  Put(result, u"ИзмененныеСтатусы"_s, NewObject(u"массив"));
  // Read once, so that the entry and exit lines stay paired even if the flag changes during the
  // work.
  const bool detailed = EdoLog().ВестиПодробныйЛогЭДО;
  if (detailed) сделатьзаписьвлог(u"-> вызываю (ОбработатьHTTPОтвет_ПолучитьДокументыПоФильтру)"_s);
  обработатьhttpответ_получитьдокументыпофильтру_эдоlite(result, answer, request, settings);
  if (detailed) {
    if (Failed(result)) {
      сделатьзаписьвлог(u"<- вызов (ОбработатьHTTPОтвет_ПолучитьДокументыПоФильтру) окончен с ошибкой"_s);
    } else {
      const auto flag = [&](const QString& key) {
        return key + u" = "_s + Formatted(Item(result, key), u"БЛ=Ложь; БИ=Истина"_s);
      };
      // The empty ЧН prints zero as 0, where the platform's default is an empty text, and the
      // empty ЧГ turns digit grouping off: 1250 rather than 1 250.
      const auto number = [&](const QString& key) {
        return key + u" = "_s + Formatted(Item(result, key), u"ЧН=; ЧГ="_s);
      };
      сделатьзаписьвлог(
          u"<- вызов (ОбработатьHTTPОтвет_ПолучитьДокументыПоФильтру) окончен с параметрами ("_s +
          flag(u"ЕстьОшибкиПриПолучении"_s) + u"; "_s + flag(u"ЕстьОшибкиПриЗаписи"_s) + u"; "_s +
          number(u"КоличествоПолученных"_s) + u"; "_s + number(u"КоличествоСуществующих"_s) + u"; "_s +
          number(u"КоличествоПропущенных"_s) + u"; "_s + number(u"КоличествоЗаписанных"_s) + u")"_s);
    }
  }
  return result;
}

}  // namespace tillon::cashier
