// EGAIS's ticket on a document read into its verdict.
#include "cashier/compiled/egais/ticket_verdict.h"

namespace tillon::cashier::egais {
namespace {

// The first row named `name` at any depth of `row`'s rows; Empty when there is none.
Value Below(const Value& row, QStringView name) {
  return найтивстроках_вар(RowsOf(row), name.toString(), u"НаименованиеБезПеремВРег"_s);
}

QString TextIn(const Value& row) { return row.IsEmpty() ? QString() : ValueText(row); }

// The date of a text, which the conversion leaves in its shortened form; the empty date for a
// blank text.
DateTime TicketDate(QString& text) {
  if (GenIsBlankString(text)) return AppDispatch().Call(u"получитьпустуюдату").ToDate();
  return егс_преобразоватьстрокувдату_дат(text);
}

}  // namespace

TicketVerdict ReadTicketVerdict(const TicketNodes& nodes, const QString& file_name) {
  TicketVerdict verdict;
  const QString absent =
      u"Квитанция получена с ошибками: в файле квитанции \"" + file_name + u"\" не найден узел ";
  const auto missing = [&](const QString& node) {
    verdict.code = егс_получитькодошибкипоописанию_инт(u"ТикетСодержитОшибки"_s);
    verdict.missing << absent + node;
  };
  const auto in_result = [&](QStringView name) {
    return nodes.result_at_any_depth ? Below(nodes.result, name) : Child(nodes.result, name);
  };
  const Value conclusion = nodes.result.IsEmpty() ? Value() : in_result(u"CONCLUSION");
  if (!conclusion.IsEmpty()) {
    verdict.found = true;
    verdict.outcome = ValueText(conclusion);
    verdict.kind = u"CONCLUSION"_s;
    const Value date = in_result(u"CONCLUSIONDATE");
    if (date.IsEmpty()) missing(u"даты результата \"TC:CONCLUSIONDATE\""_s);
    verdict.date = TextIn(date);
    const Value comments = in_result(u"COMMENTS");
    if (comments.IsEmpty()) missing(u"комментария результата \"TC:COMMENTS\""_s);
    verdict.comment = TextIn(comments);
    return verdict;
  }
  const Value operation = nodes.ticket.IsEmpty() ? Value() : Child(nodes.ticket, u"OPERATIONRESULT");
  const Value inner = operation.IsEmpty() ? Value() : Below(operation, u"OPERATIONRESULT");
  if (inner.IsEmpty()) return verdict;
  verdict.found = true;
  verdict.outcome = ValueText(inner);
  verdict.kind = u"OPERATION"_s;
  verdict.date = TextIn(Below(operation, u"OPERATIONDATE"));
  const Value comments = Below(operation, u"OPERATIONCOMMENT");
  if (comments.IsEmpty()) missing(u"комментария результата \"" + nodes.operation_comment.toString() + u"\"");
  verdict.comment = TextIn(comments);
  return verdict;
}

void PutTicket(const Value& result, const TicketVerdict& verdict, const QString& description,
               const QString& ticket_date, DateTexts texts, const QString& transport_id,
               const QString& task_id) {
  QString ticket_text = ticket_date, result_text = verdict.date;
  const DateTime ticket_moment = TicketDate(ticket_text);
  const DateTime result_moment = TicketDate(result_text);
  if (texts == DateTexts::kAsWritten) ticket_text = ticket_date, result_text = verdict.date;
  Put(result, u"Выполнено", true);
  Put(result, u"КодОшибки", verdict.code);
  Put(result, u"ОписаниеОшибки", description);
  Put(result, u"Результат", verdict.outcome);
  Put(result, u"ДатаТикета", ticket_moment);
  Put(result, u"ДатаТикетаВФорматеТикета", ticket_text);
  Put(result, u"ДатаРезультата", result_moment);
  Put(result, u"ДатаРезультатаВФорматеТикета", result_text);
  Put(result, u"КомментарийРезультата", verdict.comment);
  Put(result, u"КомментарийОшибок", verdict.missing.join(GenChar(10)));
  Put(result, u"ТранспортныйИД_из_ФайловойБазы", transport_id);
  Put(result, u"ИД_Задачи_из_ФайловойБазы", task_id);
}

}  // namespace tillon::cashier::egais
