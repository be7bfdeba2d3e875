// The statuses of marking codes and of activity places in the marking system.

#include "cashier/compiled/document_exchange/marking_system.h"

#include "cashier/compiled/document_exchange/exchange.h"
#include "platform/storage/registry.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

const QString kLf = u"\n"_s;
const QString kUnreadable = u"Не удалось разобрать текст ответа сервера: "_s;
const QString kBadStructure = u"Не удалось разобрать струкутуру ответа по причине:"_s;

void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
bool DebugMode() { return AppDispatch().Get(u"параметрысеанса").Get(u"режимотладки") == Value(true); }
Value MarkingLog() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.КонтрольМарок"_s);
}
QString Number(const Value& value) { return GenString(AppDispatch().Call(u"глформат", value, u"ЧГ=;ЧН="_s)); }

// The answer of a request that was not sent.
Value Unsent(int32_t code, const QString& error) {
  const Value answer = NewObject(u"соответствие");
  Put(answer, u"КодОтвета"_s, code);
  Put(answer, u"ТекстОтвета"_s, QString());
  Put(answer, u"ТекстОшибки"_s, error);
  Put(answer, u"СоответствиеОтвета"_s, Value());
  return answer;
}

// The record of one code in the debug mode.
Value SimulatedRecord(const Value& code, bool realizable) {
  const Value record = NewObject(u"структура");
  record.Call(u"вставить", u"cis"_s, code);
  record.Call(u"вставить", u"valid"_s, true);
  record.Call(u"вставить", u"verified"_s, true);
  record.Call(u"вставить", u"utilised"_s, true);
  record.Call(u"вставить", u"realizable"_s, realizable);
  record.Call(u"вставить", u"productWeight"_s, 1000);
  record.Call(u"вставить", u"productionDate"_s, DateTime::Make(1990, 1, 1));
  record.Call(u"вставить", u"expireDate"_s, DateTime::Make(2030, 1, 1));
  record.Call(u"вставить", u"prVetDocument"_s, Value());
  record.Call(u"вставить", u"message"_s, Value());
  return record;
}

}  // namespace

MarkingSystemSettings MarkingSystemSettings::Load() {
  MarkingSystemSettings settings{.registration_key = u"5f0b2e61-a93c-4e7d-b15a-6c80f2d4e93b"_s,
                                 .sandbox_registration_key = u"9a7e13c2-58bd-4f06-a2c9-0e4b7d61f5a3"_s};
  const std::optional<RegistryKey> key =
      ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\tillon5\\Gismt"_s);
  if (!key) return settings;
  const auto read = [&](QStringView name, QString& value) {
    if (const std::optional<QString> text = key->Text(name); text && !text->trimmed().isEmpty())
      value = text->trimmed();
  };
  read(u"Address", settings.address);
  read(u"SandboxAddress", settings.sandbox_address);
  read(u"RegistrationKey", settings.registration_key);
  read(u"SandboxRegistrationKey", settings.sandbox_registration_key);
  return settings;
}

Value получитьстатусыкодовмаркировки(const Value& connection, const Value& token_key, const QString& server,
                                     const QString& request, const Value& timeout) {
  const Value debug =
      NewObject(u"структура", u"КодОтвета, ТекстОтвета, ТекстОшибки"_s, -1, QString(), QString());
  const Value global = AppDispatch();
  if (DebugMode()) {
    const Value codes =
        GenGetItem(global.Get(u"json").Call(u"прочитатьтекствформатеjson", request), u"codes"_s);
    const Value form = global.Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.Форма"_s);
    const Value record = SimulatedRecord(GenGetItem(codes, 0), GenToBoolean(form.Get(u"типчека_продажа")));
    const Value answer = NewObject(u"структура");
    answer.Call(u"вставить", u"code"_s, 0);
    answer.Call(u"вставить", u"description"_s, QString());
    const Value records = NewObject(u"массив");
    records.Call(u"добавить", record);
    answer.Call(u"вставить", u"codes"_s, records);
    answer.Call(u"вставить", u"reqId"_s, u"3f2a9c10-5b7e-4d21-9e8a-1c6b0d4f7a92"_s);
    answer.Call(u"вставить", u"reqTimestamp"_s, int64_t{1700000000000});
    debug.Set(u"ТекстОтвета",
              global.Get(u"json").Call(u"записатьтекствформатеjson", answer, kOmitted, kOmitted, false));
    Value code = 200;
    if (GenToBoolean(global.Call(u"ввестичисло", ByRef(code), u"код ответа ГИСМТ"_s))) {
      debug.Set(u"КодОтвета", code);
    } else {
      debug.Set(u"КодОтвета", -1);
      debug.Set(u"ТекстОшибки", u"нет связи...."_s);
    }
    return debug;
  }
  Value key = token_key;
  const QString token = GenString(global.Get(u"тиллон5_dataaccess").Call(u"получитьтокенгисмт", ByRef(key)));
  QString base = server;
  if (GenRight(base, 1) == u"/") base = GenLeft(base, GenStrLen(base) - 1);
  return выполнитьзапросгисмт(connection, base + u"/api/v4/true-api/codes/check"_s, token, request, timeout);
}

Value выполнитьзапросгисмт(const Value& connection, const QString& address, const QString& token,
                           const QString& request, const Value& timeout) {
  const Value parameters = NewObject(u"соответствие");
  if (ЭтоТипа(connection, u"HTTPСоединение")) {
    Put(parameters, u"receiveTO"_s, timeout);
  } else {
    const int32_t quarter = GenToInteger(timeout) / 4;
    for (const QStringView key : {u"resolveTO", u"connectTO", u"sendTO", u"receiveTO"})
      Put(parameters, key.toString(), quarter);
  }
  const Value headers = NewObject(u"соответствие");
  Put(headers, u"Content-Type"_s, u"application/json"_s);
  if (!token.isEmpty()) {
    Put(headers, u"X-API-KEY"_s, token);
  } else {
    const MarkingSystemSettings settings = MarkingSystemSettings::Load();
    Put(headers, u"X-RegistrationKey"_s,
        GenStrFind(address, u"sandbox"_s) > 0 ? settings.sandbox_registration_key
                                              : settings.registration_key);
  }
  Put(parameters, u"headers"_s, headers);
  const Value log = MarkingLog();
  const Value global = AppDispatch();
  Value start;
  if (!log.IsEmpty()) {
    log.Call(u"логфайл", u"POST >>"_s + address + kLf + request);
    start = log.Call(u"gettiming", kOmitted);
  }
  const Value answer =
      global.Call(u"http_отправитьpostзапрос", connection, address, request, false, parameters);
  if (!log.IsEmpty()) {
    const Currency elapsed = GenToFloat(log.Call(u"gettiming", kOmitted)) - GenToFloat(start);
    log.Call(u"логфайл", u"<<"_s + kLf + u"latency: "_s + Number(elapsed) + u" ms"_s + kLf + u"status: "_s +
                             Number(GenGetItem(answer, u"КодОтвета"_s)) + kLf + u"body: "_s +
                             GenString(GenGetItem(answer, u"ТекстОтвета"_s)));
  }
  return answer;
}

Value удалить_получитьстатусыкодовмаркировки(const Value& codes, bool sandbox, const Value& timeout,
                                             const QString& inn) {
  const Value result =
      NewObject(u"структура", u"code, description, codes"_s, QString(), QString(), NewObject(u"массив"));
  if (DebugMode()) {
    result.Set(u"code", 0);
    result.Set(u"description", u"ok"_s);
    const Value records = NewObject(u"массив");
    for (const Value code : codes) records.Call(u"добавить", SimulatedRecord(code, true));
    result.Set(u"codes", records);
    return result;
  }
  const Value body = NewObject(u"структура");
  body.Call(u"вставить", u"codes"_s, codes);
  if (!GenIsBlankString(inn)) body.Call(u"вставить", u"inn"_s, inn);
  const Value answer = выполнитьзапроск_гисмт(sandbox, timeout, u"/api/v4/true-api/codes/check"_s, body);
  if (GenToInteger(GenGetItem(answer, u"КодОтвета"_s)) == 0) {
    result.Set(u"code", -1);
    result.Set(u"description", GenGetItem(answer, u"ТекстОшибки"_s));
    return result;
  }
  const Value data = GenGetItem(answer, u"СоответствиеОтвета"_s);
  if (data.IsEmpty()) {
    result.Set(u"code", -1);
    result.Set(u"description", kUnreadable + kLf + GenString(GenGetItem(answer, u"ТекстОтвета"_s)));
    return result;
  }
  try {
    result.Set(u"code", GenGetItem(data, u"code"_s));
    result.Set(u"description", GenGetItem(data, u"description"_s));
    const Value code = result.Get(u"code");
    if (code.IsEmpty() || code.IsNull()) {
      result.Set(u"code", 998);
      const Value message = GenGetItem(data, u"error_message"_s);
      result.Set(u"description", !message.IsEmpty() ? message
                                                    : Value(kUnreadable + kLf +
                                                            GenString(GenGetItem(answer, u"ТекстОтвета"_s))));
    }
    const Value copies = NewObject(u"массив");
    result.Set(u"codes", copies);
    const Value given = GenGetItem(data, u"codes"_s);
    const Value records = given.IsEmpty() ? NewObject(u"массив") : given;
    const int32_t count = GenToInteger(records.Call(u"количество"));
    for (int32_t index = 0; index < count; ++index) {
      const Value record = GenGetItem(records, index);
      for (const QString& key : {u"productionDate"_s, u"expireDate"_s}) {
        const Value date = GenGetItem(record, key);
        if (!date.IsEmpty() && ЭтоТипа(date, u"Строка"))
          record.Call(u"вставить", key, преобразоватьстрокустранногоформатавдату(date));
      }
      const Value copy = NewObject(u"структура");
      for (const Value item : record) {
        try {
          copy.Call(u"вставить", item.Get(u"ключ"), item.Get(u"значение"));
        } catch (const Error&) {
        }
      }
      copies.Call(u"добавить", copy);
    }
  } catch (const Error& error) {
    result.Set(u"code", -1);
    result.Set(u"description", kBadStructure + kLf + error.Message());
  }
  return result;
}

Value выполнитьзапроск_гисмт(bool sandbox, const Value& timeout, const QString& path, const Value& request) {
  const int32_t seconds = GenToInteger(timeout) == 0 ? 30 : GenToInteger(timeout);
  const MarkingSystemSettings settings = MarkingSystemSettings::Load();
  const QString base = sandbox ? settings.sandbox_address : settings.address;
  if (base.isEmpty())
    return Unsent(0, sandbox ? u"Не задан адрес песочницы ГИС МТ (настройка SandboxAddress)"_s
                             : u"Не задан адрес ГИС МТ (настройка Address)"_s);
  const QString address = base + path;
  const Value global = AppDispatch();
  QString body;
  try {
    body = GenString(global.Get(u"json").Call(u"записатьтекствформатеjson", request));
  } catch (const Error&) {
    return Unsent(-1, u"Ошибка записи параметров в формате JSON"_s);
  }
  const Value headers = NewObject(u"соответствие");
  const Value data = global.Get(u"тиллон5_dataaccess");
  if (GenToBoolean(data.Call(u"контролькмгисмт_использоватьтокен"))) {
    const QString token = GenString(data.Call(u"контролькмгисмт_токен"));
    if (GenIsBlankString(token)) return Unsent(0, u"Не задан токен для запросов в ГИС МТ"_s);
    Put(headers, u"X-API-KEY"_s, GenTrimAll(token));
  } else {
    Put(headers, u"X-RegistrationKey"_s,
        sandbox ? settings.sandbox_registration_key : settings.registration_key);
  }
  Put(headers, u"Content-Type"_s, u"application/json"_s);
  const Value parameters = NewObject(u"соответствие");
  Put(parameters, u"headers"_s, headers);
  for (const QStringView key : {u"resolveTO", u"connectTO", u"sendTO", u"receiveTO"})
    Put(parameters, key.toString(), seconds * 1000);
  const Value log = MarkingLog();
  if (!log.IsEmpty()) log.Call(u"логфайл", u"ЗК.ГИСМТ.ВыполнитьЗапросК_ГИСМТ: "_s + body);
  return локhttp_отправитьпроизвольныйзапрос(address, body, parameters);
}

Value получитьстатусыместосуществлениядеятельности(bool sandbox, const Value& timeout,
                                                   const Value& product_group, const Value& inn,
                                                   const Value& kpp, const Value& place) {
  const Value result =
      NewObject(u"структура", u"productGroupInfo, mods"_s, NewObject(u"массив"), NewObject(u"массив"));
  if (DebugMode()) {
    const Value answer = AppDispatch().Call(
        u"интерфвопросданет", u"Запретить осуществление деятельности с товарами торговой группы "_s +
                                  GenString(product_group) + u" ?"_s);
    const bool blocked = answer == Value(u"Да"_s);
    result.Get(u"productGroupInfo")
        .Call(u"добавить", NewObject(u"структура", u"productGroup, status"_s, product_group,
                                     blocked ? u"blocked"_s : u"active"_s));
    result.Get(u"mods").Call(u"добавить",
                             NewObject(u"структура", u"productGroup, isBlocked"_s, product_group, blocked));
    return result;
  }
  const Value body = NewObject(u"структура");
  body.Call(u"вставить", u"inn"_s, inn);
  const Value groups = NewObject(u"массив");
  groups.Call(u"добавить", product_group);
  body.Call(u"вставить", u"pg"_s, groups);
  const Value places = NewObject(u"массив");
  places.Call(u"добавить", kpp.IsEmpty() ? place : kpp);
  body.Call(u"вставить", kpp.IsEmpty() ? u"fiasId"_s : u"kpp"_s, places);
  const Value answer = выполнитьзапроск_гисмт(sandbox, timeout, u"/api/v3/true-api/mods/info"_s, body);
  if (GenToInteger(GenGetItem(answer, u"КодОтвета"_s)) == 0) {
    result.Call(u"вставить", u"error_message"_s, GenGetItem(answer, u"ТекстОшибки"_s));
    return result;
  }
  const Value data = GenGetItem(answer, u"СоответствиеОтвета"_s);
  if (data.IsEmpty()) {
    result.Call(u"вставить", u"error_message"_s,
                kUnreadable + kLf + GenString(GenGetItem(answer, u"ТекстОтвета"_s)));
    return result;
  }
  // A refusal is no statement about the places: the arrays stay empty and the refusal is the error,
  // so that a failed check never reads as "not blocked".
  const int32_t status = GenToInteger(GenGetItem(answer, u"КодОтвета"_s));
  if (status < 200 || status > 299) {
    const Value message = GenGetItem(data, u"error_message"_s);
    result.Call(u"вставить", u"error_message"_s,
                GenValueIsFilled(message) ? message : GenGetItem(answer, u"ТекстОтвета"_s));
    return result;
  }
  try {
    result.Set(u"productGroupInfo", GenGetItem(data, u"productGroupInfo"_s));
    result.Set(u"mods", GenGetItem(data, u"mods"_s));
  } catch (const Error& error) {
    result.Call(u"вставить", u"error_message"_s, kBadStructure + kLf + error.Message());
  }
  return result;
}

}  // namespace tillon::cashier
