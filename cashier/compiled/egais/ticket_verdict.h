// EGAIS's ticket on a document: its verdict, from the result section's conclusion or else from the
// operation's result, and the keys that every reader of a ticket fills from it.
#pragma once

#include <QStringList>

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier::egais {

// Where a ticket's verdict is looked for.
struct TicketNodes {
  Value ticket;  // the TICKET row, whose own OPERATIONRESULT holds the second form; Empty when none
  Value result;  // the RESULT row of the first form; Empty when there is none
  // CONCLUSION, CONCLUSIONDATE and COMMENTS below `result` at any depth, else among its own rows.
  bool result_at_any_depth = false;
  // The node that the text of a missing operation comment names.
  QStringView operation_comment = u"OPERATIONCOMMENT";
};

struct TicketVerdict {
  bool found = false;  // false when the ticket holds neither form
  QString outcome;
  QString kind;  // "CONCLUSION" or "OPERATION"
  QString date;  // as the ticket writes it
  QString comment;
  int32_t code = 0;  // 0, or the code of "ТикетСодержитОшибки" when a node of the verdict is missing
  QStringList missing;  // the texts of the missing nodes, in the order they were looked for
};

// The verdict of a ticket read from the file `file_name`, which the texts of missing nodes name.
TicketVerdict ReadTicketVerdict(const TicketNodes& nodes, const QString& file_name);

// How a ticket's dates are written beside their converted values: as the ticket writes them, or in
// the shortened form that the conversion leaves.
enum class DateTexts { kAsWritten, kShortened };

// The ticket's verdict put into `result`: Выполнено true, КодОшибки, ОписаниеОшибки `description`,
// Результат, both dates as dates (the empty date for a blank text) and as texts, the comment,
// КомментарийОшибок (every missing node, one a line), and the transport and task identifiers.
void PutTicket(const Value& result, const TicketVerdict& verdict, const QString& description,
               const QString& ticket_date, DateTexts texts, const QString& transport_id,
               const QString& task_id);

}  // namespace tillon::cashier::egais
