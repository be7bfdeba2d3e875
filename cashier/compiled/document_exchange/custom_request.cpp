// A POST to the marking system through the Windows HTTP request object.

#include "cashier/compiled/document_exchange/marking_system.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

const QString kLogPrefix = u"ЗК.ГИСМТ.локHTTP_ОтправитьПроизвольныйЗапрос"_s;

void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }

// The header's value cut to four characters, for the log.
QString Cut(const Value& value) { return GenLeft(GenString(value), 4) + u"*"_s; }

}  // namespace

Value локhttp_отправитьпроизвольныйзапрос(const Value& address, const Value& body, const Value& parameters) {
  const Value log =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.КонтрольМарок"_s);
  const Value headers = parameters.IsEmpty() ? Value() : GenGetItem(parameters, u"headers"_s);
  if (!log.IsEmpty()) {
    QString note;
    if (!headers.IsEmpty()) {
      const Value registration = GenGetItem(headers, u"X-RegistrationKey"_s);
      const Value api_key = GenGetItem(headers, u"X-API-KEY"_s);
      if (!registration.IsEmpty()) {
        note = u"X-RegistrationKey: "_s + Cut(registration);
      } else if (!api_key.IsEmpty()) {
        note = u"X-API-KEY: "_s + Cut(api_key);
      }
    }
    log.Call(u"логфайл", kLogPrefix + u"(Адрес = "_s + GenString(address) + u", headers = "_s + note +
                             u", ТекстЗапроса = "_s + GenString(body));
  }
  const Value result = NewObject(u"соответствие");
  Put(result, u"КодОтвета"_s, 0);
  Put(result, u"ТекстОтвета"_s, QString());
  Put(result, u"ТекстОшибки"_s, QString());
  Put(result, u"СоответствиеОтвета"_s, Value());
  const Value request = AppDispatch().Call(u"глcomобъект", u"WinHttp.WinHttpRequest.5.1"_s);
  if (request.IsEmpty()) {
    Put(result, u"ТекстОшибки"_s, u"Объект для работы с HTTP запросами не инициализирован"_s);
    return result;
  }
  const QString url = GenTrimAll(GenString(address));
  if (url.isEmpty()) {
    Put(result, u"ТекстОшибки"_s, u"Адрес для запроса пуст"_s);
    return result;
  }
  try {
    request.Call(u"Open", u"POST"_s, url, false);
    if (!headers.IsEmpty())
      for (const Value item : headers)
        request.Call(u"SetRequestHeader", item.Get(u"ключ"), item.Get(u"значение"));
    Value timeouts[] = {0, 10000, 10000, 10000};
    if (!parameters.IsEmpty()) {
      const QStringView keys[] = {u"resolveTO", u"connectTO", u"sendTO", u"receiveTO"};
      for (int i = 0; i < 4; ++i) {
        const Value given = GenGetItem(parameters, keys[i].toString());
        if (!given.IsEmpty()) timeouts[i] = given;
      }
    }
    request.Call(u"SetTimeouts", timeouts[0], timeouts[1], timeouts[2], timeouts[3]);
    if (body.IsEmpty()) {
      request.Call(u"Send");
    } else {
      request.Call(u"Send", body);
    }
    Put(result, u"КодОтвета"_s, request.Get(u"Status"));
    QString text = GenString(request.Get(u"ResponseText"));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    Put(result, u"ТекстОтвета"_s, text);
    if (!log.IsEmpty()) log.Call(u"логфайл", kLogPrefix + u" (Ответ из сервиса): "_s + text);
    Put(result, u"СоответствиеОтвета"_s,
        AppDispatch().Get(u"json").Call(u"прочитатьтекствформатеjson", text));
  } catch (const Error& error) {
    Put(result, u"ТекстОшибки"_s, error.Message());
    if (!log.IsEmpty())
      log.Call(u"логфайл", kLogPrefix + u" (Ошибка при обработке ответа): "_s + error.Message());
  }
  return result;
}

}  // namespace tillon::cashier
