// The exchange with the EGAIS transport module (UTM), second part of the module egaisfunctions:
// the outgoing documents and query files, the UTM's replies and tickets, the contractor and product
// readers of format version 2 and the module's document kinds. The procedures that the first part
// calls are declared with it (egais.h); the others are here. Results follow the first part's rules.
#pragma once

#include "cashier/compiled/egais_first/egais.h"

namespace tillon::cashier {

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
