// Replies fetched from the UTM by their link: a certificate B of a waybill, a ticket, and a reply of
// a kind that is only stored.
#include "cashier/compiled/egais_first/frame.h"
#include "cashier/compiled/egais_second/egais_second.h"

namespace tillon::cashier {
namespace {

// The tree column in which node names are sought; the names looked for are in capitals and carry
// no namespace prefix.
const QString kColumn = u"НаименованиеБезПеремВРег"_s;

// Shared first step of the three readers below, which differ in the prefix they pass. The answer
// must pass egais::Succeeded before ИмяПолученногоФайла is read from it.
Value Download(const QString& link, const QString& prefix, const Value& connection) {
  return получитьфайлпоссылке_с_утм_вар(link, prefix, QString(), GenString(connection.Get(u"хост")),
                                        GenToInteger(connection.Get(u"порт")));
}

// The date of a text, which is left in its shortened form; the empty date for an empty text.
DateTime DateOf(QString& text) {
  if (text.isEmpty()) return AppDispatch().Call(u"получитьпустуюдату").ToDate();
  return егс_преобразоватьстрокувдату_дат(text);
}

// Lets the outcome of a search be used untested: a node that was not found gives an empty text.
QString TextOf(const Value& row) { return row.IsEmpty() ? QString() : egais::ValueText(row); }

}  // namespace

// Downloads the file, reads it both as a tree and as plain text, then requires HEADER and, inside
// it, WBREGID. The fields are created empty at the start, so each exit returns them; only a failed
// download adds СсылкаНаФайлНаУТМ.
Value получитьструктурусправкиб_вар(const QString& link, const Value& connection) {
  const Value result = egais::NewResult({{u"ИдентификаторНакладной_в_ЕГАИС", Value()},
                                         {u"НомерФиксацииТТН_в_ЕГАИС", Value()},
                                         {u"ДатаФиксацииТТН_в_ЕГАИС", Value()},
                                         {u"ТекстФайла", QString()}});
  const Value file = Download(link, u"FORMBREGINFO"_s, connection);
  if (!egais::Succeeded(file)) {
    egais::FailAs(result, file);
    egais::Insert(result, u"СсылкаНаФайлНаУТМ", link);
    return result;
  }
  const QString name = GenString(file.Get(u"ИмяПолученногоФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(name);
  // Stored before any node is sought, so the error returns below still carry the file's text.
  egais::Put(result, u"ТекстФайла", прочитатьxmlвстроку_стр(name));
  const int32_t code = егс_получитькодошибкипоописанию_инт(u"ВФайлеСправкиБ_НеНайденУзел"_s);
  const Value header = найтивстроках_вар(egais::RowsOf(tree), u"HEADER"_s, kColumn);
  const QString about = u"Справка Б получена с ошибками: в файле квитанции \"" + link + u"\" не найден узел ";
  // The comma operator fills in the failure first and then yields result as the returned value.
  if (header.IsEmpty()) return egais::Fail(result, code, about + u"результата \"НЕADER\""), result;
  const Value waybill = egais::Child(header, u"WBREGID");
  if (waybill.IsEmpty()) {
    // Reported as the missing header is, and logged, so that no success is read into it.
    const QString text = about + u"WBREGID";
    egais::Fail(result, code, text);
    egais::Log(code, text, u"ВФайлеСправкиБ_НеНайденУзел"_s);
    return result;
  }
  // Not const, because DateOf shortens the text in place; here only the date made from it is kept.
  QString fixed = egais::ChildText(header, u"EGAISFIXDATE");
  egais::Succeed(result);
  egais::Put(result, u"ИдентификаторНакладной_в_ЕГАИС", egais::ValueText(waybill));
  egais::Put(result, u"НомерФиксацииТТН_в_ЕГАИС", egais::ChildText(header, u"EGAISFIXNUMBER"));
  egais::Put(result, u"ДатаФиксацииТТН_в_ЕГАИС", DateOf(fixed));
  return result;
}

// Takes the outcome from RESULT/CONCLUSION if present, otherwise from the nested OPERATIONRESULT.
// Without a ticket node or either outcome it fails; a lesser node that is absent is only noted,
// and the result still counts as done.
Value получитьструктуруответаегаис_вар(const QString& link, const Value& connection) {
  const Value result = egais::NewResult({{u"Результат", QString()},
                                         {u"ТипОтвета", QString()},
                                         {u"ДатаТикета", QString()},
                                         {u"ДатаТикетаВФорматеТикета", QString()},
                                         {u"ДатаРезультата", QString()},
                                         {u"ДатаРезультатаВФорматеТикета", QString()},
                                         {u"КомментарийРезультата", QString()},
                                         {u"КомментарийОшибок", QString()},
                                         {u"ТранспортныйИД_из_ФайловойБазы", QString()},
                                         {u"ИД_Задачи_из_ФайловойБазы", QString()},
                                         {u"ИД_Накладной_в_ЕГАИС", QString()},
                                         {u"ТекстФайла", QString()}});
  const Value file = Download(link, u"Ticket"_s, connection);
  if (!egais::Succeeded(file)) {
    egais::FailAs(result, file);
    egais::Insert(result, u"СсылкаНаФайлНаУТМ", link);
    return result;
  }
  const QString name = GenString(file.Get(u"ИмяПолученногоФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(name);
  egais::Put(result, u"ТекстФайла", прочитатьxmlвстроку_стр(name));
  const int32_t faulty = егс_получитькодошибкипоописанию_инт(u"ТикетСодержитОшибки"_s);
  const Value ticket = найтивстроках_вар(egais::RowsOf(tree), u"TICKET"_s, kColumn);
  if (ticket.IsEmpty()) {
    egais::Fail(result, faulty,
                u"Квитанция получена с ошибками: в файле квитанции \"" + link +
                    u"\" не найден узел результата \"TICKET\"");
    return result;
  }
  const QString in_file = u"Квитанция получена с ошибками: в файле квитанции \"" + name + u"\" ";
  int32_t code = 0;
  QString last;
  QStringList messages;
  // Notes an absent node without stopping. The last message becomes ОписаниеОшибки and all of them
  // go to КомментарийОшибок: if both CONCLUSIONDATE and COMMENTS are absent, the description names
  // COMMENTS and the comment holds two lines.
  const auto missing = [&](const QString& message) {
    code = faulty;
    last = in_file + message;
    messages << last;
  };
  QString outcome, kind, result_date, comment;
  const Value section = egais::Child(ticket, u"RESULT");
  // Child is asked only of a section that was found, hence the test before the second step.
  const Value conclusion = section.IsEmpty() ? Value() : egais::Child(section, u"CONCLUSION");
  const Value operation = egais::Child(ticket, u"OPERATIONRESULT");
  // Section and outcome share one name: the outer OPERATIONRESULT is the section, and the row of
  // that name inside it holds the outcome.
  const Value inner = operation.IsEmpty()
                          ? Value()
                          : найтивстроках_вар(egais::RowsOf(operation), u"OPERATIONRESULT"_s, kColumn);
  // CONCLUSION takes precedence: when a ticket has both sections, OPERATIONRESULT is not read.
  if (!conclusion.IsEmpty()) {
    outcome = egais::ValueText(conclusion);
    kind = u"CONCLUSION"_s;
    const Value date = egais::Child(section, u"CONCLUSIONDATE");
    if (date.IsEmpty()) missing(u"не найден узел даты результата \"TC:CONCLUSIONDATE\""_s);
    result_date = TextOf(date);
    const Value comments = egais::Child(section, u"COMMENTS");
    if (comments.IsEmpty()) missing(u"не найден узел комментария результата \"TC:COMMENTS\""_s);
    comment = TextOf(comments);
  } else if (!inner.IsEmpty()) {
    outcome = egais::ValueText(inner);
    kind = u"OPERATION"_s;
    // An absent date is not reported in this branch; it becomes an empty text here and the
    // platform's empty date in DateOf.
    result_date = TextOf(найтивстроках_вар(egais::RowsOf(operation), u"OPERATIONDATE"_s, kColumn));
    const Value comments = найтивстроках_вар(egais::RowsOf(operation), u"OPERATIONCOMMENT"_s, kColumn);
    if (comments.IsEmpty()) missing(u"не найден узел комментария результата \"OPERATIONCOMMENT\""_s);
    comment = TextOf(comments);
  } else {
    // A ticket without an outcome gets an error code of its own, distinct from faulty, and is the
    // one failure here that is also logged.
    const int32_t wrong = егс_получитькодошибкипоописанию_инт(u"ОшибочныйТикет"_s);
    const QString text = u"Из ЕГАИС получена ошибочная квитанция о проведении документа в ЕГАИС (\"" + name +
                         u"\"). В квитанции отсутствует секция, в которой указываетя результат выполнения "
                         u"подтверждения акта";
    egais::Fail(result, wrong, text);
    egais::Insert(result, u"СсылкаНаTicket", link);
    egais::Log(wrong, text, u"НеНайденУзел"_s);
    return result;
  }
  QString ticket_date = egais::ChildText(ticket, u"TICKETDATE");
  // Both DateOf calls must precede the Put calls below: they shorten ticket_date and result_date
  // in place, and the ...ВФорматеТикета fields are to hold the shortened texts.
  const DateTime ticket_moment = DateOf(ticket_date);
  const DateTime result_moment = DateOf(result_date);
  // Done means that an outcome was read, not that the ticket was complete. After missing() the
  // code is that of faulty, so a caller has to look at КодОшибки too; with nothing absent it is 0
  // and the description is empty.
  egais::Put(result, u"Выполнено", true);
  egais::Put(result, u"КодОшибки", code);
  egais::Put(result, u"ОписаниеОшибки", last);
  egais::Put(result, u"Результат", outcome);
  egais::Put(result, u"ТипОтвета", kind);
  egais::Put(result, u"ДатаТикета", ticket_moment);
  egais::Put(result, u"ДатаТикетаВФорматеТикета", ticket_date);
  egais::Put(result, u"ДатаРезультата", result_moment);
  egais::Put(result, u"ДатаРезультатаВФорматеТикета", result_date);
  egais::Put(result, u"КомментарийРезультата", comment);
  egais::Put(result, u"КомментарийОшибок", messages.join(GenChar(10)));
  egais::Put(result, u"ТранспортныйИД_из_ФайловойБазы", egais::ChildText(ticket, u"TRANSPORTID"));
  egais::Put(result, u"ИД_Задачи_из_ФайловойБазы", egais::ChildText(ticket, u"DOCID"));
  egais::Put(result, u"ИД_Накладной_в_ЕГАИС", egais::ChildText(ticket, u"REGID"));
  egais::Insert(result, u"СсылкаНаTicket", link);
  return result;
}

// The link is in the result from the start, so success and failure both carry it. The reply is
// downloaded but not parsed.
Value получитьструктурунеизвестногоответаегаис_вар(const QString& link, const Value& connection) {
  const Value result = egais::NewResult({{u"СсылкаНаФайлНаУТМ", link}, {u"ТекстФайла", QString()}});
  const Value file = Download(link, u"UnknownAnswer"_s, connection);
  if (!egais::Succeeded(file)) return egais::FailAs(result, file), result;
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
