// The HTTP requests of the EDO Lite and true-api request types.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
bool Given(const Value& collection, const QString& key) { return GenValueIsFilled(Item(collection, key)); }
// The text of a key, or "" when it is not given.
QString TextOf(const Value& collection, const QString& key) {
  return Given(collection, key) ? GenString(Item(collection, key)) : QString();
}
// A path segment of a key, encoded; "" when it is not given.
QString Segment(const Value& collection, const QString& key) {
  return Given(collection, key) ? GenString(AppDispatch().Call(u"encodeurlfull", Item(collection, key)))
                                : QString();
}
QString Number(const Value& number) {
  return GenString(AppDispatch().Call(u"глформат", number, u"ЧН=; ЧГ="_s));
}
// Unix seconds of a session date, in universal time.
Value UnixOf(const Value& date) {
  const Value universal =
      AppDispatch().Get(u"тиллон5_dataaccess").Call(u"преобразоватьдатусеансакуниверсальной", date);
  return AppDispatch().Call(u"преобразоватьдатувформатunix", universal);
}
QString JsonOf(const Value& value) {
  return GenString(AppDispatch().Get(u"json").Call(u"записатьтекствформатеjson", value));
}
Value NewMap() { return NewObject(u"соответствие"); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }

void Describe(const Value& result, const QString& method, const QString& resource, const QString& body,
              const QString& error) {
  Put(result, u"ТипHTTPЗапроса"_s, method);
  Put(result, u"АдресРесурса"_s, resource);
  Put(result, u"ТелоЗапроса"_s, body);
  Put(result, u"ОписаниеОшибки"_s, error);
  Put(result, u"ПолноеОписаниеОшибки"_s, error);
  Put(result, u"Результат"_s, true);
}

void Fail(const Value& result, const QString& text, const QString& full) {
  Put(result, u"ОписаниеОшибки"_s, text);
  Put(result, u"ПолноеОписаниеОшибки"_s, full);
}

QString ListAddress(const Value& request, const Value& settings) {
  bool incoming = true;
  QString from, to, inn;
  Value offset = 0;
  if (Given(request, u"Фильтр"_s)) {
    const Value filter = Item(request, u"Фильтр"_s);
    if (Given(filter, u"ДатаОт"_s)) from = Number(UnixOf(Item(filter, u"ДатаОт"_s)));
    if (Given(filter, u"ДатаДо"_s)) to = Number(UnixOf(Item(filter, u"ДатаДо"_s)));
    if (Given(filter, u"ИННОтправителя"_s)) inn = GenString(Item(filter, u"ИННОтправителя"_s));
    if (Given(filter, u"ПолучитьВходящие"_s)) incoming = GenToBoolean(Item(filter, u"ПолучитьВходящие"_s));
  }
  if (Given(request, u"Отступ"_s)) offset = Item(request, u"Отступ"_s);
  QString address = incoming ? u"/api/v1/incoming-documents"_s : u"/api/v1/outgoing-documents"_s;
  address += u"?&sortBy=created_at&folder=0&asc=true&limit="_s +
             Number(Item(settings, u"РазмерПолучаемогоПакета"_s));
  if (!from.isEmpty()) address += u"&created_from="_s + from;
  if (!to.isEmpty()) address += u"&created_to="_s + to;
  if (!inn.isEmpty()) address += u"&partner_inn="_s + GenString(AppDispatch().Call(u"encodeurlfull", inn));
  if (GenToFloat(offset) != Currency(0)) address += u"&offset="_s + Number(offset);
  return address;
}

// The buyer's title of an accepted document; Empty when the request data has no data to sign.
std::optional<QString> BuyersTitle(const Value& request) {
  const Value data = Item(request, u"ДанныеДляПодписи"_s);
  if (data.IsEmpty()) return std::nullopt;
  QString authority;
  const Value signer = NewMap();
  if (Given(data, u"Подписант"_s)) {
    const Value person = Item(data, u"Подписант"_s);
    authority = GenString(Item(person, u"ОбластьПолномочий"_s));
    Put(signer, u"surname"_s, Item(person, u"Фамилия"_s));
    Put(signer, u"name"_s, Item(person, u"Имя"_s));
    Put(signer, u"patronymic"_s, Item(person, u"Отчество"_s));
    Put(signer, u"inn"_s, Item(person, u"ИНН"_s));
    Put(signer, u"status"_s, Item(person, u"Статус"_s));
    Put(signer, u"authority"_s, authority);
    Put(signer, u"grounds"_s, Item(person, u"Полномочия"_s));
  }
  const Value author = NewMap();
  if (Given(data, u"Автор"_s))
    Put(author, u"name"_s, Item(Item(data, u"Автор"_s), u"НаименованиеСубъекта"_s));
  const Value acceptance = NewMap();
  if (Given(data, u"Приемка"_s)) {
    const Value given = Item(data, u"Приемка"_s);
    const Value employee = NewMap();
    if (Given(given, u"АвторПриемки"_s)) {
      const Value person = Item(given, u"АвторПриемки"_s);
      Put(employee, u"surname"_s, Item(person, u"Фамилия"_s));
      Put(employee, u"name"_s, Item(person, u"Имя"_s));
      Put(employee, u"patronymic"_s, Item(person, u"Отчество"_s));
      Put(employee, u"position"_s, Item(person, u"Должность"_s));
      Put(employee, u"authority"_s, authority);
    }
    const Value content_code = NewMap();
    if (Given(given, u"ДанныеПриемки"_s))
      Put(content_code, u"code"_s, Item(Item(given, u"ДанныеПриемки"_s), u"ТипПриемки"_s));
    Put(acceptance, u"date"_s, UnixOf(Item(given, u"ДатаПриемки"_s)));
    Put(acceptance, u"employee"_s, employee);
    Put(acceptance, u"content_code"_s, content_code);
  }
  const Value content = NewMap();
  Put(content, u"signer"_s, signer);
  Put(content, u"author"_s, author);
  Put(content, u"acceptance"_s, acceptance);
  const Value body = NewMap();
  Put(body, u"status"_s, 4);
  Put(body, u"content"_s, content);
  return JsonOf(body);
}

void обработкаданныхзапроса_эдоlite(const Value& result, const Value& request, const Value& settings,
                                    const Value& headers) {
  const QString type = GenString(Item(request, u"ТипЗапроса"_s));
  const QString id = Segment(request, u"Идентификатор"_s);
  const QString event = Segment(request, u"ИдентификаторСобытия"_s);
  if (type == u"ПолучениеДокументовПоФильтру") {
    Describe(result, u"GET"_s, ListAddress(request, settings), {}, u"Ошибка получения документов"_s);
  } else if (type == u"ПолучениеДокументаПоНомеру") {
    const bool outgoing =
        Given(request, u"ПолучатьВходящие"_s) && !GenToBoolean(Item(request, u"ПолучатьВходящие"_s));
    Describe(result, u"GET"_s,
             (outgoing ? u"/api/v1/outgoing-documents/"_s : u"/api/v1/incoming-documents/"_s) +
                 Segment(request, u"НомерДокумента"_s),
             {}, u"Ошибка получения документа"_s);
  } else if (type == u"УточнениеДанных") {
    const Value content = NewMap();
    Put(content, u"comment"_s, TextOf(request, u"ТекстУточнения"_s));
    const Value body = NewMap();
    Put(body, u"status"_s, 8);
    Put(body, u"content"_s, content);
    Put(headers, u"Content-Type"_s, u"application/json"_s);
    Describe(result, u"POST"_s, u"api/v1/incoming-documents/"_s + id + u"/events"_s, JsonOf(body),
             u"Ошибка запроса формирования уведомления об уточнении"_s);
  } else if (type == u"СозданиеФайлаПокупателя") {
    const std::optional<QString> body = BuyersTitle(request);
    if (!body) {
      const QString text = u"В запрос \""_s + type + u"\" не был передан параметр \"ДанныеДляПодписи\""_s;
      Fail(result, text, text);
      return;
    }
    Put(headers, u"Content-Type"_s, u"application/json;charset=UTF-8"_s);
    Describe(result, u"POST"_s, u"api/v1/incoming-documents/"_s + id + u"/events"_s, *body,
             u"Ошибка запроса формирования информации покупателя по приказу 820"_s);
  } else if (type == u"ПолучениеКвитанции") {
    Describe(result, u"GET"_s, u"api/v1/incoming-documents/"_s + id + u"/events/"_s + event + u"/content"_s,
             {}, u"Ошибка запроса получения квитанции для подписи"_s);
  } else if (type == u"ПодписаниеКвитанции") {
    Put(headers, u"Content-Encoding"_s, u"base64"_s);
    Put(headers, u"Content-Type"_s, u"text/plain"_s);
    Describe(result, u"POST"_s,
             u"api/v1/incoming-documents/"_s + id + u"/events/"_s + event + u"/signature"_s,
             TextOf(request, u"ОткрепленнаяПодпись"_s), u"Ошибка подписания квитанции"_s);
  } else {
    Fail(result, u"В формате АПИ нет обработчика для запроса"_s,
         u"В формате АПИ нет обработчика для запроса с типом \""_s + type + u'"');
  }
}

void обработкаданныхзапроса_гисмт(const Value& result, const Value& request, const Value&,
                                  const Value& headers) {
  const QString type = GenString(Item(request, u"ТипЗапроса"_s));
  // The product group goes into the query, so it is percent-encoded like every other outside text.
  const QString group = Segment(request, u"ИдентификаторТоварнойГруппы"_s);
  const QString group_text = TextOf(request, u"ИдентификаторТоварнойГруппы"_s);
  if (type == u"СозданиеДокумента") {
    const Value body = NewMap();
    Put(body, u"document_format"_s, TextOf(request, u"ФорматДокумента"_s));
    Put(body, u"product_document"_s,
        Given(request, u"ТелоДокументаBase64"_s) ? Item(request, u"ТелоДокументаBase64"_s)
                                                 : Value(QString()));
    Put(body, u"signature"_s, TextOf(request, u"ОткрепленнаяПодпись"_s));
    Put(body, u"type"_s, TextOf(request, u"ТипДокумента"_s));
    Put(headers, u"Content-Type"_s, u"application/json"_s);
    Describe(result, u"POST"_s, u"/api/v3/true-api/lk/documents/create?pg="_s + group, JsonOf(body),
             u"Ошибка создания документа "_s + group_text);
  } else if (type == u"ПолучениеДокументаПоНомеру") {
    QString address = u"/api/v3/true-api/doc/"_s + Segment(request, u"НомерДокумента"_s) + u"/info"_s;
    if (!group.isEmpty()) address += u"?pg="_s + group;
    Describe(result, u"GET"_s, address, {}, u"Ошибка получения документа"_s);
  } else {
    Fail(result, u"В формате АПИ ГИСМТ нет обработчика для запроса"_s,
         u"В формате АПИ ГИСМТ нет обработчика для запроса с типом \""_s + type + u'"');
  }
}

}  // namespace

Value обработатьданныезапроса_вар(const Value& request, const Value& settings, const Value& headers) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Put(result, u"ТипHTTPЗапроса"_s, QString());
  Put(result, u"АдресРесурса"_s, QString());
  Put(result, u"ТелоЗапроса"_s, QString());
  if (GenString(Item(settings, u"ФорматАПИ"_s)) == u"ЭДОLite") {
    обработкаданныхзапроса_эдоlite(result, request, settings, headers);
  } else {
    обработкаданныхзапроса_гисмт(result, request, settings, headers);
  }
  return result;
}

}  // namespace tillon::cashier
