// Replies fetched from the UTM by their link: a certificate B of a waybill, a ticket, and a reply of
// a kind that is only stored.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"
#include "cashier/compiled/egais/ticket_verdict.h"

namespace tillon::cashier {
namespace {

const QString kColumn = u"НаименованиеБезПеремВРег"_s;

// Fetches the file behind the link, with the host and port taken from the connection structure.
// The callers check the outcome with Succeeded before they read ИмяПолученногоФайла.
Value Download(const QString& link, const QString& prefix, const Value& connection) {
  return получитьфайлпоссылке_с_утм_вар(link, prefix, QString(), GenString(connection.Get(u"хост")),
                                        GenToInteger(connection.Get(u"порт")));
}

// The date of a text, which is left in its shortened form; the empty date for an empty text.
DateTime DateOf(QString& text) {
  if (text.isEmpty()) return AppDispatch().Call(u"получитьпустуюдату").ToDate();
  return егс_преобразоватьстрокувдату_дат(text);
}

}  // namespace

// Downloads the file, reads it into a tree and takes the registration data from HEADER. Only
// HEADER and its direct child WBREGID are required; the fixing number and date may be absent
// without a failure.
Value получитьструктурусправкиб_вар(const QString& link, const Value& connection) {
  const Value result = egais::NewResult({{u"ИдентификаторНакладной_в_ЕГАИС", Value()},
                                         {u"НомерФиксацииТТН_в_ЕГАИС", Value()},
                                         {u"ДатаФиксацииТТН_в_ЕГАИС", Value()},
                                         {u"ТекстФайла", QString()}});
  const Value file = Download(link, u"FORMBREGINFO"_s, connection);
  if (!egais::Succeeded(file)) {
    egais::FailAs(result, file);
    // The link is not among the keys made above, so it has to be inserted. It is added only when
    // the download fails.
    egais::Insert(result, u"СсылкаНаФайлНаУТМ", link);
    return result;
  }
  const QString name = GenString(file.Get(u"ИмяПолученногоФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(name);
  // The text is kept before the nodes are checked, so a result that fails below still carries the
  // reply for the caller to examine.
  egais::Put(result, u"ТекстФайла", прочитатьxmlвстроку_стр(name));
  // Looked up once, because the absent HEADER and the absent WBREGID report the same code.
  const int32_t code = егс_получитькодошибкипоописанию_инт(u"ВФайлеСправкиБ_НеНайденУзел"_s);
  const Value header = найтивстроках_вар(egais::RowsOf(tree), u"HEADER"_s, kColumn);
  const QString about = u"Справка Б получена с ошибками: в файле квитанции \"" + link + u"\" не найден узел ";
  if (header.IsEmpty()) return egais::Fail(result, code, about + u"результата \"НЕADER\""), result;
  const Value waybill = egais::Child(header, u"WBREGID");
  if (waybill.IsEmpty()) {
    // Reported as the missing header is, and logged, so that no success is read into it.
    const QString text = about + u"WBREGID";
    egais::Fail(result, code, text);
    egais::Log(code, text, u"ВФайлеСправкиБ_НеНайденУзел"_s);
    return result;
  }
  // A named variable is needed because DateOf takes its text by reference and shortens it. An
  // absent EGAISFIXDATE gives an empty text and thus the empty date.
  QString fixed = egais::ChildText(header, u"EGAISFIXDATE");
  egais::Succeed(result);
  egais::Put(result, u"ИдентификаторНакладной_в_ЕГАИС", egais::ValueText(waybill));
  egais::Put(result, u"НомерФиксацииТТН_в_ЕГАИС", egais::ChildText(header, u"EGAISFIXNUMBER"));
  egais::Put(result, u"ДатаФиксацииТТН_в_ЕГАИС", DateOf(fixed));
  return result;
}

// Downloads a ticket and turns its verdict into the result. There are three early ends: a failed
// download, no TICKET node, and a ticket in which no verdict is found. Only the last of them is
// logged here.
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
    // This key holds the link after a failed download. Once a ticket has been read, the link is
    // under СсылкаНаTicket instead, and with no TICKET node neither key is added.
    egais::Insert(result, u"СсылкаНаФайлНаУТМ", link);
    return result;
  }
  const QString name = GenString(file.Get(u"ИмяПолученногоФайла"));
  const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(name);
  // Stored ahead of the checks, so the text of the reply is there even when the ticket proves
  // unusable.
  egais::Put(result, u"ТекстФайла", прочитатьxmlвстроку_стр(name));
  const Value ticket = найтивстроках_вар(egais::RowsOf(tree), u"TICKET"_s, kColumn);
  if (ticket.IsEmpty()) {
    egais::Fail(result, егс_получитькодошибкипоописанию_инт(u"ТикетСодержитОшибки"_s),
                u"Квитанция получена с ошибками: в файле квитанции \"" + link +
                    u"\" не найден узел результата \"TICKET\"");
    return result;
  }
  // RESULT may be Empty here, as its absence is not tested first: whether the ticket has a verdict
  // is decided by `found` alone.
  const egais::TicketVerdict verdict =
      egais::ReadTicketVerdict({.ticket = ticket, .result = egais::Child(ticket, u"RESULT")}, name);
  if (!verdict.found) {
    const int32_t wrong = егс_получитькодошибкипоописанию_инт(u"ОшибочныйТикет"_s);
    const QString text = u"Из ЕГАИС получена ошибочная квитанция о проведении документа в ЕГАИС (\"" + name +
                         u"\"). В квитанции отсутствует секция, в которой указываетя результат выполнения "
                         u"подтверждения акта";
    // The same code and text go to the result and to the log, so the two can be matched. The log
    // record has the short name НеНайденУзел, which differs from the description used to look up
    // the code.
    egais::Fail(result, wrong, text);
    egais::Insert(result, u"СсылкаНаTicket", link);
    egais::Log(wrong, text, u"НеНайденУзел"_s);
    return result;
  }
  // Of the missing nodes, the description names the last; the comment on the errors names them all.
  egais::PutTicket(result, verdict, verdict.missing.isEmpty() ? QString() : verdict.missing.last(),
                   egais::ChildText(ticket, u"TICKETDATE"), egais::DateTexts::kShortened,
                   egais::ChildText(ticket, u"TRANSPORTID"), egais::ChildText(ticket, u"DOCID"));
  egais::Put(result, u"ТипОтвета", verdict.kind);
  // An absent REGID gives an empty text and does not change the outcome.
  egais::Put(result, u"ИД_Накладной_в_ЕГАИС", egais::ChildText(ticket, u"REGID"));
  // Inserted here as on the path without a verdict, so both outcomes of a ticket that was read
  // carry its link.
  egais::Insert(result, u"СсылкаНаTicket", link);
  return result;
}

// The reply is downloaded but not parsed, so success means only that the file was fetched. The
// link is in the result from the start, and a failed download needs no separate insertion as it
// does in the two functions above.
Value получитьструктурунеизвестногоответаегаис_вар(const QString& link, const Value& connection) {
  const Value result = egais::NewResult({{u"СсылкаНаФайлНаУТМ", link}, {u"ТекстФайла", QString()}});
  const Value file = Download(link, u"UnknownAnswer"_s, connection);
  if (!egais::Succeeded(file)) return egais::FailAs(result, file), result;
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
