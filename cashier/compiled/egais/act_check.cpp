// EGAIS's ticket on a sent act, fetched by the act's identifier and read into its verdict.
#include "cashier/compiled/egais/frame.h"
#include "cashier/compiled/egais/ticket_verdict.h"

namespace tillon::cashier {

// Fetches the ticket for a sent act from the UTM, parses its XML into a tree and fills a result
// map with the verdict, dates and identifiers. The steps run in order, and a failed fetch, an
// unreadable file or a ticket without a result section each end the call with their own error. The
// map is created with its text fields blank, so those not reached by then stay blank.
Value егс_проверитьподтверждениеактасостороныегаис_вар(const QString& reply_id, const QString& host,
                                                       int32_t port) {
  const Value result = egais::NewResult({{u"Результат", QString()},
                                         {u"ДатаТикета", QString()},
                                         {u"ДатаТикетаВФорматеТикета", QString()},
                                         {u"ДатаРезультата", QString()},
                                         {u"ДатаРезультатаВФорматеТикета", QString()},
                                         {u"КомментарийРезультата", QString()},
                                         {u"КомментарийОшибок", QString()},
                                         {u"СсылкаНаTicket", QString()},
                                         {u"ТранспортныйИД_из_ФайловойБазы", QString()},
                                         {u"ИД_Задачи_из_ФайловойБазы", QString()}});
  const Value fetched = получитьфайлизутм_по_идентификатору_вар(
      reply_id, host, port, true, u"opt/out"_s, egais::ListOf({u"out/Ticket/"_s}), u"Ticket"_s, {});
  if (!egais::Succeeded(fetched)) {
    const int32_t code = egais::CodeOf(fetched);
    // A missing link means that the ticket is not ready yet, so the general text gives way to one
    // saying so. The code is kept as it came, which lets a caller tell waiting from a real
    // failure.
    egais::Fail(result, code,
                code == получитькодошибкипоописанию_инт(u"НаУТМ_НеНайденыСсылкиПоИдентификатору"_s)
                    ? u"Квитанция на отправленный акт в ЕГАИС еще не сформирована"_s
                    : egais::TextOf(fetched));
    return result;
  }
  // Stored before the file is parsed, so the link to the ticket is in the result even when parsing
  // or the verdict fails.
  egais::Put(result, u"СсылкаНаTicket", fetched.Get(u"СсылкаНаФайлНаУТМ"));
  const QString file = GenString(fetched.Get(u"ПолноеИмяПолученногоСУТМФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file);
  if (tree.IsEmpty()) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"ОшибкаФормированияДереваЗначенийФайлаПодписи"_s),
                u"Ошибка разбора файла \"" + file + u"\"");
    return result;
  }
  const Value top = egais::RowsOf(tree);
  // Searches the top rows of the tree by the column НаименованиеБезПеремВРег, so names are given
  // in upper case and without a namespace prefix.
  const auto find = [&](QStringView name) {
    return найтивстроках_вар(top, name.toString(), u"НаименованиеБезПеремВРег"_s);
  };
  const auto text_of = [&](QStringView name) {
    const Value row = find(name);
    // A missing node gives an empty string, so a ticket without a date or an identifier is still
    // processed.
    return row.IsEmpty() ? QString() : egais::ValueText(row);
  };
  const QString ticket_date = text_of(u"TICKETDATE");
  const QString transport_id = text_of(u"TRANSPORTID");
  const QString task_id = text_of(u"DOCID");
  // The act's ticket is searched at every depth, its result section's nodes too.
  const egais::TicketVerdict verdict = egais::ReadTicketVerdict({.ticket = find(u"TICKET"),
                                                                 .result = find(u"RESULT"),
                                                                 .result_at_any_depth = true,
                                                                 .operation_comment = u"TC:OPERATIONCOMMENT"},
                                                                file);
  // Without a result section nothing says whether the act was accepted, so this is an error of its
  // own. It goes to the log as well, with the file name in the text to help find the ticket.
  if (!verdict.found) {
    const int32_t wrong = получитькодошибкипоописанию_инт(u"ОшибочныйТикет"_s);
    const QString text = u"С ЕГАИС получена ошибочная квитанция о проведении документа в ЕГАИС (\"" + file +
                         u"\"). В квитанции отсутствует секция, в которой указываетя результат выполнения "
                         u"подтверждения акта";
    egais::Fail(result, wrong, text);
    egais::Log(wrong, text, u"НеНайденУзел"_s);
    return result;
  }
  // The names collected in missing are joined one per line into a single text. The ticket's date
  // is passed on as the string read from the file.
  egais::PutTicket(result, verdict, verdict.missing.join(GenChar(10)), ticket_date,
                   egais::DateTexts::kAsWritten, transport_id, task_id);
  return result;
}

}  // namespace tillon::cashier
