// The exchange with the EGAIS transport module (UTM): the procedures of the module egaisfunctions.
//
// Every procedure that can fail returns a 1C structure whose first keys are Выполнено, КодОшибки and
// ОписаниеОшибки (false, -1 and "Неизвестная ошибка" until the procedure decides), followed by its
// own keys. Failures are results: only what the platform or the configuration raises outside the
// procedures' guarded calls reaches the caller as an exception. Errors go into the 1C event log as
// "ЕГАИС:" + a short name with the comment "[code] text". The UTM itself is reached only through
// the configuration's logic module "МодульЛогики.ЕГАИС".
#pragma once

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// The result frame, error codes, log and exchange directory.

// The code of an error name in the module's table; -999 for a name that is not in it. The table
// is built at the first lookup and dropped with the module variables.
int32_t егс_получитькодошибкипоописанию_инт(const QString& name);
int32_t получитькодошибкипоописанию_инт(const QString& name);
// КаталогФайлов: the folder "EGAIS" under the platform's temporary files, made on demand.
Value получитькаталогфайловдляобменаданными_вар();
// The folder trimmed, with one path separator at its end.
QString егс_обработатькаталогфайлов_стр(const QString& folder);
// Writes a log record whose ЭтоОшибка is true into the event log; one with false writes nothing.
void записатьлог(const Value& record);
// 25.05.2018 in the configuration's automatic-test mode, else now.
DateTime получитьтекущуюдату_дат();

// Texts.

// Only the digits and the Latin and Russian letters (ё and Ё excluded) of the text.
QString получитьстрокудляименифайла_стр(const QString& text);
// A new UUID as 32 hexadecimal digits.
QString получитьboundary_стр();
// With that many decimals, a point, no grouping; "0" for zero.
QString форматдробногочисла_стр(const Value& value, int32_t decimals);
// A whole number without grouping; "0" for zero.
QString форматцелогочисла_стр(const Value& value);

// Text files. The writer chooses ANSI when the text's XML declaration names a Windows code page,
// else UTF-8 (a bare element gets a UTF-8 declaration first); a failure is code -100.
Value тиллон_записатьстрокувфайл(const QString& text, const QString& file_name);
Value тиллон_записатьстрокувфайл_ansi(const QString& text, const QString& file_name);
Value тиллон_записатьстрокувфайл_utf(const QString& text, const QString& file_name);
// The whole text; "" when the file cannot be read.
QString тиллон_получитьтекстфайла(const QString& file_name);

// Value trees of XML files: one row an element, with the columns Наименование, НаименованиеВРег,
// НаименованиеБезПеремВРег, Значение and Атрибуты. XML that does not read raises the platform's error.
Value чтениемногоуровневогофайлаxml_в_деревозначений_вар(const QString& file_name);
// The first row whose column holds the value: each level's own rows before any subtree.
Value найтивстроках_вар(const Value& rows, const Value& value, const QString& column);
// Every row that matches the filter: a level's own first, then each subtree's; never Undefined.
Value найтивстрокахпоструктуре_вар(const Value& rows, const Value& filter);

// XML values.

// The date's presentation without blanks, points and colons.
QString егс_обработатьдату_стр(const Value& date);
// An XML date or date-time; the empty date for a text that is none. The text is left cleaned.
DateTime егс_преобразоватьстрокувдату_дат(QString& text);
QString егс_получитьдатувформатеxml_стр(const Value& date, const Value& with_time);
QString получитьчисловформатеxml_стр(const QString& number);
Value егс_проверить_xml_файл_по_фильтру_вар(const QString& file_name, const Value& filter);
// Kind "СправкаБ" or "ТТН": НомерТТН, ДатаТТН, ClientID_Поставщика, КоличествоПозицийНоменклатуры, Identity.
Value егс_получитьзначенияключевыхполейфайлаxml_вар(const QString& file_name, const QString& kind);

// Product and organisation elements of a value tree.
Value егс_получитьструктуруинформацииономенклатурепоузлу_v2_вар(const Value& row, const QString& element);
Value егс_получитьструктуруинформацииоконтрагентепоузлу_вар(const Value& row);

// The UTM's links.
Value получитьфайлссылок_с_утм_вар(const QString& resource, const QString& file_name, const QString& folder,
                                   const QString& host, int32_t port);
// Fills an empty filter list with a new value list.
Value обработатьфайлссылок_с_утм_и_получить_список_вар(const QString& file_name, Value& filters,
                                                       const QString& reply_id, bool without_reply_id);
Value получитьфайлпоссылке_с_утм_вар(const QString& link, const QString& prefix, const QString& folder,
                                     const QString& host, int32_t port);
Value получить_с_утм_файлыпоспискуссылок_вар(const Value& links, const QString& prefix, const QString& host,
                                             int32_t port);
Value удалитьссылкунаутм_вар(const QString& link, const QString& host, int32_t port);
Value получитьфайлизутм_по_идентификатору_вар(const QString& reply_id, const QString& host, int32_t port,
                                              bool refresh, const QString& resource, const Value& filters,
                                              const QString& prefix, const QString& folder);
Value удалитьссылкиотправкиакта_и_получениятикета_вар(const QString& reply_id, const QString& host,
                                                      int32_t port);

// Sending.
Value егс_отправитьфайлвутм_вар(const QString& file_name, const QString& answer_name, const QString& folder,
                                const QString& resource, const QString& boundary, const QString& host,
                                int32_t port);
Value егс_сформироватьфайлзапросапараметровизегаис_вар(const QString& fsrar_id, const Value& parameters,
                                                       const QString& query, const QString& file_name,
                                                       const QString& folder, const QString& boundary);

// Waybills and their certificates B.
Value получитьспискиссылокнаттн_и_спрб_вар(const Value& links);
Value получитьтаблпараметровсправокб_вар(const Value& files);
Value получитьсвязкиттн_и_спрб_вар(const Value& waybill_files, const Value& certificates);
Value отфильтроватьполученныеттн_вар(const Value& filter, const Value& pairs);
Value разобратьфайлттн_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                           const QString& certificate_name);
Value разобратьфайлттн_v1_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name);
Value разобратьфайлттн_v2_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name);
Value разобратьфайлттн_v3_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name);
Value разобратьфайлттн_v4_вар(const Value& ttn_tree, const Value& certificate_tree, const QString& ttn_name,
                              const QString& certificate_name);

// Acts.
Value егс_проверитьподтверждениеактасостороныегаис_вар(const QString& reply_id, const QString& host,
                                                       int32_t port);
Value оформитьактподтвержденияотказарасхождения_вар(const QString& kind, const Value& parameters);
Value егс_сформироватьфайлакт_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                  const QString& boundary, const QString& fsrar_id, const QString& number,
                                  const Value& positions);
Value егс_сформироватьфайлакт_v2_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions);
Value егс_сформироватьфайлакт_v3_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions);
Value егс_сформироватьфайлакт_v4_вар(const QString& kind, const QString& ttn_id, const QString& folder,
                                     const QString& boundary, const QString& fsrar_id, const QString& number,
                                     const Value& positions, const Value& extra);

// Every outgoing query and document through one call: written, sent, and the UTM's signature read.
Value передатьданные_в_егаис_вар(const Value& parameters);

// A contractor node of format version 2, the UTM's answer with the signature of a sent file, the
// number that ends a link (-1 when none does) and a number's absolute value.
Value егс_получитьструктуруинформацииоконтрагентепоузлу_v2_вар(const Value& row);
Value егс_разобратьфайлподписи_вар(const QString& file_name);
int32_t егс_получитьпорядковыйномерссылки_инт(const QString& link);
int32_t егс_получитьмодульчисла_инт(int32_t number);
// The query and document files.
Value егс_сформироватьфайлзапросаакцизныхмарок_вар(const QString& fsrar_id, const Value& parameters,
                                                   const QString& file_name, const QString& folder,
                                                   const QString& boundary);
Value егс_сформироватьфайлзапросасправок_v2_вар(const QString& fsrar_id, const Value& parameters,
                                                const QString& query, const QString& file_name,
                                                const QString& folder, const QString& boundary);
Value егс_сформироватьфайлдокументаегаис_вар(const Value& document, const QString& file_name,
                                             const QString& folder, const QString& boundary,
                                             const Value& parameters);

// The module body: the seven document kinds that the configuration puts in типдокумента.
void egaisfunctions_initglobalvar();

// The whole text of a UTF-8 file; the platform's error text when it cannot be read.
QString прочитатьxmlвстроку_стр(const QString& file_name);
// Every "." made a ",".
QString получитьчислосзапятой_стр(const QString& text);

// UTM replies: the ticket of a value tree; the file name is for the messages.
bool этотикет_бул(const Value& tree);
Value разобратьфайлтикет_вар(const Value& tree, const QString& file_name);

// The fields of an organisation's kind node ("UL", "FL", "FO", "TS").
Value егс_получитьструктуруинформацииоконтрагентеповидуорганизации_вар(const Value& row, const QString& kind);

// Nodes of outgoing documents, written where the caller's ЗаписьXML stands.
Value егс_записатьноменклатуруегаиспоузлу_productinfo_v2_вар(const Value& product, const Value& writer);
Value егс_записатьорганизациюегаиспоузлу_orginfo_v2_вар(const Value& organisation, const Value& writer);
Value егс_записатьадресорганизацииегаис_вар(const Value& organisation, const Value& writer,
                                            const QString& address_type);

// Outgoing waybills, one per format version, and their pieces.
Value егс_сформироватьттнрасходаxml_вар(const Value& writer, const Value& document);
Value егс_сформироватьттнрасходаxml_v2_вар(const Value& writer, const Value& document);
Value егс_сформироватьттнрасходаxml_v3_вар(const Value& writer, const Value& document);
Value егс_сформироватьттнрасходаxml_v4_вар(const Value& writer, const Value& document);
Value егс_записатьорганизациюxml_вар(const Value& organisation, const Value& writer);
void егс_записатьраздел1поузлуinformf1type_v2(const QString& text, const Value& writer);
void егс_записатьраздел2поузлуinformf2type_v2(const QString& text, const Value& writer);
void егс_записатьраздел2поузлуinformf2type_v3(const QString& text, const Value& writer);
// A value tree of boxes (boxnumber) with one child row per mark (Марка).
void егс_записатьмарки_v3(const Value& marks, const Value& writer);

// Write-off acts: from the shop register, and by certificate B.
Value егс_сформироватьактсписанияxml_v2_вар(const Value& writer, const Value& document);
Value егс_сформироватьактсписанияxml_v3_вар(const Value& writer, const Value& document, bool flag);

// Acts of placing on the balance and of fixing or unfixing stamps, transfers, the repeal request.
Value егс_сформироватьактпостановкинабалансxml_v2_вар(const Value& writer, const Value& document);
Value егс_сформироватьактфиксациимарок_в_егаис_вар(const Value& writer, const Value& document, bool unfix);
Value егс_сформироватьперемещение_вар(const Value& writer, const Value& document);
Value егс_сформироватьфайлзапросанаотменупроведениядокумента_вар(const Value& writer, const Value& document);

// A stamp type code in at least three digits.
QString егс_преобразоватькодтипамарки_стр(int32_t code);

// The alcohol product reference of version 2, and one of its product nodes.
Value разобратьфайлсправочникаалкогольнойпродукции_v2_вар(const QString& file_name);
Value егс_получитьструктуруинформацииономенклатурепоузлу_productinforeply_v2_вар(const Value& row);

// Replies fetched by link; the connection has хост and порт.
Value получитьструктурусправкиб_вар(const QString& link, const Value& connection);
Value получитьструктуруответаегаис_вар(const QString& link, const Value& connection);
Value получитьструктурунеизвестногоответаегаис_вар(const QString& link, const Value& connection);

// Certificates A and B of version 2: СтрСправкаА or СтрСправкаБ, or a ticket's outcome.
Value разобратьфайлсправкиа_v2_вар(const QString& file_name);
Value разобратьфайлсправкиб_v2_вар(const QString& file_name);

// EGAIS's receipt for an inventory act, and one MARKINFO node of it.
Value разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(const QString& file_name);
Value егс_получитьструктуруинформацииодиапазонахмарокпоузлу_вар(const Value& row);

// EGAIS's reply to the excise-stamp query; a TYPE that is no integer raises.
Value разобратьфайлакцизныхмарок_вар(const QString& file_name);

// Registered methods on the UTM: a product query by its EGAIS code (ИдЗапроса added to the
// sending result), and the links of one reply identifier in a link file.
Value отправитьзапросегаис_товарпокодуегаис_v2_вар(const Value& settings, const Value& code);
Value обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(const QString& file_name, const QString& reply_id);

}  // namespace tillon::cashier
