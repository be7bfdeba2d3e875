// The compiled module edofunctions: the exchange of electronic documents with the EDO Lite operator
// and with the marking system's true-api, and ds20functions, the Data Service client.
//
// Every procedure works on 1C values and answers with a new result correspondence (see
// получитьбазовыйвозвратфункции_вар): `Результат` Empty means failure, and the two descriptions say
// why. Failures are results; only the late-bound calls that a procedure does not guard raise. Runs
// on 1C's calling thread.
#pragma once

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// The module's log flags. Set by every operation from the configuration's log level (above 0: the
// operations' call entries; above 1: the transport's as well) and kept until the next one.
struct EdoLogFlags {
  bool ВестиЛогЭДО = false;
  bool ВестиПодробныйЛогЭДО = false;
};
EdoLogFlags& EdoLog();

// The module body, which the component's initialisation runs: both flags off.
void edofunctions_initglobalvar();

// Typical values and conversions.

// The configuration's document type (1 to 6) of an EDO Lite type code; 0 for any other code.
int32_t получитьтиповоезначениетипадокумента_эдоlite_инт(int32_t code);
// The configuration's EDO Lite status of a status code; -1 for Empty and any code it does not know.
int32_t получитьтиповоезначениестатусадокумента_эдоlite_инт(const Value& code);
// The configuration's GISMT status (0, 1, 2) of a status text, compared upper-cased; -1 otherwise.
int32_t получитьтиповоезначениестатусадокумента_гисмт_инт(const QString& status);
// A new Соответствие: Результат Empty, КодСостояния 0, ОписаниеОшибки and ПолноеОписаниеОшибки "".
Value получитьбазовыйвозвратфункции_вар();
// A new Соответствие of a product's keys, each Empty.
Value получитьпустыеданныепродукта_вар();
// Of a correspondence its "current", else its "previous"; any other value as it is.
Value получитьзначениесвойствапродукцииукд_вар(const Value& value);
// The address without each "https://" and then each "http://" (case-sensitive).
QString получитьхостсерверабезпротокола_стр(const QString& address);
// A Массив of one Соответствие (column name to value) a row; the columns are those of the first
// row's table.
Value преобразоватьстрокитаблицывсоответствия_вар(const Value& rows);
// The text without CR and LF.
QString привестистрокуbase64кформатированномузначению_стр(const QString& text);
// The configuration's text of a requisite value, by the requisite type of that code.
QString привестиреквизиткформатированномузначению_стр(const Value& value, int32_t type_code);
// "00" in front of a code of exactly 18 characters.
QString привестикодидентификатораупаковкикsscc_стр(const QString& code);
// The date of a time stamp as the marking system writes it (2023-05-12T10:20:30.123Z), its zone
// dropped; Empty when it does not read.
Value преобразоватьстрокустранногоформатавдату(const Value& text);

// Whether 1C gives the value the type of that name.
bool ЭтоТипа(const Value& value, QStringView type_name);

// The exchange log.

// The log folder, ending with the path separator: the configuration's путьклогамэдо, else
// EDM_logs in the external components folder. Created when missing.
QString получитькаталоглогов_стр();
// Appends one line, time-stamped, to the day's file; a line that cannot be written is lost quietly.
void сделатьзаписьвлог(const QString& text);
// Both flags from the configuration's log level.
void УстановитьФлагиЛогаЭДО();

// Request data: what an operation asks for, as the HTTP request that the transport sends.

// The method, resource address and body of the request data's ТипЗапроса, with the operation's own
// error text in both descriptions; `headers` gets the content headers. Результат Истина, or Empty
// for a type that the API format does not know.
Value обработатьданныезапроса_вар(const Value& request, const Value& settings, const Value& headers);

// The transport of EDO Lite and the marking system's true-api.

// The connection settings of one operation: the server address of the API format ("ЭДОLite" or the
// marking system), the certificate's thumbprint and PIN, and the cached connection.
Value получитьнастройкиподключения_вар(const Value& certificate, const QString& api_format);
Value получитьhttpсоединение_вар(const Value& settings);
Value прочитатьответjson_вар(const QString& text);
Value проверитьhttpответ_вар(const Value& answer);
// Follows up to six redirects; `settings` keeps the connection and any new address.
Value отправитьhttpзапрос_вар(const QString& method, const Value& settings, const QString& resource,
                              const Value& headers, const QString& body);
Value запроситьавторизацию_вар(const Value& settings);
Value запроситьтокен_вар(const Value& authorisation, const Value& settings);
Value получитьтокен_вар(const Value& settings);
// Sends the request data with a bearer token, which it obtains when the request data has none and
// keeps there; an answer that the token is not valid is repeated once with a new one.
Value передатьданныенасервер_вар(const Value& request, const Value& settings, bool repeat);
Value локструктураuri_вар(const QString& uri);
bool толькоцифрывстроке_бул(const Value& value, bool spaces_count);

// A CAdES-BES signature of the data's text by the certificate of that thumbprint in the current
// user's store, through the crypto provider's objects. `parameters` may give Пароль,
// ОткрепитьПодпись, Base64НаВходе, ДвоичныеДанныеНаВыходе and
// СохранитьВсюЦепочкуСертификатовВместеСКорневым.
Value подписатьданные_вар(const Value& data, const QString& thumbprint, const Value& parameters);

// Signing a document and handing the signature to the server.

// Has the server make the buyer's file (unless the request data has its event identifier), fetches
// the receipt to sign (unless given), signs its windows-1251 bytes detached and posts the signature.
Value подписатьдокумент_эдоlite_вар(const Value& request, const Value& settings);
// Signs the body of a new marking-system document detached and creates the document with it.
Value подписатьдокумент_гисмт_вар(const Value& request, const Value& settings);

// Readers of an answer about one document.
Value обработатьhttpответ_получениедокументапономеру_вар(const Value& answer, const Value& settings);
Value обработатьhttpответ_создатьдокумент_вар(const Value& answer, const Value& settings);

// The operations that the configuration calls.
Value получитьстатусдокумента_вар(const QString& number, int32_t register_number, const QString& api_format,
                                  const QString& product_group);
Value отправитьзапроснауточнение_вар(const QString& text, const QString& id, int32_t register_number);
Value отправитьзапроснаутверждение_вар(const QString& id, const Value& acceptance_date,
                                       const QString& event_id, const QString& receipt, bool silent,
                                       bool form_argument, const Value& form, int32_t register_number);
Value создатьдокумент_вар(const QString& body, const QString& type, const QString& format,
                          const QString& product_group, const Value& certificate);

// A received EDO Lite document, as the document-by-number reader gave it, as the data to write:
// ТекстДокумента, СтатусДокумента, ДатаДокумента, НомерДокумента, Сумма, СуммаБезНДС and the value
// tables Товары, КодыМаркировки and Суммы. Fails without a content or without products.
Value прочитатьполученныйдокумент_эдоlite_вар(const Value& fetched);

// The selection of the documents of a list: each received document's versions, matched against the
// stored documents of the form's type, as those to load or update (ДокументыДляПолучения) and those
// that only changed status (ДокументыСоСменойСтатуса), with the counts; under the request's filter
// each version is fetched by number and checked against the recipient's KPP and incoming number.
Value отобратьполученныедокументы_эдоlite_вар(const Value& received, const Value& form, const Value& request,
                                              const Value& settings);
// Writes one received document into the configuration's document of the form's type (new, or the
// stored one), its header requisites, lines and marking codes, and posts or unposts it by its
// status. Результат Истина when it was written or needed no writing.
Value записатьдокумент_эдоlite_вар(const Value& description, const Value& content, const Value& form,
                                   int32_t pos_number);
// Writes the fetched versions and the new statuses: ЕстьОшибкиПриЗаписи and КоличествоЗаписанных.
Value записатьполученныедокументы_эдоlite_вар(const Value& to_receive, const Value& status_changes,
                                              const Value& form, int32_t pos_number);
// The documents of a filter: every page of the list, the selection, the fetch of each selected
// version and the writing.
Value обработатьhttpответ_получитьдокументыпофильтру_вар(const Value& answer, const Value& request,
                                                         const Value& settings);
Value получитьдокументыпофильтру_вар(const Value& filter, const Value& certificate);

// Adds a version row of one state to the state table, and links the row before it to it.
Value добавитьновоесостояниедокумента_эдоlite_вар(const Value& states, const Value& state);

// Whether the counted goods of a received document differ from its lines, with the message for
// the cashier: ЕстьРасхождения and СообщениеОРасхождении.
Value проверитьналичиерасхожденийвдокументе_вар(const Value& document);

}  // namespace tillon::cashier
