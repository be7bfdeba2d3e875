// What the UTM answers: its signature of a posted document, and EGAIS's ticket on it.
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"
#include "cashier/compiled/egais/ticket_verdict.h"

namespace tillon::cashier {
namespace {

// Turns two UTM answers, already saved as XML, into result structures: the signature of a posted
// document and the ticket with EGAIS's verdict. Nodes are found through this column, which holds
// names without prefix and in upper case, so the names searched for are written in capitals. The
// signature reader loads its file itself, while the ticket reader takes a tree that the caller has
// loaded, usually after asking whether it holds a ticket at all. Both fill a result made up front
// and leave at the first missing part with a code from the shared error table.
constexpr QStringView kColumn = u"НаименованиеБезПеремВРег";

// The first row named `name` at any depth of `rows`; Empty when there is none.
Value Below(const Value& rows, QStringView name) {
  return найтивстроках_вар(rows, name.toString(), kColumn.toString());
}

}  // namespace

// The checks run from the outside in: the file, node A, URL and its text, SIGN and its text. Until
// the last one passes, the result keeps its initial failed state or the failure that stopped the
// reading.
Value егс_разобратьфайлподписи_вар(const QString& file_name) {
  const Value result = egais::NewStructure({{u"Выполнено", false},
                                            {u"URL", QString()},
                                            {u"SIGN", QString()},
                                            {u"КодОшибки", -1},
                                            {u"ОписаниеОшибки", u"Неизвестная ошибка"_s}});
  const QString quoted = u"\"" + file_name + u"\"";
  // The error name does double duty, as the key of the code and as the short name in the log. The
  // result is captured by reference, so fields put before the failure remain in what is returned.
  const auto fail = [&](QStringView name, const QString& text, const QString& logged) {
    const int32_t code = егс_получитькодошибкипоописанию_инт(name.toString());
    egais::Fail(result, code, text);
    egais::Log(code, logged, name.toString());
    return result;
  };
  // A tree that can't be built ends as code 24 in the result, so a caller doesn't see the reader's
  // Error.
  Value tree;
  try {
    tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file_name);
  } catch (const Error&) {
    const QString text = u"Ошибка разбора файла подписи акта " + quoted;
    return fail(u"ОшибкаФормированияДереваЗначенийФайлаПодписи", text,
                text + u": ошибка формирования дерева значений файла");
  }
  // The last argument keeps the search to the top rows, so an A nested deeper isn't accepted.
  const Value answer = egais::RowsOf(tree).Call(u"найти", u"A"_s, kColumn.toString(), false);
  if (answer.IsEmpty()) {
    const QString text = u"Ошибочный формат файла подписи акта " + quoted + u". Не найден узел А";
    return fail(u"ВФайлеПодписи_НеНайденУзел", text, text);
  }
  const Value url = egais::Child(answer, u"URL");
  // A missing node and an empty one are told apart: without the URL node the code is 25, with a
  // blank one 26.
  if (url.IsEmpty()) {
    const QString text = u"Ошибка разбора файла подписи акта " + quoted + u". Не найден узел URL";
    return fail(u"ВФайлеПодписи_НеНайденУзел", text, text);
  }
  const QString url_text = egais::ValueText(url);
  if (url_text.isEmpty()) {
    const QString text = u"Ошибка в файле подписи акта " + quoted + u". Поле \"URL\" пустое";
    return fail(u"ВФайлеПодписиПолеURL_Пустое", text, text);
  }
  const Value sign = egais::Child(answer, u"SIGN");
  if (sign.IsEmpty()) {
    const QString text = u"Ошибка разбора файла подписи акта " + quoted + u". Не найден узел SIGN";
    return fail(u"ВФайлеПодписи_НеНайденУзел", text, text);
  }
  const QString sign_text = egais::ValueText(sign);
  if (sign_text.isEmpty()) {
    // The address was already read, so this failure, unlike the earlier ones, hands it back with
    // the error.
    egais::Put(result, u"URL", url_text);
    const QString text = u"Ошибка в файле подписи акта " + quoted + u". Поле \"Sign\" пустое";
    return fail(u"ВФайлеПодписиПолеSIGN_Пустое", text, text);
  }
  egais::Succeed(result);
  egais::Put(result, u"URL", url_text);
  egais::Put(result, u"SIGN", sign_text);
  return result;
}

bool этотикет_бул(const Value& tree) { return !Below(egais::RowsOf(tree), u"TICKET").IsEmpty(); }

// A missing TICKET node gives code 47 and a missing verdict 46; only the second is also written to
// the log here.
Value разобратьфайлтикет_вар(const Value& tree, const QString& file_name) {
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
                                         {u"ИД_Накладной_в_ЕГАИС", QString()}});
  const Value ticket = Below(egais::RowsOf(tree), u"TICKET");
  if (ticket.IsEmpty()) {
    egais::Put(result, u"КодОшибки", егс_получитькодошибкипоописанию_инт(u"ТикетСодержитОшибки"_s));
    egais::Put(result, u"ОписаниеОшибки",
               u"Квитанция получена с ошибками: в файле квитанции \"" + file_name +
                   u"\" не найден узел \"NS:TICKET\"");
    return result;
  }
  const QString ticket_date = egais::ChildText(ticket, u"TICKETDATE");
  // The whole ticket goes in beside its RESULT child, because the verdict may stand elsewhere in
  // the ticket and that child is then Empty.
  const egais::TicketVerdict verdict =
      egais::ReadTicketVerdict({.ticket = ticket, .result = egais::Child(ticket, u"RESULT")}, file_name);
  if (!verdict.found) {
    const int32_t wrong = егс_получитькодошибкипоописанию_инт(u"ОшибочныйТикет"_s);
    const QString text = u"Из ЕГАИС получена ошибочная квитанция (\"" + file_name +
                         u"\"). В квитанции отсутствует секция, в которой указываетя результат выполнения "
                         u"операции";
    egais::Fail(result, wrong, text);
    // The log entry runs under a different name from the one that gave the code: code 46 is logged
    // as НеНайденУзел.
    egais::Log(wrong, text, u"НеНайденУзел"_s);
    return result;
  }
  // The names of absent parts are joined with line feeds into one text, which is empty when
  // nothing is missing.
  egais::PutTicket(result, verdict, verdict.missing.join(GenChar(10)), ticket_date,
                   egais::DateTexts::kAsWritten, egais::ChildText(ticket, u"TRANSPORTID"),
                   egais::ChildText(ticket, u"DOCID"));
  // These two are set only after a verdict was found, so a refused ticket returns them empty.
  egais::Put(result, u"ТипОтвета", verdict.kind);
  egais::Put(result, u"ИД_Накладной_в_ЕГАИС", egais::ChildText(ticket, u"REGID"));
  return result;
}

}  // namespace tillon::cashier
