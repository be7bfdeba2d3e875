// The HTTPS exchange with EDO Lite and the marking system's true-api: the connection, the bearer
// token from a signed challenge, redirects and the answer check.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Sends requests to the EDO Lite or true-api server and hands back result maps that hold either an
// answer or error texts. A data request first gets a bearer token, unless it brings one: a
// challenge is fetched, its data signed with the certificate, and the signature exchanged for the
// token. These requests go through one sending routine, which follows redirects and checks the
// status. The settings map is shared, mutable state: it keeps the open connection between calls,
// and a redirect rewrites its server and security. Failures travel upward as the two error texts
// of the result map.
constexpr int kMostRequests = 7;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
QString Number(const Value& number) {
  return GenString(AppDispatch().Call(u"глформат", number, u"ЧН=; ЧГ="_s));
}
bool IsEdoLite(const Value& settings) { return GenString(Item(settings, u"ФорматАПИ"_s)) == u"ЭДОLite"; }
// A result map counts as failed while its Результат is empty, so a function that returns early
// without filling it reports failure by default. A body-less success therefore still has to put
// something there, as the answer check does with true.
bool Failed(const Value& result) { return Item(result, u"Результат"_s).IsEmpty(); }

// The flag is shared by the whole module and is read at the moment of each call, which lets
// запроситьтокен_вар silence the sending routine for one request.
void Detailed(const QString& text) {
  if (EdoLog().ВестиПодробныйЛогЭДО) сделатьзаписьвлог(text);
}

// Only the two texts are copied. The status code and ТокенВалидный stay behind, so callers that
// need them copy them separately.
void CopyErrors(const Value& to, const Value& from) {
  Put(to, u"ОписаниеОшибки"_s, Item(from, u"ОписаниеОшибки"_s));
  Put(to, u"ПолноеОписаниеОшибки"_s, Item(from, u"ПолноеОписаниеОшибки"_s));
}
void SetErrors(const Value& result, const QString& text, const QString& full) {
  Put(result, u"ОписаниеОшибки"_s, text);
  Put(result, u"ПолноеОписаниеОшибки"_s, full);
}

// The log entry of one attempt. The value of Authorization stays out.
QString AttemptEntry(const QString& method, const Value& settings, const QString& resource,
                     const Value& headers, const QString& body, int attempt) {
  QString server = GenString(Item(settings, u"АдресСервера"_s));
  // The resources used for sign-in begin with a slash, so a trailing one on the server would show
  // up doubled in the logged address.
  if (server.endsWith(u'/')) server.chop(1);
  QString entry = u"отправляю HTTP "_s + method + u" запрос (попытка "_s + Number(attempt) + u")"_s +
                  GenChar(10) + u" по адресу ("_s + server + resource + u")"_s;
  // The challenge request passes an empty value instead of a map, so emptiness has to be tested
  // before the count is asked for.
  if (!headers.IsEmpty() && GenToInteger(headers.Call(u"количество")) > 0) {
    QString list;
    for (const Value item : headers) {
      const QString key = GenString(item.Get(u"ключ"));
      list +=
          key + u" = "_s + (key == u"Authorization" ? QString() : GenString(item.Get(u"значение"))) + u"; "_s;
    }
    // Each header ends with a semicolon and a space; this removes the two characters after the
    // last one. The count check above guarantees that the list has them.
    list.chop(2);
    entry += GenChar(10) + u" с заголовками ("_s + list + u")"_s;
  }
  if (!GenIsBlankString(body)) entry += GenChar(10) + u" с параметрами ("_s + body + u")"_s;
  return entry;
}

Value JsonReader() { return AppDispatch().Get(u"json"); }

}  // namespace

// Builds the settings map that the functions below pass around. Any api_format other than ЭДОLite
// takes the true-api address, and the same text later selects the sign-in resources and the body
// encoding.
Value получитьнастройкиподключения_вар(const Value& certificate, const QString& api_format) {
  const Value data = AppDispatch().Get(u"тиллон5_dataaccess");
  QString address;
  if (api_format == u"ЭДОLite") {
    address = GenString(data.Call(u"адрессервераэдо"));
  } else {
    const Value url = AppDispatch().Call(u"структураurl", GenString(data.Call(u"адрессервераtrueapi")));
    // The server keeps its port: a setting that names one must reach it. Any path is dropped.
    address = GenString(Item(url, u"Схема"_s)) + u"://"_s + GenString(Item(url, u"ИмяСервера"_s));
  }
  const Value settings = NewObject(u"соответствие");
  Put(settings, u"АдресСервера"_s, address);
  Put(settings, u"Сертификат"_s, certificate);
  Put(settings, u"ОтпечатокСертификата"_s, GenTrimAll(GenString(certificate.Get(u"отпечаток"))));
  Put(settings, u"ПарольСертификата"_s, GenTrimAll(GenString(certificate.Get(u"пароль"))));
  Put(settings, u"ИспользоватьЗащищенноеСоединение"_s, true);
  Put(settings, u"РазмерПолучаемогоПакета"_s, 200);
  // Empty means that no connection is open. The sending routine fills this on first use and
  // empties it again after an exception, an error status or a redirect.
  Put(settings, u"HTTPСоединение"_s, Value());
  Put(settings, u"ФорматАПИ"_s, api_format);
  return settings;
}

// Opens a connection from the current server and security in the settings but does not store it
// there; the caller does that. Only the protocol prefix is cut from the address, so a port in it
// stays part of the host text.
Value получитьhttpсоединение_вар(const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  const QString host = получитьхостсерверабезпротокола_стр(GenString(Item(settings, u"АдресСервера"_s)));
  const bool secure = Item(settings, u"ИспользоватьЗащищенноеСоединение"_s) == Value(true);
  Value error = QString();
  const Value connection = AppDispatch().Call(u"получитьhttpсоединениетиллон", host, kOmitted, kOmitted,
                                              kOmitted, kOmitted, secure, kOmitted, ByRef(error));
  if (connection.IsEmpty()) {
    SetErrors(result, u"Ошибка установки HTTP-соединения с сервером "_s + host, GenString(error));
  } else {
    Put(result, u"Результат"_s, connection);
  }
  return result;
}

// Turns body text into a result map, so that a blank body and a parser exception reach the caller
// in the same form as a transport error. On a parser exception the full text also carries the raw
// body after the message, because servers may answer with something other than JSON.
Value прочитатьответjson_вар(const QString& text) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  const QString failure = u"Не удалось прочитать данные, полученные от сервера"_s;
  if (GenIsBlankString(text)) {
    SetErrors(result, failure, u"Не удалось прочитать данные, полученные от сервера. Получен пустой ответ"_s);
    return result;
  }
  try {
    Put(result, u"Результат"_s, JsonReader().Call(u"прочитатьтекствформатеjson", text));
  } catch (const Error& error) {
    SetErrors(result, failure, error.Message() + GenChar(10) + text);
  }
  return result;
}

// Sorts an answer by its status into success, redirect or error. ТокенВалидный starts as true and
// turns false for one case only, so other refusals, such as a 403, do not trigger a new sign-in.
Value проверитьhttpответ_вар(const Value& answer) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Put(result, u"ЭтоПеренаправление"_s, false);
  Put(result, u"ТокенВалидный"_s, true);
  const QString body = GenString(answer.Call(u"получитьтелокакстроку"));
  const int32_t code = GenToInteger(answer.Get(u"кодсостояния"));
  Put(result, u"КодСостояния"_s, code);
  Detailed(Number(code) + u' ' + body);
  if (code >= 200 && code <= 299) {
    Put(result, u"Результат"_s, true);
  } else if (code == 301 || code == 302 || code == 303 || code == 307) {
    // A redirect is marked as a success too, otherwise the sender would stop at its failure check.
    // The sender must therefore look at ЭтоПеренаправление before it accepts the answer. Other
    // codes outside 200 to 299, such as 304, go to the error branch.
    Put(result, u"Результат"_s, true);
    Put(result, u"ЭтоПеренаправление"_s, true);
  } else {
    const Value read = прочитатьответjson_вар(body);
    QString text;
    // When the body is not readable JSON, the reader's own full text is used, which includes the
    // raw body or says that the answer was empty.
    if (Failed(read)) {
      text = GenString(Item(read, u"ПолноеОписаниеОшибки"_s));
    } else {
      const Value json = Item(read, u"Результат"_s);
      text = GenString(GenGetItem(json, u"error_message"_s));
      if (text.toUpper().contains(u"REQUESTED ENTITY WAS NOT FOUND"_s))
        text = u"Документ по введенному идентификатору не обнаружен. Возможно, он еще не обработан ЦРПТ"_s;
      // The description is only a fallback for a blank error_message, so it has to come after the
      // replacement of the not-found message.
      if (GenIsBlankString(text)) text = GenString(GenGetItem(json, u"description"_s));
    }
    // Both conditions are needed: a 401 with another body leaves ТокенВалидный true, and
    // передатьданныенасервер_вар then reports the error instead of signing in again.
    if (code == 401 && body.toUpper().contains(u"TOKEN IS NOT VALID"_s))
      Put(result, u"ТокенВалидный"_s, false);
    SetErrors(result, u"Ошибка отправки запроса"_s, text);
  }
  return result;
}

// Sends one request and follows redirects until there is a final answer or an error. It changes
// the settings as it goes: connection, server and security stay as the last hop left them, so the
// next call with the same map starts from there.
Value отправитьhttpзапрос_вар(const QString& method, const Value& settings, const QString& resource,
                              const Value& headers, const QString& body) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  // Empty stands for not known, as no answer has been checked yet. The retry test compares with
  // false, so a connection failure is not mistaken for a refused token.
  Put(result, u"ТокенВалидный"_s, Value());
  Detailed(u">========= вызываю (ОтправитьHTTPЗапрос)"_s);
  // The lambda only logs and returns the captured result, so the error texts have to be in place
  // before it is called.
  const auto finish_with_error = [&] {
    Detailed(u"<========= вызов (ОтправитьHTTPЗапрос) окончен с ошибкой"_s);
    return result;
  };
  QString address = resource;
  // The counter moves only on a redirect; the other outcomes return from inside the loop.
  for (int attempt = 0; attempt < kMostRequests;) {
    Value error = QString();
    // The request is built again on each pass because a redirect changes the address. The method,
    // headers and body are the same on each hop.
    const Value request = AppDispatch().Call(u"получитьhttpзапростиллон", address, headers, ByRef(error));
    if (request.IsEmpty()) {
      SetErrors(result, GenString(error), GenString(error));
      return finish_with_error();
    }
    if (!GenIsBlankString(body)) {
      // The body encoding depends on the service: ansi for EDO Lite, utf8 otherwise. A blank body
      // is not set at all.
      const Value encodings = AppDispatch().Get(u"кодировкатекста");
      request.Call(u"установитьтелоизстроки", body,
                   IsEdoLite(settings) ? encodings.Get(u"ansi") : encodings.Get(u"utf8"));
    }
    // A connection left by an earlier call is reused, so the challenge, the token exchange and the
    // data request can share one.
    Value connection = Item(settings, u"HTTPСоединение"_s);
    if (connection.IsEmpty()) {
      const Value made = получитьhttpсоединение_вар(settings);
      if (Failed(made)) {
        CopyErrors(result, made);
        return finish_with_error();
      }
      connection = Item(made, u"Результат"_s);
      Put(settings, u"HTTPСоединение"_s, connection);
    }
    Detailed(AttemptEntry(method, settings, address, headers, body, attempt + 1));
    Value answer;
    try {
      // Any method other than GET is sent through отправитьдляобработки, so a new method name
      // would not be told apart here.
      answer = method == u"GET" ? connection.Call(u"получить", request)
                                : connection.Call(u"отправитьдляобработки", request);
    } catch (const Error& failure) {
      // The failed connection is dropped so that the next call with these settings opens a new one
      // rather than reusing it.
      Put(settings, u"HTTPСоединение"_s, Value());
      SetErrors(result, u"Ошибка отправки HTTP-запроса"_s, failure.Message());
      return finish_with_error();
    }
    Detailed(u"HTTP "_s + method + u" запрос успешен"_s);
    const Value check = проверитьhttpответ_вар(answer);
    // The token verdict and the status are copied before the failure check, because the caller
    // decides from them whether to sign in again after an error.
    Put(result, u"ТокенВалидный"_s, Item(check, u"ТокенВалидный"_s));
    Put(result, u"КодСостояния"_s, Item(check, u"КодСостояния"_s));
    if (Failed(check)) {
      Put(settings, u"HTTPСоединение"_s, Value());
      CopyErrors(result, check);
      return finish_with_error();
    }
    if (GenToBoolean(Item(check, u"ЭтоПеренаправление"_s))) {
      // Counts the requests already sent. After the first redirect attempt is 1; a seventh
      // redirect makes it 7 and ends the call, so at most six redirects are followed.
      if (++attempt == kMostRequests) {
        SetErrors(result, u"Ошибка отправки HTTP-запроса"_s,
                  u"Превышено количество возможных перенаправлений сервера"_s);
        return finish_with_error();
      }
      // The open connection belongs to the old server and security. Without this the next pass
      // would find it in the settings and send to the old server.
      Put(settings, u"HTTPСоединение"_s, Value());
      const QString location = GenString(GenGetItem(answer.Get(u"заголовки"), u"Location"_s));
      if (location.isEmpty()) {
        SetErrors(
            result, u"Ошибка отправки HTTP-запроса"_s,
            u"Запрошено перенаправление. В описании перенаправления отсутствует параметр \"Location\""_s);
        return finish_with_error();
      }
      // A location with a server names it with its port; a path alone stays on the current server
      // and security. The bearer token never follows a redirect from https to plain http.
      const Value uri = локструктураuri_вар(location);
      const QString server = GenString(Item(uri, u"ИмяСервера"_s));
      // A Location that starts with a slash has an empty authority, so this block is skipped and
      // only the path changes.
      if (!server.isEmpty()) {
        const bool secure = GenString(Item(uri, u"Схема"_s)).toUpper() == u"HTTPS";
        // The check comes before the settings are changed, so a refused redirect leaves the server
        // and security as they were.
        if (Item(settings, u"ИспользоватьЗащищенноеСоединение"_s) == Value(true) && !secure) {
          SetErrors(result, u"Ошибка отправки HTTP-запроса"_s,
                    u"Сервер перенаправил запрос с защищенного соединения на незащищенное: "_s + location);
          return finish_with_error();
        }
        Put(settings, u"АдресСервера"_s, server);
        Put(settings, u"ИспользоватьЗащищенноеСоединение"_s, secure);
      }
      address = GenString(Item(uri, u"ПутьНаСервере"_s));
      continue;
    }
    Put(result, u"Результат"_s, answer);
    Detailed(u"<========= вызов (ОтправитьHTTPЗапрос) окончен"_s);
    return result;
  }
  return finish_with_error();
}

// Fetches the challenge: a uuid and the data to sign. The uuid must be kept with the data, since
// the token request sends it back beside the signature.
Value запроситьавторизацию_вар(const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Detailed(u"-> вызываю (ЗапроситьАвторизацию)"_s);
  const QString failure = u"Ошибка авторизации на получение токена"_s;
  const Value sent = отправитьhttpзапрос_вар(
      u"GET"_s, settings, IsEdoLite(settings) ? u"/api/v1/session"_s : u"/api/v3/true-api/auth/key"_s,
      Value(), QString());
  // A failed send is passed on as if it were the reading result, so the single check below covers
  // transport errors and unreadable JSON alike.
  const Value read =
      Failed(sent)
          ? sent
          : прочитатьответjson_вар(GenString(Item(sent, u"Результат"_s).Call(u"получитьтелокакстроку")));
  if (Failed(read)) {
    // The short text names the stage that failed, while the full text keeps the underlying cause.
    SetErrors(result, failure, GenString(Item(read, u"ПолноеОписаниеОшибки"_s)));
    Detailed(u"<- вызов (ЗапроситьАвторизацию) окончен с ошибкой"_s);
    return result;
  }
  const Value json = Item(read, u"Результат"_s);
  const Value challenge = NewObject(u"соответствие");
  Put(challenge, u"uuid"_s, GenTrimAll(GenString(GenGetItem(json, u"uuid"_s))));
  Put(challenge, u"data"_s, GenTrimAll(GenString(GenGetItem(json, u"data"_s))));
  Put(result, u"Результат"_s, challenge);
  Detailed(u"<- вызов (ЗапроситьАвторизацию) окончен"_s);
  return result;
}

// Exchanges the signed challenge for a token. The data field of authorisation must already hold
// the signature, not the text received with the challenge; получитьтокен_вар builds that map.
Value запроситьтокен_вар(const Value& authorisation, const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Detailed(u"-> вызываю (ЗапроситьТокен)"_s);
  const QString failure = u"Ошибка отправки запроса на получение токена"_s;
  const Value headers = NewObject(u"соответствие");
  Put(headers, u"Content-Type"_s, u"application/json"_s);
  const Value data = NewObject(u"соответствие");
  Put(data, u"uuid"_s, Item(authorisation, u"uuid"_s));
  Put(data, u"data"_s, Item(authorisation, u"data"_s));
  const QString body = GenString(JsonReader().Call(u"записатьтекствформатеjson", data));
  // The answer carries the token: only its status goes into the log.
  const bool detailed = std::exchange(EdoLog().ВестиПодробныйЛогЭДО, false);
  const Value sent = отправитьhttpзапрос_вар(
      u"POST"_s, settings,
      IsEdoLite(settings) ? u"/api/v1/session"_s : u"/api/v3/true-api/auth/simpleSignIn"_s, headers, body);
  // The flag is restored before the next Detailed call, so the status line below obeys the user's
  // setting again.
  EdoLog().ВестиПодробныйЛогЭДО = detailed;
  Detailed(Number(Item(sent, u"КодСостояния"_s)));
  const Value read =
      Failed(sent)
          ? sent
          : прочитатьответjson_вар(GenString(Item(sent, u"Результат"_s).Call(u"получитьтелокакстроку")));
  if (Failed(read)) {
    SetErrors(result, failure, GenString(Item(read, u"ПолноеОписаниеОшибки"_s)));
    Detailed(u"<- вызов (ЗапроситьТокен) окончен с ошибкой"_s);
    return result;
  }
  Put(result, u"Результат"_s, GenTrimAll(GenString(GenGetItem(Item(read, u"Результат"_s), u"token"_s))));
  Detailed(u"<- вызов (ЗапроситьТокен) окончен"_s);
  return result;
}

// Runs the sign-in in its fixed order: challenge, signature, token. Each step needs the output of
// the one before, and the first failure ends the chain with that step's error texts.
Value получитьтокен_вар(const Value& settings) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  Detailed(u"-> вызываю (ПолучитьТокен)"_s);
  const auto fail = [&](const Value& from) {
    CopyErrors(result, from);
    Detailed(u"<- вызов (ПолучитьТокен) окончен с ошибкой"_s);
    return result;
  };
  const Value challenge = запроситьавторизацию_вар(settings);
  if (Failed(challenge)) return fail(challenge);
  Value parameters;
  // Without a stored password, parameters stays an empty value, so the signing call gets no
  // password entry rather than a blank one.
  if (GenValueIsFilled(Item(settings, u"ПарольСертификата"_s))) {
    parameters = NewObject(u"соответствие");
    Put(parameters, u"Пароль"_s, Item(settings, u"ПарольСертификата"_s));
  }
  const Value data = Item(challenge, u"Результат"_s);
  const Value signature = подписатьданные_вар(
      Item(data, u"data"_s), GenString(Item(settings, u"ОтпечатокСертификата"_s)), parameters);
  if (GenString(Item(signature, u"Результат"_s)).isEmpty()) return fail(signature);
  const Value token_data = NewObject(u"соответствие");
  Put(token_data, u"uuid"_s, Item(data, u"uuid"_s));
  Put(token_data, u"data"_s, GenTrimAll(GenString(Item(signature, u"Результат"_s))));
  const Value token = запроситьтокен_вар(token_data, settings);
  // Tested as text, so a token that was trimmed down to an empty string fails just like a missing
  // one.
  if (GenString(Item(token, u"Результат"_s)).isEmpty()) return fail(token);
  Put(result, u"Результат"_s, Item(token, u"Результат"_s));
  Detailed(u"<- вызов (ПолучитьТокен) окончен"_s);
  return result;
}

// Sends a described request with a bearer token. Outside callers pass repeat as false; the
// function sets it to true for its own second run, which limits a refused token to one retry.
Value передатьданныенасервер_вар(const Value& request, const Value& settings, bool repeat) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  // Filled only when this call obtains a new token. Empty tells the caller that the token in the
  // request was used.
  Put(result, u"Токен"_s, Value());
  Detailed(u"-> вызываю (ПередатьДанныеНаСервер)"_s);
  const auto fail = [&](const Value& from) {
    CopyErrors(result, from);
    Detailed(u"<- вызов (ПередатьДанныеНаСервер) окончен с ошибкой"_s);
    return result;
  };
  const Value headers = NewObject(u"соответствие");
  Put(headers, u"Cache-Control"_s, u"no-cache"_s);
  const Value described = обработатьданныезапроса_вар(request, settings, headers);
  if (Failed(described)) return fail(described);
  const QString resource = GenString(Item(described, u"АдресРесурса"_s));
  const QString method = GenString(Item(described, u"ТипHTTPЗапроса"_s));
  const QString body = GenString(Item(described, u"ТелоЗапроса"_s));
  QString token;
  if (GenValueIsFilled(Item(request, u"Токен"_s))) {
    token = GenString(Item(request, u"Токен"_s));
  } else {
    const Value obtained = получитьтокен_вар(settings);
    token = GenString(Item(obtained, u"Результат"_s));
    if (token.isEmpty()) return fail(obtained);
    // The token is stored in the caller's request map, so sending the same map again skips the
    // sign-in.
    request.Call(u"вставить", u"Токен"_s, token);
    Put(result, u"Токен"_s, token);
  }
  Put(headers, u"Authorization"_s, u"Bearer "_s + token);
  const Value answer = отправитьhttpзапрос_вар(method, settings, resource, headers, body);
  Put(result, u"КодСостояния"_s, Item(answer, u"КодСостояния"_s));
  if (!Failed(answer)) {
    Put(result, u"Результат"_s, Item(answer, u"Результат"_s));
    Detailed(u"<- вызов (ПередатьДанныеНаСервер) окончен"_s);
    return result;
  }
  // Example: an expired token gives a 401 that clears ТокенВалидный, the stored token is blanked,
  // and the second run signs in anew. If that token is refused too, repeat is true and the error
  // is reported. Without the blanking, the second run would send the old token again.
  if (Item(answer, u"ТокенВалидный"_s) == Value(false) && !repeat) {
    request.Call(u"вставить", u"Токен"_s, QString());
    return передатьданныенасервер_вар(request, settings, true);
  }
  // The short text comes from the request's description, which names the operation; the cause
  // comes from the answer.
  SetErrors(result, GenString(Item(described, u"ОписаниеОшибки"_s)),
            GenString(Item(answer, u"ПолноеОписаниеОшибки"_s)));
  Detailed(u"<- вызов (ПередатьДанныеНаСервер) окончен с ошибкой"_s);
  return result;
}

// Splits an address into parts; a part that is absent stays empty. With the scheme removed,
// srv:8443/a/b gives ИмяСервера srv:8443, Хост srv, Порт 8443 and ПутьНаСервере a/b, the path
// without its leading slash.
Value локструктураuri_вар(const QString& uri) {
  QString text = GenTrimAll(uri);
  QString scheme;
  // Positions count from 1 and 0 means not found. For https the separator is at 6, so the scheme
  // is the 5 characters before it and the rest begins at 9. This must run before the search for a
  // slash, which would otherwise stop inside the separator.
  if (const int32_t at = GenStrFind(text, u"://"_s); at > 0) {
    scheme = GenLeft(text, at - 1).toLower();
    text = GenMid(text, at + 3);
  }
  QString authority = text;
  QString path;
  if (const int32_t at = GenStrFind(text, u"/"_s); at > 0) {
    path = GenMid(text, at + 1);
    authority = GenLeft(text, at - 1);
  }
  QString login, password, server = authority;
  // Credentials are cut off before the port is looked for, because the colon between login and
  // password would otherwise be taken for the port's.
  if (const int32_t at = GenStrFind(authority, u"@"_s); at > 0) {
    const QString credentials = GenLeft(authority, at - 1);
    server = GenMid(authority, at + 1);
    login = credentials;
    if (const int32_t colon = GenStrFind(credentials, u":"_s); colon > 0) {
      login = GenLeft(credentials, colon - 1);
      password = GenMid(credentials, colon + 1);
    }
  }
  QString host = server, port_text;
  if (const int32_t colon = GenStrFind(server, u":"_s); colon > 0) {
    host = GenLeft(server, colon - 1);
    port_text = GenMid(server, colon + 1);
  }
  // A port with any other character in it, a space included, is discarded and Порт stays empty;
  // ИмяСервера still holds the text as written.
  if (!толькоцифрывстроке_бул(port_text, true)) port_text.clear();
  const Value port = port_text.isEmpty() ? Value() : AppDispatch().Call(u"общчисло", port_text);
  const Value structure = NewObject(u"структура");
  structure.Call(u"вставить", u"Схема"_s, scheme);
  structure.Call(u"вставить", u"Логин"_s, login);
  structure.Call(u"вставить", u"Пароль"_s, password);
  structure.Call(u"вставить", u"ИмяСервера"_s, server);
  structure.Call(u"вставить", u"Хост"_s, host);
  structure.Call(u"вставить", u"Порт"_s, port);
  structure.Call(u"вставить", u"ПутьНаСервере"_s, path);
  return structure;
}

// Tells whether a string consists of digits alone. An empty string passes, and a value that is not
// a string fails. With spaces_count true a space counts as a foreign character: 12 34 gives false,
// but true when the flag is false.
bool толькоцифрывстроке_бул(const Value& value, bool spaces_count) {
  if (!ЭтоТипа(value, u"Строка")) return false;
  QString text = GenString(value);
  if (!spaces_count) text = GenStrReplace(text, u" "_s, {});
  if (GenStrLen(text) == 0) return true;
  // Removes each digit from 0 to 9 in turn; whatever is left is not a digit.
  for (int digit = 0; digit <= 9; ++digit) text = GenStrReplace(text, QString::number(digit), {});
  return text.isEmpty();
}

}  // namespace tillon::cashier
