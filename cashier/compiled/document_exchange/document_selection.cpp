// The selection of received EDO Lite documents: their versions against the stored documents.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
QString Formatted(const Value& value, const QString& format) {
  return GenString(AppDispatch().Call(u"глформат", value, format));
}
// Type codes are grouped in bands of one hundred with both ends included: a band from 200 takes
// 200 to 299, and 300 falls outside it.
bool InRange(int32_t type, int32_t from) { return type >= from && type <= from + 99; }

// The query text of the stored documents of a type, its lines ending in LF CR.
QString StoredDocumentsQuery() {
  const QString end = u"\n\r"_s;
  // Each document comes back as one row with its requisites as a nested table. StoredDocuments
  // reads the columns by these names and fills the parameter ТипДокумента, so a name changed here
  // has to change there too. Documents marked for deletion stay out.
  return u"ВЫБРАТЬ"_s + end + u"\tДокумент.Реквизиты.("_s + end + u"\t\tСсылка,"_s + end +
         u"\t\tНомерСтроки,"_s + end + u"\t\tКодРеквизита,"_s + end + u"\t\tЗначениеРеквизита"_s + end +
         u"\t) КАК Реквизиты,"_s + end + u"\tДокумент.Ссылка КАК Ссылка"_s + end + u"ИЗ"_s + end +
         u"\tДокумент.Документ КАК Документ"_s + end + u"ГДЕ"_s + end +
         u"\tДокумент.ТипДокумента = &ТипДокумента"_s + end + u"\tИ Документ.ПометкаУдаления = ЛОЖЬ"_s;
}

Value Table(std::initializer_list<std::pair<QStringView, QStringView>> columns) {
  const Value table = NewObject(u"таблицазначений");
  for (const auto& [name, type] : columns) {
    if (type.isEmpty()) {
      table.Get(u"колонки").Call(u"добавить", name.toString());
    } else {
      table.Get(u"колонки").Call(u"добавить", name.toString(), NewObject(u"описаниетипов", type.toString()));
    }
  }
  return table;
}

// Replaces the status that the row got from its own state and records the given state's identifier
// as the update; the row keeps its own identifier and type.
void SetUpdate(const Value& row, const Value& state) {
  row.Set(u"ИдентификаторОбновления", Item(state, u"Идентификатор"_s));
  row.Set(u"Статус", получитьтиповоезначениестатусадокумента_эдоlite_инт(Item(state, u"Статус"_s)));
}

// The stored documents of the type, with the requisites that the form names.
Value StoredDocuments(const Value& type_item, int32_t type_code, const Value& form) {
  // One flat row per stored document: each document's requisite rows are turned into typed values
  // and then picked by the codes that the form returns. Matches searches by the columns
  // Идентификатор, ИННКонтрагента and КППКонтрагента, so their names must stay.
  const Value stored = Table({{u"Ссылка", {}},
                              {u"Идентификатор", {}},
                              {u"Статус", {}},
                              {u"ИдентификаторОбновления", {}},
                              {u"НаименованиеКонтрагента", {}},
                              {u"ИННКонтрагента", {}},
                              {u"КППКонтрагента", {}}});
  const Value query = NewObject(u"запрос");
  query.Set(u"текст", StoredDocumentsQuery());
  query.Call(u"установитьпараметр", u"ТипДокумента"_s, type_code);
  const Value documents = query.Call(u"выполнить").Call(u"выгрузить");
  // The empty table still has its columns, so a later search in it works and finds nothing.
  if (GenToInteger(documents.Call(u"количество")) == 0) return stored;
  const Value global = AppDispatch();
  const Value descriptions = Table({{u"КодРеквизита", {}}, {u"ТипРеквизита", {}}, {u"ПодтипРеквизита", {}}});
  const Value requisite_types = global.Call(u"справочники").Call(u"типыреквизитовдокумента");
  for (const Value requisite : type_item.Call(u"реквизиты")) {
    const Value kind = requisite_types.Call(u"найтипокоду", requisite.Call(u"кодреквизита"));
    const Value row = descriptions.Call(u"добавить");
    row.Set(u"КодРеквизита", kind.Call(u"код"));
    row.Set(u"ТипРеквизита", kind.Call(u"типреквизита"));
    row.Set(u"ПодтипРеквизита", kind.Call(u"подтипреквизита"));
  }
  const auto code_of = [&](QStringView function) { return form.Call(function); };
  for (const Value document : documents) {
    const Value values = NewObject(u"соответствие");
    const Value requisites = document.Get(u"Реквизиты");
    for (const Value description : descriptions) {
      const Value code = description.Get(u"КодРеквизита");
      const Value found = requisites.Call(u"найти", code, u"КодРеквизита"_s);
      if (found.IsEmpty()) continue;
      // The keys are codes turned into strings, here and again in the lookup below. Both sides
      // need the same conversion, or a value would be stored under one key and sought under
      // another.
      Put(values, GenString(code),
          global.Call(u"получитьтипизированноезначениереквизитадокумента", found.Get(u"ЗначениеРеквизита"),
                      description.Get(u"ТипРеквизита"), description.Get(u"ПодтипРеквизита")));
    }
    const auto value = [&](QStringView function) {
      return values.Call(u"получить", GenString(code_of(function)));
    };
    const Value row = stored.Call(u"добавить");
    row.Set(u"Ссылка", document.Get(u"Ссылка"));
    row.Set(u"Идентификатор", value(u"__реквизит_идентификатордокумента"));
    row.Set(u"Статус", value(u"__реквизит_статусдокумента"));
    row.Set(u"ИдентификаторОбновления", value(u"__реквизит_идентификаторобновления"));
    row.Set(u"НаименованиеКонтрагента", value(u"__реквизит_наименованиеконтрагента"));
    row.Set(u"ИННКонтрагента", value(u"__реквизит_иннконтрагента"));
    row.Set(u"КППКонтрагента", value(u"__реквизит_кппконтрагента"));
  }
  return stored;
}

// A document matches only when the identifier, ИНН and КПП are all equal, so the same identifier
// from another counterparty is a different document. The identifier is a separate argument because
// the caller searches both by the version's own identifier and by that of its basis.
Value Matches(const Value& stored, const Value& id, const Value& row) {
  return stored.Call(u"найтистроки",
                     NewObject(u"структура", u"Идентификатор, ИННКонтрагента, КППКонтрагента"_s, id,
                               row.Get(u"ИННКонтрагента"), row.Get(u"КППКонтрагента")));
}

}  // namespace

// Appends a state and links the chain: the row before it gets the new row's identifier as its
// basis. With A, B and C added in turn, A is based on B, B on C, and C has no basis. The table
// must hold the states of one received document only, or the chains of two documents would be
// joined. The row is returned so that the caller can replace its status and update.
Value добавитьновоесостояниедокумента_эдоlite_вар(const Value& states, const Value& state) {
  const Value row = states.Call(u"добавить");
  row.Set(u"Идентификатор", Item(state, u"Идентификатор"_s));
  row.Set(u"Тип", получитьтиповоезначениетипадокумента_эдоlite_инт(GenToInteger(Item(state, u"Тип"_s))));
  row.Set(u"Статус", получитьтиповоезначениестатусадокумента_эдоlite_инт(Item(state, u"Статус"_s)));
  const int32_t index = GenToInteger(states.Call(u"индекс", row));
  if (index > 0) GenGetItem(states, index - 1).Set(u"ИдентификаторОснования", row.Get(u"Идентификатор"));
  return row;
}

// Works in three passes: the states of the received documents become rows of versions, the stored
// documents of the type are read once, and each version is compared with them and goes to the
// documents to receive, to the status changes or to neither. With filtering after reception on,
// each version is also fetched by number before the comparison.
Value отобратьполученныедокументы_эдоlite_вар(const Value& received, const Value& form, const Value& request,
                                              const Value& settings) {
  const Value result = NewObject(u"соответствие");
  Put(result, u"КоличествоСуществующих"_s, 0);
  Put(result, u"КоличествоПолученных"_s, 0);
  Put(result, u"КоличествоПропущенных"_s, 0);
  Put(result, u"ДокументыДляПолучения"_s, NewObject(u"массив"));
  Put(result, u"ДокументыСоСменойСтатуса"_s, NewObject(u"массив"));
  Put(result, u"БылоПолучениеПоНомеру"_s, false);
  Put(result, u"ЕстьОшибкиПриПолучении"_s, false);
  const bool detailed = EdoLog().ВестиПодробныйЛогЭДО;
  if (detailed) сделатьзаписьвлог(u"-> вызываю (ОтобратьПолученныеДокументы_ЭДОLite)"_s);
  const auto closing = [&] {
    if (EdoLog().ВестиПодробныйЛогЭДО) {
      const auto number = [&](const QString& key) {
        return key + u" = "_s + Formatted(Item(result, key), u"ЧН=; ЧГ="_s);
      };
      const auto flag = [&](const QString& key) {
        return key + u" = "_s + Formatted(Item(result, key), u"БЛ=Ложь; БИ=Истина"_s);
      };
      сделатьзаписьвлог(u"<- вызов (ОтобратьПолученныеДокументы_ЭДОLite) окончен с параметрами ("_s +
                        number(u"КоличествоСуществующих"_s) + u"; "_s + number(u"КоличествоПолученных"_s) +
                        u"; "_s + number(u"КоличествоПропущенных"_s) + u"; "_s +
                        flag(u"БылоПолучениеПоНомеру"_s) + u"; "_s + flag(u"ЕстьОшибкиПриПолучении"_s) +
                        u")"_s);
    }
    return result;
  };
  // Having received nothing is a normal outcome: it returns before the document type is looked up,
  // with zero counts and no error flag.
  if (GenToInteger(received.Call(u"количество")) == 0) return closing();

  const Value global = AppDispatch();
  const int32_t type_code = GenToInteger(form.Call(u"этаобработка").Get(u"__типдокумента"));
  const Value type_item = global.Call(u"справочники").Call(u"типыдокумента").Call(u"найтипокоду", type_code);
  if (GenToBoolean(type_item.Call(u"пустая"))) {
    // Nothing can be selected without the document type: the received documents are lost to this
    // run, which must not read as a clean one.
    Put(result, u"ЕстьОшибкиПриПолучении"_s, true);
    if (detailed) сделатьзаписьвлог(u"<- вызов (ОтобратьПолученныеДокументы_ЭДОLite) окончен с ошибкой"_s);
    return result;
  }

  // The Булево columns start as false and the Строка columns as empty text, which lets the
  // comparison below read flags and identifiers that were never set on a row.
  const Value versions = Table({{u"ДокументСсылка", u"ДокументСсылка.Документ"},
                                {u"ДокументСсылкаОснование", u"ДокументСсылка.Документ"},
                                {u"ДокументСчетФактураСсылка", u"ДокументСсылка.Документ"},
                                {u"Идентификатор", u"Строка"},
                                {u"Тип", u"Число"},
                                {u"Статус", u"Число"},
                                {u"ИдентификаторОбновления", u"Строка"},
                                {u"ИдентификаторОснования", u"Строка"},
                                {u"НаименованиеКонтрагента", u"Строка"},
                                {u"ИННКонтрагента", u"Строка"},
                                {u"КППКонтрагента", u"Строка"},
                                {u"ТребуетсяЗагрузить", u"Булево"},
                                {u"ТребуетсяЗагрузитьСЧФ", u"Булево"},
                                {u"ТребуетсяОбновить", u"Булево"},
                                {u"СменаСтатуса", u"Булево"},
                                {u"ЕстьПОД", u"Булево"},
                                {u"ЕстьСЧФ", u"Булево"},
                                {u"ДатаПриемки", u"Дата"},
                                {u"РезультатПолучения", {}},
                                {u"ЗаписьВыполнена", u"Булево"}});
  const Value states = Table({{u"Идентификатор", {}},
                              {u"Тип", {}},
                              {u"Статус", {}},
                              {u"ИдентификаторОбновления", {}},
                              {u"ИдентификаторОснования", {}}});
  for (const Value element : received) {
    states.Call(u"очистить");
    const Value document = element.Get(u"значение");
    const Value list = Item(document, u"Состояния"_s);
    const Value sender = Item(document, u"Отправитель"_s);
    const int32_t count = GenToInteger(list.Call(u"количество"));
    // States in the bands from 200 and from 500 become versions of their own. Those from 400 and
    // 800 only supply a status and an update to such a row, so a list without a 200 or 500 state
    // gives no version.
    for (int32_t position = 0; position < count; ++position) {
      const Value state = GenGetItem(list, position);
      const int32_t type = GenToInteger(Item(state, u"Тип"_s));
      if (InRange(type, 200)) {
        const Value row = добавитьновоесостояниедокумента_эдоlite_вар(states, state);
        // Looks back as far as the previous state of the 200 band. The walk does not stop at a
        // hit, so of several 400 states the one nearest the start of the list wins: for types 200,
        // 410, 420, 210 the row of 210 first takes 420, then 410, and the walk ends at 200.
        for (int32_t back = position - 1; back >= 0; --back) {
          const Value earlier = GenGetItem(list, back);
          const int32_t earlier_type = GenToInteger(Item(earlier, u"Тип"_s));
          if (InRange(earlier_type, 400)) SetUpdate(row, earlier);
          if (InRange(earlier_type, 200)) break;
        }
      } else if (InRange(type, 500)) {
        const Value row = добавитьновоесостояниедокумента_эдоlite_вар(states, state);
        // Here the whole list is searched, before and after the current position, and the first
        // state of the 800 band is used.
        for (int32_t at = 0; at < count; ++at) {
          const Value other = GenGetItem(list, at);
          if (InRange(GenToInteger(Item(other, u"Тип"_s)), 800)) {
            SetUpdate(row, other);
            break;
          }
        }
      }
    }
    // Goes backwards so that a basis comes before the version that rests on it: states A, B, C,
    // where A is based on B, enter versions as C, B, A.
    for (int32_t index = GenToInteger(states.Call(u"количество")) - 1; index >= 0; --index) {
      const Value version = versions.Call(u"добавить");
      if (!sender.IsEmpty()) {
        version.Set(u"НаименованиеКонтрагента", Item(sender, u"Наименование"_s));
        version.Set(u"ИННКонтрагента", Item(sender, u"ИНН"_s));
        version.Set(u"КППКонтрагента", Item(sender, u"КПП"_s));
      }
      global.Call(u"заполнитьзначениясвойств", version, GenGetItem(states, index));
    }
  }
  // Counts versions, not received documents: one document with three states of the 200 band adds
  // 3.
  int32_t received_count = GenToInteger(versions.Call(u"количество"));
  const Value stored = StoredDocuments(type_item, type_code, form);

  int32_t skipped = 0;
  bool filtered = false;
  QString kpp_filter, number_filter;
  const Value filter = Item(request, u"Фильтр"_s);
  if (!filter.IsEmpty() && Item(filter, u"ФильтроватьПослеПолучения"_s) == Value(true)) {
    filtered = true;
    if (GenValueIsFilled(Item(filter, u"КПППолучателя"_s)))
      kpp_filter = GenString(Item(filter, u"КПППолучателя"_s));
    if (GenValueIsFilled(Item(filter, u"ВходящийНомер"_s)))
      number_filter = GenString(Item(filter, u"ВходящийНомер"_s));
  }
  const Value by_number = NewObject(u"соответствие");
  Put(by_number, u"ТипЗапроса"_s, u"ПолучениеДокументаПоНомеру"_s);
  const Value to_receive = NewObject(u"массив");
  const Value status_changes = NewObject(u"массив");
  for (const Value row : versions) {
    const int32_t type = GenToInteger(row.Get(u"Тип"));
    const QString update = GenString(row.Get(u"ИдентификаторОбновления"));
    const int32_t status = GenToInteger(row.Get(u"Статус"));
    if (filtered) {
      // A version with an update is fetched by the identifier of that update, the others by their
      // own.
      const QString number = GenIsBlankString(update) ? GenString(row.Get(u"Идентификатор")) : update;
      Put(by_number, u"НомерДокумента"_s, number);
      const Value answer = передатьданныенасервер_вар(by_number, settings, false);
      if (Item(answer, u"Результат"_s).IsEmpty()) {
        if (EdoLog().ВестиЛогЭДО) сделатьзаписьвлог(u"не удалось получить документ с номером "_s + number);
        // A version that could not be fetched stays in the received count and is also counted as
        // skipped; the loop goes on with the next one.
        ++skipped;
        Put(result, u"ЕстьОшибкиПриПолучении"_s, true);
        continue;
      }
      const Value read =
          обработатьhttpответ_получениедокументапономеру_вар(Item(answer, u"Результат"_s), settings);
      if (Item(read, u"Результат"_s).IsEmpty()) {
        if (EdoLog().ВестиЛогЭДО)
          сделатьзаписьвлог(u"не удалось прочитать загруженный документ с номером "_s + number);
        ++skipped;
        Put(result, u"ЕстьОшибкиПриПолучении"_s, true);  // unread is lost as surely as unfetched
        continue;
      }
      if (!GenIsBlankString(kpp_filter)) {
        const Value buyer = Item(read, u"Получатель"_s);
        // A document without buyer data passes this filter. A version that either filter rejects
        // leaves the received count altogether and is neither skipped nor an error.
        if (!buyer.IsEmpty() && GenString(GenGetItem(buyer, u"kpp"_s)) != kpp_filter) {
          --received_count;
          continue;
        }
      }
      if (!GenIsBlankString(number_filter) && GenString(Item(read, u"ВходящийНомер"_s)) != number_filter) {
        --received_count;
        continue;
      }
      // The content stays with the row, since записатьполученныедокументы_эдоlite_вар takes it
      // from this key and passes over an element to receive that has none.
      row.Set(u"РезультатПолучения", read);
      row.Set(u"ДатаПриемки", Item(read, u"ДатаПриемки"_s));
    }
    // The two flags are independent: type 1 sets only the first, type 2 only the second and type 3
    // both; types 4, 5 and 6 repeat the pattern.
    const bool with_pod = type == 1 || type == 3 || type == 4 || type == 6;
    const bool with_invoice = type == 2 || type == 3 || type == 5 || type == 6;
    row.Set(u"ЕстьПОД", with_pod);
    row.Set(u"ЕстьСЧФ", with_invoice);
    if (with_pod) {
      const Value matches = Matches(stored, row.Get(u"Идентификатор"), row);
      if (GenToInteger(matches.Call(u"количество")) == 0) {
        row.Set(u"ТребуетсяЗагрузить", true);
      } else {
        for (const Value match : matches) {
          row.Set(u"ДокументСсылка", match.Get(u"Ссылка"));
          // A differing update outranks the status: stored U1 against received U2 asks for an
          // update, and the status is not compared. With a blank or equal update only the status
          // decides. If several stored documents match, their flags add up and the reference of
          // the last one stays.
          if (!GenIsBlankString(update) && update != GenString(match.Get(u"ИдентификаторОбновления"))) {
            row.Set(u"ТребуетсяОбновить", true);
            continue;
          }
          if (!(Value(status) == match.Get(u"Статус"))) row.Set(u"СменаСтатуса", true);
        }
      }
      const QString basis = GenString(row.Get(u"ИдентификаторОснования"));
      if (!GenIsBlankString(basis)) {
        // The basis is sought among the stored documents with this version's counterparty; the
        // first match is taken, and without one the reference stays empty.
        const Value bases = Matches(stored, basis, row);
        if (GenToInteger(bases.Call(u"количество")) > 0)
          row.Set(u"ДокументСсылкаОснование", GenGetItem(bases, 0).Get(u"Ссылка"));
      }
    }
    if (with_invoice) row.Set(u"ТребуетсяЗагрузитьСЧФ", true);
    // A row goes to one list at most. Receiving comes first because the full write also stores the
    // new status, so a row with both needs has no use for a separate status change.
    if (GenToBoolean(row.Get(u"ТребуетсяЗагрузить")) || GenToBoolean(row.Get(u"ТребуетсяОбновить"))) {
      to_receive.Call(u"добавить", row);
    } else if (GenToBoolean(row.Get(u"СменаСтатуса"))) {
      status_changes.Call(u"добавить", row);
    }
  }
  // The remainder after the other groups: 10 received, 1 skipped, 3 to receive and 2 status
  // changes leave 4. Skipped versions are subtracted because they are still in the received count,
  // unlike those that a filter rejected.
  Put(result, u"КоличествоСуществующих"_s,
      received_count - skipped - GenToInteger(to_receive.Call(u"количество")) -
          GenToInteger(status_changes.Call(u"количество")));
  Put(result, u"КоличествоПолученных"_s, received_count);
  Put(result, u"КоличествоПропущенных"_s, skipped);
  // The rows become maps, because the writing step reads them by key and inserts ЗаписьВыполнена
  // into them.
  Put(result, u"ДокументыДляПолучения"_s, преобразоватьстрокитаблицывсоответствия_вар(to_receive));
  Put(result, u"ДокументыСоСменойСтатуса"_s, преобразоватьстрокитаблицывсоответствия_вар(status_changes));
  return closing();
}

}  // namespace tillon::cashier
