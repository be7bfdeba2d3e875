// Writing received EDO Lite documents into the configuration's documents.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
QString NewId() { return GenString(NewObject(u"уникальныйидентификатор")); }

// Adds a requisite row: the code from the form's function, the value as the configuration keeps it.
void AddRequisite(const Value& table, const Value& form, QStringView function, const Value& value,
                  const std::optional<QString>& id = std::nullopt, bool formatted = true) {
  // Header rows come without an id, rows of a goods line carry the line's id and rows of a mark
  // the mark's id. That id is what links a row to its owner.
  const Value row = table.Call(u"добавить");
  if (id) row.Set(u"идентификатор", *id);
  // The code is set first, because the conversion of the value reads it back from the row.
  row.Set(u"кодреквизита", form.Call(function));
  row.Set(u"значениереквизита", formatted ? Value(привестиреквизиткформатированномузначению_стр(
                                                value, GenToInteger(row.Get(u"кодреквизита"))))
                                          : value);
}

}  // namespace

// Creates or updates one document from a description made by the selection and the content read
// from the server: header requisites first, then the goods with their marks, then the write and
// the posting. Результат is true on success, while a failed write leaves error texts in the
// result.
Value записатьдокумент_эдоlite_вар(const Value& description, const Value& content, const Value& form,
                                   int32_t pos_number) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  // Without ЕстьПОД there is nothing to write, and this counts as success, not as an error.
  if (!(Item(description, u"ЕстьПОД"_s) == Value(true))) {
    Put(result, u"Результат"_s, true);
    return result;
  }
  const Value global = AppDispatch();
  const QString id = GenString(Item(description, u"Идентификатор"_s));
  const int32_t type = GenToInteger(Item(description, u"Тип"_s));
  // Types 4, 5 and 6 give 1 and others give 0, so type 3 is stored with 0 and type 6 with 1.
  const int32_t accounting = type == 4 || type == 5 || type == 6 ? 1 : 0;
  const Value type_code = form.Call(u"этаобработка").Get(u"__типдокумента");
  const Value document_type =
      global.Call(u"справочники").Call(u"типыдокумента").Call(u"найтипокоду", type_code);
  Value document;
  if (Item(description, u"ТребуетсяЗагрузить"_s) == Value(true)) {
    document = global.Call(u"документы").Call(u"документ").Call(u"создатьдокумент");
    // The new document is created under the reference that the description carries, instead of one
    // assigned at the write.
    document.Call(u"установитьссылкунового", Item(description, u"ДокументСсылка"_s));
    document.Set(u"типдокумента", type_code);
    document.Call(u"установитьновыйномер", document_type.Call(u"префиксномера"));
    document.Set(u"дата", global.Call(u"текущаядата"));
    document.Set(u"кассир", global.Get(u"тиллон5_dataaccess").Call(u"получитьпользователя").Call(u"код"));
  } else {
    // An update keeps the stored document's number, date, type and cashier; only the requisites
    // and, when goods came, the lines are replaced.
    document = Item(description, u"ДокументСсылка"_s).Call(u"получитьобъект");
  }
  // Unloading and then clearing yields an empty table with the right columns. The header is
  // rebuilt in full, so a requisite that is not added below is gone from the document after the
  // load.
  const Value header = document.Call(u"реквизиты").Call(u"выгрузить");
  header.Call(u"очистить");
  AddRequisite(header, form, u"__реквизит_входящаядатадокумента", Item(content, u"ДатаДокумента"_s));
  AddRequisite(header, form, u"__реквизит_входящийномердокумента", Item(content, u"НомерДокумента"_s));
  // The selection reads the identifier, update, status and counterparty back from these requisites
  // to recognise the document on the next run. With one of them left out, a known document could
  // look new or changed.
  AddRequisite(header, form, u"__реквизит_идентификатордокумента", id);
  AddRequisite(header, form, u"__реквизит_идентификатороснования",
               Item(description, u"ИдентификаторОснования"_s));
  AddRequisite(header, form, u"__реквизит_идентификаторобновления",
               Item(description, u"ИдентификаторОбновления"_s));
  AddRequisite(header, form, u"__реквизит_номерккм", pos_number);
  AddRequisite(header, form, u"__реквизит_датавыполненияоперации", Item(content, u"ДатаДокумента"_s));
  AddRequisite(header, form, u"__реквизит_типдокумента", type);
  AddRequisite(header, form, u"__реквизит_статусдокумента", Item(description, u"Статус"_s));
  AddRequisite(header, form, u"__реквизит_виддокументаучета", accounting);
  AddRequisite(header, form, u"__реквизит_наименованиеконтрагента",
               Item(description, u"НаименованиеКонтрагента"_s));
  AddRequisite(header, form, u"__реквизит_иннконтрагента", Item(description, u"ИННКонтрагента"_s));
  AddRequisite(header, form, u"__реквизит_кппконтрагента", Item(description, u"КППКонтрагента"_s));
  document.Call(u"реквизиты").Call(u"загрузить", header);

  const Value goods = Item(content, u"Товары"_s);
  // Without goods in the content the stored lines stay as they are, since the clearing is inside
  // this branch.
  if (!goods.IsEmpty() && GenToInteger(goods.Call(u"количество")) > 0) {
    const Value codes = Item(content, u"КодыМаркировки"_s);
    const bool with_codes = !codes.IsEmpty() && GenToInteger(codes.Call(u"количество")) > 0;
    const Value lines = document.Call(u"составдокумента");
    const Value more = document.Call(u"составдокументадополнительно");
    // The received content is the whole composition: an update replaces the stored lines, or the
    // goods would be posted once more with every update.
    lines.Call(u"очистить");
    more.Call(u"очистить");
    for (const Value product : goods) {
      const int64_t code = global.Call(u"общчисло", product.Get(u"КодТовара"), 0).ToInt64();
      const Value catalogue = global.Get(u"тиллон5_dataaccess").Call(u"получитьтовар", code, u"Код"_s);
      // Ties the line to its rows in the additional table, where the line's requisites are stored
      // under this id.
      const QString line_id = NewId();
      const Value line = lines.Call(u"добавить");
      line.Set(u"идентификатор", line_id);
      line.Set(u"кодтовара", code);
      line.Set(u"кодразрезахарактеристики", QString());
      line.Set(u"количество", product.Get(u"Количество"));
      const Value sum = product.Get(u"Сумма");
      const Value vat = product.Get(u"СуммаНДС");
      // The total adds the VAT to the sum: a sum of 100 and VAT of 20 give 120.
      const Value total = GenToFloat(sum) + GenToFloat(vat);
      AddRequisite(more, form, u"__реквизиттовара_количествореально", product.Get(u"Количество"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_приходнаяцена", product.Get(u"Цена"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_приходнаяценареально", product.Get(u"Цена"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_приходнаясумма", sum, line_id);
      AddRequisite(more, form, u"__реквизиттовара_приходнаясуммареально", sum, line_id);
      AddRequisite(more, form, u"__реквизиттовара_наименованиетоварапоставщика",
                   product.Get(u"НаименованиеТовара"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_единицапоставщика", product.Get(u"ЕдиницаИзмерения"),
                   line_id);
      AddRequisite(more, form, u"__реквизиттовара_наименованиеединицыпоставщика",
                   product.Get(u"НаименованиеЕдиницы"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_единица", catalogue.Get(u"ЕдиницаИзмерения"), line_id);
      AddRequisite(more, form, u"__реквизиттовара_коэффициент", 1, line_id);
      AddRequisite(more, form, u"__реквизиттовара_суммандс", vat, line_id);
      AddRequisite(more, form, u"__реквизиттовара_суммандсреально", vat, line_id);
      AddRequisite(more, form, u"__реквизиттовара_ставкандс", product.Get(u"СтавкаНДС"), line_id);
      // The retail price comes from the shop's own product record, not from the received content,
      // and is added only for a product that was found and has this requisite. It is the one value
      // stored unconverted.
      if (code > 0 && !GenToBoolean(catalogue.Call(u"пустая"))) {
        const Value retail = catalogue.Call(u"допреквизиты").Call(u"найти", 61, u"Код"_s);
        if (!retail.IsEmpty())
          AddRequisite(more, form, u"__реквизиттовара_розничнаяцена", retail.Get(u"значение"), line_id,
                       false);
      }
      AddRequisite(more, form, u"__реквизиттовара_всегореально", total, line_id);
      AddRequisite(more, form, u"__реквизиттовара_всего", total, line_id);
      if (!with_codes) continue;
      // Marks refer to the line identifier of the received content, not to line_id, which is made
      // up here for the document being written.
      const Value marks = codes.Call(u"найтистроки", NewObject(u"структура", u"ИдентификаторСтрокиТовара"_s,
                                                               product.Get(u"ИдентификаторСтрокиТовара")));
      if (GenToInteger(marks.Call(u"количество")) == 0) continue;
      for (const Value mark : marks) {
        // Marks are stored in two levels: a row under the line's id holds the mark's id, and rows
        // under the mark's id hold its details. A line L with marks M1 and M2 gets one row for M1
        // and one for M2 under L, while their codes stand under M1 and M2.
        const QString mark_id = NewId();
        AddRequisite(more, form, u"__реквизитмарки_идентификатормарки", mark_id, line_id);
        AddRequisite(more, form, u"__реквизитмарки_кодмаркировки", mark.Get(u"КодИдентификации"), mark_id);
        AddRequisite(more, form, u"__реквизитмарки_кодмаркировкиродитель",
                     mark.Get(u"КодИдентификацииРодитель"), mark_id);
        AddRequisite(more, form, u"__реквизитмарки_полученотпоставщика", true, mark_id);
        AddRequisite(more, form, u"__реквизитмарки_комментарий", u"Получен от ЭДО"_s, mark_id);
      }
    }
  }
  try {
    const Value modes = global.Get(u"режимзаписидокумента");
    document.Call(u"записать", modes.Get(u"запись"));
    const bool can_post =
        GenToBoolean(form.Call(u"можнопровестидокументпостатусу", Item(description, u"Статус"_s)));
    const bool posted = GenToBoolean(document.Call(u"проведен"));
    // The second write happens only when the posting state and the status disagree: an unposted
    // document whose status allows posting is posted, and a posted one whose status forbids it has
    // its posting cancelled.
    if (can_post && !posted) {
      document.Call(u"записать", modes.Get(u"проведение"));
    } else if (!can_post && posted) {
      document.Call(u"записать", modes.Get(u"отменапроведения"));
    }
  } catch (const Error& error) {
    // An error in writing or posting becomes a result without Результат, which lets the caller go
    // on with the other documents.
    const QString text = u"ЭДО Lite: Не удалось записать загруженный документ с номером "_s + id;
    Put(result, u"ОписаниеОшибки"_s, text);
    Put(result, u"ПолноеОписаниеОшибки"_s, text + u": "_s + error.Message());
    if (EdoLog().ВестиЛогЭДО)
      сделатьзаписьвлог(u"не удалось записать загруженный документ с номером "_s + id);
    return result;
  }
  Put(result, u"Результат"_s, true);
  return result;
}

// Handles two lists in turn: documents to receive are read and written in full, while a status
// change alters one requisite of a stored document. A failure reported for one element sets the
// error flag and does not stop the rest. The written count covers both lists, so 3 documents and 2
// status changes give 5.
Value записатьполученныедокументы_эдоlite_вар(const Value& to_receive, const Value& status_changes,
                                              const Value& form, int32_t pos_number) {
  const Value result = NewObject(u"соответствие");
  Put(result, u"ЕстьОшибкиПриЗаписи"_s, false);
  Put(result, u"КоличествоЗаписанных"_s, 0);
  if (EdoLog().ВестиПодробныйЛогЭДО) сделатьзаписьвлог(u"-> вызываю (ЗаписатьПолученныеДокументы_ЭДОLite)"_s);
  bool failed = false;
  int32_t written = 0;
  for (const Value element : to_receive) {
    const Value fetched = Item(element, u"РезультатПолучения"_s);
    // Without fetched content there is nothing to write; the element is neither counted nor
    // reported as an error.
    if (fetched.IsEmpty()) continue;
    const Value read = прочитатьполученныйдокумент_эдоlite_вар(fetched);
    if (Item(read, u"Результат"_s).IsEmpty()) {
      failed = true;  // a document that could not be read is lost to this run, not written
      if (EdoLog().ВестиЛогЭДО)
        сделатьзаписьвлог(u"не удалось прочитать загруженный документ с номером "_s +
                          GenString(Item(element, u"Идентификатор"_s)));
      continue;
    }
    const Value done = записатьдокумент_эдоlite_вар(element, Item(read, u"Результат"_s), form, pos_number);
    if (Item(done, u"Результат"_s).IsEmpty()) {
      failed = true;
    } else {
      ++written;
      // The flag is set on the element itself, so the caller can tell which documents were
      // written; elements that failed keep their earlier value.
      Put(element, u"ЗаписьВыполнена"_s, true);
    }
  }
  const Value global = AppDispatch();
  for (const Value element : status_changes) {
    const Value document = Item(element, u"ДокументСсылка"_s).Call(u"получитьобъект");
    // The requisites are unloaded, the status row is changed and the table is loaded back, so the
    // others survive. It must not be cleared here as it is in the full write.
    const Value requisites = document.Call(u"реквизиты").Call(u"выгрузить");
    const Value row = requisites.Call(u"найти", form.Call(u"__реквизит_статусдокумента"), u"КодРеквизита"_s);
    if (!row.IsEmpty()) {
      row.Set(u"ЗначениеРеквизита", привестиреквизиткформатированномузначению_стр(
                                        Item(element, u"Статус"_s), GenToInteger(row.Get(u"КодРеквизита"))));
    }
    document.Call(u"реквизиты").Call(u"загрузить", requisites);
    try {
      const Value modes = global.Get(u"режимзаписидокумента");
      // Read before the write, because the mode of the first write and the check after it both
      // rest on the state that the document had until now.
      const bool posted = GenToBoolean(document.Call(u"проведен"));
      // A posted document is posted again, an unposted one is only saved. If the new status
      // forbids posting, a posted document is therefore posted once more and then has its posting
      // cancelled.
      document.Call(u"записать", posted ? modes.Get(u"проведение") : modes.Get(u"запись"));
      const bool can_post =
          GenToBoolean(form.Call(u"можнопровестидокументпостатусу", Item(element, u"Статус"_s)));
      if (can_post && !posted) {
        document.Call(u"записать", modes.Get(u"проведение"));
      } else if (!can_post && posted) {
        document.Call(u"записать", modes.Get(u"отменапроведения"));
      }
      // Reached only when the writes of this document have succeeded; an exception in one of them
      // leaves it uncounted.
      ++written;
      Put(element, u"ЗаписьВыполнена"_s, true);
    } catch (const Error& error) {
      failed = true;
      const QString id = GenString(Item(element, u"Идентификатор"_s));
      const QString text = u"ЭДО Lite: Не удалось записать статус загруженного документа с номером "_s + id;
      Put(result, u"ОписаниеОшибки"_s, text);
      Put(result, u"ПолноеОписаниеОшибки"_s, text + u": "_s + error.Message());
      if (EdoLog().ВестиЛогЭДО)
        сделатьзаписьвлог(u"не удалось записать статус загруженного документа с номером "_s + id);
    }
  }
  Put(result, u"ЕстьОшибкиПриЗаписи"_s, failed);
  Put(result, u"КоличествоЗаписанных"_s, written);
  if (EdoLog().ВестиПодробныйЛогЭДО) {
    сделатьзаписьвлог(u"<- вызов (ЗаписатьПолученныеДокументы_ЭДОLite) окончен с параметрами ("_s +
                      u"ЕстьОшибкиПриЗаписи = "_s +
                      GenString(global.Call(u"глформат", failed, u"БЛ=Ложь; БИ=Истина"_s)) + u"; "_s +
                      u"КоличествоЗаписанных = "_s +
                      GenString(global.Call(u"глформат", written, u"ЧН=; ЧГ="_s)) + u")"_s);
  }
  return result;
}

}  // namespace tillon::cashier
