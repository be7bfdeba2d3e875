// EGAIS's ticket on a sent act, fetched by the act's identifier and read into its verdict.
#include "cashier/compiled/egais_first/frame.h"

namespace tillon::cashier {

// Asks the UTM for the ticket that answers a sent act, parses the file into a tree and copies the
// verdict, its date and its comment into the result. Two ticket layouts are understood, and the
// first that yields a verdict node is used. Failures to fetch, to parse or to find a verdict
// return early, whereas a missing detail is collected as an error beside a verdict that is still
// delivered.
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
    // The code from the fetch is passed on unchanged and only the text differs. When no link
    // exists for the identifier, the user reads that the ticket is not formed yet, and the caller
    // can recognise that case by the code.
    egais::Fail(result, code,
                code == получитькодошибкипоописанию_инт(u"НаУТМ_НеНайденыСсылкиПоИдентификатору"_s)
                    ? u"Квитанция на отправленный акт в ЕГАИС еще не сформирована"_s
                    : egais::TextOf(fetched));
    return result;
  }
  // Stored before parsing, so the link is still in the result if the file turns out unreadable.
  egais::Put(result, u"СсылкаНаTicket", fetched.Get(u"СсылкаНаФайлНаУТМ"));
  const QString file = GenString(fetched.Get(u"ПолноеИмяПолученногоСУТМФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file);
  if (tree.IsEmpty()) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"ОшибкаФормированияДереваЗначенийФайлаПодписи"_s),
                u"Ошибка разбора файла \"" + file + u"\"");
    return result;
  }
  const QString column = u"НаименованиеБезПеремВРег"_s;
  const Value top = egais::RowsOf(tree);
  const auto find = [&](const Value& rows, QStringView name) {
    return найтивстроках_вар(rows, name.toString(), column);
  };
  // An absent node reads as an empty string, so the lookups below need no checks of their own.
  const auto text_of = [&](const Value& row) { return row.IsEmpty() ? QString() : egais::ValueText(row); };
  const QString ticket_date = text_of(find(top, u"TICKETDATE"));
  const QString transport_id = text_of(find(top, u"TRANSPORTID"));
  const QString task_id = text_of(find(top, u"DOCID"));

  int32_t code = 0;
  QString errors;
  // Errors add up instead of stopping the reading: a RESULT section lacking both date and comment
  // gives two messages separated by a line feed, under one code.
  const auto error = [&](const QString& text) {
    code = получитькодошибкипоописанию_инт(u"ТикетСодержитОшибки"_s);
    errors = errors.isEmpty() ? text : errors + GenChar(10) + text;
  };
  const QString in_file =
      u"Квитанция получена с ошибками: в файле квитанции \"" + file + u"\" не найден узел ";
  // Kept apart from the verdict text, so a verdict node with empty text still counts as found.
  bool found = false;
  QString verdict, verdict_date, comment;
  const Value outcome = find(top, u"RESULT");
  // A RESULT section without CONCLUSION leaves this empty, and the TICKET layout is tried next.
  const Value conclusion = outcome.IsEmpty() ? Value() : find(egais::RowsOf(outcome), u"CONCLUSION");
  if (!conclusion.IsEmpty()) {
    found = true;
    verdict = egais::ValueText(conclusion);
    const Value date = find(egais::RowsOf(outcome), u"CONCLUSIONDATE");
    if (date.IsEmpty()) error(in_file + u"даты результата \"TC:CONCLUSIONDATE\"");
    verdict_date = text_of(date);
    const Value comments = find(egais::RowsOf(outcome), u"COMMENTS");
    if (comments.IsEmpty()) error(in_file + u"комментария результата \"TC:COMMENTS\"");
    comment = text_of(comments);
  } else if (const Value ticket = find(top, u"TICKET"); !ticket.IsEmpty()) {
    const Value operation = egais::Child(ticket, u"OPERATIONRESULT");
    // The same name occurs at two levels: the outer OPERATIONRESULT is the section, and the one
    // among its rows holds the verdict.
    const Value inner = operation.IsEmpty() ? Value() : find(egais::RowsOf(operation), u"OPERATIONRESULT");
    if (!inner.IsEmpty()) {
      found = true;
      verdict = egais::ValueText(inner);
      // A missing operation date is not reported as an error here; it leaves the date text empty.
      verdict_date = text_of(find(egais::RowsOf(operation), u"OPERATIONDATE"));
      const Value comments = find(egais::RowsOf(operation), u"OPERATIONCOMMENT");
      if (comments.IsEmpty()) error(in_file + u"комментария результата \"TC:OPERATIONCOMMENT\"");
      comment = text_of(comments);
    }
  }
  if (!found) {
    const int32_t wrong = получитькодошибкипоописанию_инт(u"ОшибочныйТикет"_s);
    const QString text = u"С ЕГАИС получена ошибочная квитанция о проведении документа в ЕГАИС (\"" + file +
                         u"\"). В квитанции отсутствует секция, в которой указываетя результат выполнения "
                         u"подтверждения акта";
    egais::Fail(result, wrong, text);
    egais::Log(wrong, text, u"НеНайденУзел"_s);
    return result;
  }
  // Takes the text by value on purpose of the call below, which strips separators from its
  // argument. The copy absorbs that, so the fields in the ticket's format keep the text as
  // received. Blank text gives the empty date without a conversion.
  const auto date_of = [](QString text) {
    if (GenIsBlankString(text)) return AppDispatch().Call(u"получитьпустуюдату").ToDate();
    return егс_преобразоватьстрокувдату_дат(text);
  };
  // True means that a verdict was read, not that the act was accepted: the verdict text is handed
  // over unjudged. The code beside it can be nonzero when a date or comment node was missing.
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", code);
  egais::Put(result, u"ОписаниеОшибки", errors);
  egais::Put(result, u"Результат", verdict);
  egais::Put(result, u"ДатаТикета", date_of(ticket_date));
  egais::Put(result, u"ДатаТикетаВФорматеТикета", ticket_date);
  egais::Put(result, u"ДатаРезультата", date_of(verdict_date));
  egais::Put(result, u"ДатаРезультатаВФорматеТикета", verdict_date);
  egais::Put(result, u"КомментарийРезультата", comment);
  egais::Put(result, u"КомментарийОшибок", errors);
  egais::Put(result, u"ТранспортныйИД_из_ФайловойБазы", transport_id);
  egais::Put(result, u"ИД_Задачи_из_ФайловойБазы", task_id);
  return result;
}

}  // namespace tillon::cashier
