/*
 * Turns a script's GET, DELETE and upload calls into HTTP requests to the UTM. The three methods
 * differ only in what they pass to Send, which checks the arguments, records the request, sends it
 * and sorts the outcome. Arguments of a wrong type raise, while a failed exchange returns an empty
 * text and fills the caller's error variable.
 */
#include "stands/onec/egais_module.h"

#include "platform/core/text.h"
#include "platform/io/http.h"

namespace tillon::onec {
namespace {

class EgaisModule final : public Automated<EgaisModule>, public Value1C {
 public:
  static const MemberTable<EgaisModule>& Members() {
    using Row = Member<EgaisModule>;
    static const MemberTable<EgaisModule> table{
        Row::Method(1, u"Get", u"ВыполнитьЗапросGET",
                    [](EgaisModule& self, Variant& host, Variant& port, Variant& resource, Variant& error) {
                      // GET and DELETE pass an empty body and boundary, which Send uses for POST
                      // alone.
                      return self.Send("GET", host, port, resource, {}, {}, error);
                    }),
        Row::Method(2, u"Delete", u"ВыполнитьЗапросDELETE",
                    [](EgaisModule& self, Variant& host, Variant& port, Variant& resource, Variant& error) {
                      return self.Send("DELETE", host, port, resource, {}, {}, error);
                    }),
        Row::Method(3, u"Upload", u"ОтправитьФайлВУТМ",
                    [](EgaisModule& self, Variant& body, Variant& boundary, Variant& host, Variant& port,
                       Variant& resource, Variant& error) {
                      return self.Send("POST", host, port, resource, Text(body, u"текст файла"),
                                       Text(boundary, u"boundary"), error);
                    }),
    };
    return table;
  }
  explicit EgaisModule(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ОбщийМодуль"_s; }

 private:
  // Takes strings only: a number is refused and not converted. `what` names the parameter in the
  // message.
  static QString Text(const Variant& value, QStringView what) {
    if (!value.IsText()) Raise(Format(u"Неверный тип параметра: %s ожидается строкой", what));
    return value.ToText();
  }

  // The answer's text, or "" with the reason in `error`.
  QString Send(const QByteArray& method, const Variant& host_value, const Variant& port_value,
               const Variant& resource_value, const QString& body, const QString& boundary, Variant& error) {
    const QString host = Text(host_value, u"хост");
    if (!port_value.IsNumber()) Raise(u"Неверный тип параметра: порт ожидается числом");
    const int port = port_value.To<int32_t>();
    // The formats below put in the slash themselves, so "/opt/out" and "opt/out" both end as
    // host:port/opt/out.
    QString resource = Text(resource_value, u"ресурс");
    while (resource.startsWith(u'/')) resource.remove(0, 1);
    // Recorded before sending, so a request that fails is in the messages too.
    stand_->Record(Format(u"УТМ: %s %s:%d/%s", QString::fromLatin1(method), host, port, resource));
    HttpRequest request;
    request.method = method;
    request.url = Format(u"http://%s:%d/%s", host, port, resource);
    request.connect_timeout = 5s;
    request.total_timeout = 30s;
    if (method == "POST") {
      // The body comes from the script already divided into parts, so the boundary named here must
      // be the one used inside it.
      request.headers.push_back({"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()});
      request.body = body.toUtf8();
    }
    try {
      const HttpResponse response = SendHttp(request);
      if (!response.IsSuccess()) {
        // The UTM's own explanation is in the body, so it goes into the error along with the
        // status.
        error = Format(u"УТМ ответил %d %s: %s", response.status, response.reason,
                       QString::fromUtf8(response.body));
        return {};
      }
      // The UTM removes a link without a word: the status tells it.
      if (method == "DELETE" && response.body.isEmpty()) return response.status_line;
      const QString answer = QString::fromUtf8(response.body);
      // For other methods an empty body counts as a failure even with a 2xx status. The DELETE
      // case above must return first.
      if (answer.isEmpty()) error = u"УТМ вернул пустой ответ"_s;
      return answer;
    } catch (const HttpError& failure) {
      // Having no connection is an expected outcome for the script, so it becomes an error text
      // and not an exception.
      error = u"Нет связи с УТМ: " + failure.Message();
      return {};
    }
  }

  StandLink stand_;
};

}  // namespace

Variant NewEgaisModule(const std::shared_ptr<Stand>& stand) { return std::make_shared<EgaisModule>(stand); }

}  // namespace tillon::onec
