// The removal of a sent act's two links: the act itself on opt/in and EGAIS's ticket on opt/out.
#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier {
namespace {

// The first link of `resource` under `filter` that answers `reply_id`; Empty with `result` failed
// otherwise. `list_failure` heads the text of a link file that does not read.
std::optional<QString> FirstLink(const Value& result, const QString& resource, const QString& filter,
                                 const QString& reply_id, const QString& host, int32_t port,
                                 const QString& list_failure) {
  // Both lookups pass this one file name. What they need leaves the function as a string, so
  // nothing after the return depends on what the file holds.
  const Value file = получитьфайлссылок_с_утм_вар(resource, u"TTN_Links.xml"_s, QString(), host, port);
  if (!egais::Succeeded(file)) {
    egais::Fail(result, egais::CodeOf(file), u"Ошибка удаления ссылок: " + egais::TextOf(file));
    return std::nullopt;
  }
  // The filter goes in as a list of one entry because the selecting function takes a list of path
  // filters.
  Value filters = NewObject(u"списокзначений");
  filters.Call(u"добавить", filter);
  const Value selected = обработатьфайлссылок_с_утм_и_получить_список_вар(
      GenString(file.Get(u"ПутьКФайлуСсылок")), filters, reply_id, false);
  if (!egais::Succeeded(selected)) {
    egais::Fail(result, egais::CodeOf(selected), list_failure + egais::TextOf(selected));
    return std::nullopt;
  }
  const Value links = selected.Get(u"СписокСсылок");
  // The caller has to tell three outcomes apart. No value means a failure already written to the
  // result; an empty string means the list was read but held no matching link, and the result is
  // still untouched; anything else is the link to delete.
  if (GenToInteger(links.Call(u"количество")) == 0) return QString();
  return GenString(links.Call(u"получить", 0).Get(u"значение"));
}

}  // namespace

// Both links are looked up before either is deleted, so an act whose ticket has not arrived yet
// keeps its own link and the call can be repeated later. The result becomes successful only after
// both deletions succeed.
Value удалитьссылкиотправкиакта_и_получениятикета_вар(const QString& reply_id, const QString& host_text,
                                                      int32_t port) {
  const Value result = egais::NewResult();
  // A blank identifier is refused before the UTM is contacted, since it could not single out the
  // links of one act.
  if (GenIsBlankString(reply_id)) {
    egais::Fail(result, получитькодошибкипоописанию_инт(u"ОшибкаУдаленияСсылкиНаУТМ_Сервере"_s),
                u"Ошибка удаления ссылок: передан пустой идентификатор ссылки"_s);
    return result;
  }
  const QString host = GenTrimAll(host_text);
  // Acts of every format version: the UTM files a version-4 act under in/WayBillAct_v4/.
  const std::optional<QString> act = FirstLink(result, u"opt/in"_s, u"in/WayBillAct"_s, reply_id, host, port,
                                               u"Ошибка удаления запроса на отправку файла акта: "_s);
  // FirstLink has already put the code and text into the result, so it goes back as it is.
  if (!act) return result;
  // The lookup worked but found nothing, which FirstLink does not treat as a failure. The code and
  // text are therefore set here, and the log line adds the identifier that the returned text
  // leaves out.
  if (act->isEmpty()) {
    const int32_t code =
        получитькодошибкипоописанию_инт(u"НеНайденыСсылкиДляУдаленияЗапросаНаОтправкуАкта"_s);
    egais::Fail(
        result, code,
        u"Ошибка удаления запроса на отправку файла акта: на УТМ не найдена ссылка на запрос отправки акта"_s);
    egais::Log(code,
               u"Ошибка удаления запроса на отправку файла акта (идентификатор ссылки: " + reply_id +
                   u"): на УТМ не найдена ссылка на запрос отправки акта",
               u"НеНайденыСсылкиДляУдаленияЗапросаНаОтправкуАкта"_s);
    return result;
  }
  // The ticket is sought by the same reply identifier, but among the outgoing links.
  const std::optional<QString> ticket =
      FirstLink(result, u"opt/out"_s, u"out/Ticket/"_s, reply_id, host, port,
                u"Ошибка получения ссылки подтверждения акта в ЕГАИС: "_s);
  if (!ticket) return result;
  if (ticket->isEmpty()) {
    const int32_t code = получитькодошибкипоописанию_инт(u"НеНайденыСсылкиНаTicket"_s);
    egais::Fail(result, code,
                u"Ошибка удаления квитанции из ЕГАИС: на УТМ не найдена ссылка на квитанцию (Ticket) на "
                u"отправленный в ЕГАИС акт"_s);
    egais::Log(code,
               u"Ошибка удаления квитанции из ЕГАИС(идентификатор ссылки: " + reply_id +
                   u"): на УТМ не найдена ссылка на квитанцию (Ticket) на отправленный в ЕГАИС акт",
               u"НеНайденыСсылкиНаTicket"_s);
    return result;
  }
  // Deletion starts only here, with both links known to be non-empty.
  const Value act_deleted = удалитьссылкунаутм_вар(*act, host, port);
  if (!egais::Succeeded(act_deleted)) {
    const QString text =
        u"Ошибка удаления запроса на отправку файла акта с УТМ: " + egais::TextOf(act_deleted);
    egais::Fail(result, egais::CodeOf(act_deleted), text);
    egais::Log(egais::CodeOf(act_deleted),
               u"Ошибка удаления запроса на отправку файла акта с УТМ (идентификатор ссылки: " + reply_id +
                   u"):" + text,
               u"ОшибкаУдаленияЗапросаНаОтправкуАкта_с_УТМ"_s);
    return result;
  }
  // The act's link is already gone by now. A failure from here on reports the ticket alone and
  // does not restore the first link.
  const Value ticket_deleted = удалитьссылкунаутм_вар(*ticket, host, port);
  if (!egais::Succeeded(ticket_deleted)) {
    const QString text = u"Ошибка удаления ссылки на квитанцию из ЕГАИС: " + egais::TextOf(ticket_deleted);
    egais::Fail(result, egais::CodeOf(ticket_deleted), text);
    egais::Log(
        egais::CodeOf(ticket_deleted),
        u"Ошибка удаления ссылки на квитанцию из ЕГАИС: (идентификатор ссылки: " + reply_id + u"):" + text,
        u"ОшибкаУдаленияСсылкиНаTicket"_s);
    return result;
  }
  egais::Succeed(result);
  return result;
}

}  // namespace tillon::cashier
