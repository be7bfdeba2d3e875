// The Data Service 2.0 client.

#include "cashier/compiled/document_exchange/data_service.h"

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }
void SetBoth(const Value& result, const QString& text) {
  Put(result, u"ОписаниеОшибки"_s, text);
  Put(result, u"ПолноеОписаниеОшибки"_s, text);
}
QString Utf8Hex(const QString& text) {
  return GenString(AppDispatch().Call(u"получитьhexстрокуutf8представленияunicodeстроки", text));
}
QString Base64OfHex(const QString& hex) {
  return GenString(AppDispatch().Call(u"получитьbase64изhexстроки", hex));
}
Value ReadJson(const QString& text) {
  return AppDispatch().Get(u"json").Call(u"прочитатьтекствформатеjson", text);
}

}  // namespace

Value получитьбазовыйвозвратфункциидс_вар() { return получитьбазовыйвозвратфункции_вар(); }

QString gethmacauthorization_стр(const Workplace& workplace, const QString& host, const QString& path,
                                 const QString& method, const QString& query, const QString& body,
                                 bool add_sn) {
  const Value global = AppDispatch();
  const QString key = workplace.key.toUpper();
  const QString& uin = workplace.uin;
  const QString nonce = GenString(NewObject(u"уникальныйидентификатор"));
  const QString timestamp = GenString(global.Call(
      u"глформат", global.Call(u"преобразоватьдатувформатunix", global.Call(u"текущаядата")), u"ЧН=; ЧГ="_s));
  const QString parameters = u"uin="_s + uin + u"&"_s + (add_sn ? u"sn="_s + uin + u"&"_s : QString()) +
                             u"nonce="_s + nonce + u"&"_s + u"timestamp="_s + timestamp;
  const QString body_hash = GenIsBlankString(body) ? QString() : Base64OfHex(workplace.sha256(Utf8Hex(body)));
  const QString lf = GenChar(10);
  const QString content = GenStrLen(body) != 0 ? lf + u"application/json"_s + lf + body_hash : QString();
  const QString signed_text = method + lf + host + lf + path + lf + query + lf + parameters + content;
  const QString mac_hex = workplace.hmac_sha256(key, Utf8Hex(signed_text));
  if (mac_hex.isEmpty()) return {};
  return u"pavox-hmac-sha256 uin="_s + ограничитьдвойнымикавычками_стр(uin) + u","_s +
         (add_sn ? u"sn="_s + ограничитьдвойнымикавычками_стр(uin) + u","_s : QString()) + u"nonce="_s +
         ограничитьдвойнымикавычками_стр(nonce) + u","_s + u"timestamp="_s +
         ограничитьдвойнымикавычками_стр(timestamp) + u","_s + u"mac="_s +
         ограничитьдвойнымикавычками_стр(Base64OfHex(mac_hex));
}

QString сформироватьзаголовокавторизации_стр(const Workplace& workplace, const QString& host,
                                             const QString& path, const QString& method, const QString& query,
                                             const QString& body) {
  return gethmacauthorization_стр(workplace, host, path, method, query, body, false);
}

QString получитьадрессерверабезпротокола_стр(const QString& address) {
  return GenStrReplace(GenStrReplace(address, u"https://"_s, {}), u"http://"_s, {});
}

QString ограничитьдвойнымикавычками_стр(const QString& text) { return u'"' + text + u'"'; }

Value получитьмассивтоваров_вар(const Workplace& workplace, const Value& winhttp, bool use_platform,
                                const QString& address, const QString& barcode, const QString& marking_type) {
  const Value result = получитьбазовыйвозвратфункциидс_вар();
  // The scheme alone says whether the link is secure; "https" elsewhere in the address is a path.
  const bool secure = GenTrimAll(address).startsWith(u"https://"_s, Qt::CaseInsensitive);
  const QString rest = получитьадрессерверабезпротокола_стр(address);
  const int32_t slash = GenStrFind(rest, u"/"_s);
  if (slash == 0) {
    SetBoth(result, u"Указан адрес сервера неверного формата"_s);
    return result;
  }
  const QString host = GenLeft(rest, slash - 1);
  QString path = GenMid(rest, slash);
  if (!path.endsWith(u'/')) path += u'/';
  // A scanned barcode and the marking type are outside input: both go percent-encoded, and the
  // encoded form, which is what the server receives, is what is signed.
  const Value global = AppDispatch();
  path += u"goods/by-barcode/"_s + GenString(global.Call(u"encodeurlfull", barcode));
  const QString query = GenIsBlankString(marking_type)
                            ? QString()
                            : u"?markId="_s + GenString(global.Call(u"encodeurlfull", marking_type));
  const QString authorization =
      gethmacauthorization_стр(workplace, host, path, u"GET"_s, query, QString(), false);
  const Value headers = NewObject(u"соответствие");
  Put(headers, u"authorization"_s, QString());
  Put(headers, u"fullAuthorization"_s, authorization);
  const QString base = (secure ? u"https://"_s : u"http://"_s) + host;
  Value answer;
  if (!use_platform && !GenToBoolean(global.Get(u"параметрысеанса").Get(u"linux"))) {
    answer = global.Call(u"http_отправитьgetзапрос", winhttp, base + path + query, headers);
  } else {
    answer = global.Call(u"http_отправитьзапрос1с", Value(), u"GET"_s, base, path + query, 0, headers);
  }
  return разобратьответ_вар(answer);
}

Value разобратьответ_вар(const Value& answer) {
  const Value result = получитьбазовыйвозвратфункциидс_вар();
  const int32_t code = GenToInteger(GenGetItem(answer, u"КодОтвета"_s));
  const QString text = GenString(GenGetItem(answer, u"ТекстОтвета"_s));
  Put(result, u"КодСостояния"_s, code);
  if (code == 200) {
    Value read;
    try {
      read = ReadJson(text);
    } catch (const Error& error) {
      const QString failure = u"Не удалось прочитать ответ сервера"_s;
      Put(result, u"ОписаниеОшибки"_s, failure);
      Put(result, u"ПолноеОписаниеОшибки"_s, failure + u": "_s + error.Message());
      return result;
    }
    const auto fail = [&](const QString& failure) {
      Put(result, u"ОписаниеОшибки"_s, failure);
      Put(result, u"ПолноеОписаниеОшибки"_s, failure + u": "_s + text);
      return result;
    };
    if (read.IsEmpty()) return fail(u"Не удалось получить данные по штрихкоду"_s);
    const Value goods = GenGetItem(read, u"goods"_s);
    if (goods.IsEmpty()) return fail(u"Не удалось получить товары по штрихкоду"_s);
    Put(result, u"Результат"_s, goods);
  } else if (code != 0) {
    Value read;
    try {
      read = ReadJson(text);
    } catch (const Error&) {
    }
    QString error = text;
    const Value errors = read.IsEmpty() ? Value() : GenGetItem(read, u"errors"_s);
    if (!errors.IsEmpty()) {
      QStringList messages;
      for (const Value entry : errors) {
        const Value message = GenGetItem(entry, u"message"_s);
        if (GenValueIsFilled(message)) messages << GenString(message);
      }
      error = messages.join(u"; "_s);
    }
    SetBoth(result, u"Ошибка HTTP "_s + GenString(code) + u" с текстом ("_s + error + u")"_s);
  } else {
    const QString transport = GenString(GenGetItem(answer, u"ТекстОшибки"_s));
    SetBoth(result, GenIsBlankString(transport) ? u"Нет связи с сервисом"_s
                                                : u"Произошла ошибка при отправке запроса: "_s + transport);
  }
  return result;
}

Value преобразоватьописаниетовара_вар(const Value& description) {
  const Value goods = NewObject(u"структура",
                                u"Наименование, НаименованиеДляКассы, Артикул, СтавкаНДС, "
                                u"АлкогольнаяПродукция, ВидАлкогольнойПродукции, ЕдиницаИзмерения, "
                                u"ТипМаркировки"_s);
  goods.Set(u"АлкогольнаяПродукция", false);
  const QString name = GenTrimAll(GenString(GenGetItem(description, u"name"_s)));
  const QString mark = GenTrimAll(GenString(GenGetItem(description, u"markId"_s)));
  const bool alcohol = mark == u"9999";
  goods.Set(u"Наименование", name);
  goods.Set(u"НаименованиеДляКассы", name);
  goods.Set(u"Артикул", QString());
  goods.Set(u"СтавкаНДС",
            AppDispatch().Call(u"глформат", GenGetItem(description, u"ndsRate"_s), u"ЧН=; ЧГ="_s));
  goods.Set(u"АлкогольнаяПродукция", alcohol);
  goods.Set(u"ВидАлкогольнойПродукции", alcohol ? u"200"_s : QString());
  goods.Set(u"ЕдиницаИзмерения", GenTrimAll(GenString(GenGetItem(description, u"unitName"_s))).toLower());
  goods.Set(u"ТипМаркировки", alcohol ? QString() : mark);
  return goods;
}

Value проверитьсвязь_вар(const Workplace& workplace, bool use_platform, const QString& address,
                         const QString& test_barcode) {
  const Value result = получитьбазовыйвозвратфункциидс_вар();
  const QString self_test = testsha256_стр(workplace.sha256);
  if (!GenIsBlankString(self_test)) {
    SetBoth(result, self_test);
    return result;
  }
  const Value winhttp = AppDispatch().Call(u"получитьобъектwinhttp");
  if (winhttp.IsEmpty()) {
    SetBoth(result, u"Не удалось инициализировать объект WinHTTP"_s);
    return result;
  }
  const Value checked =
      получитьмассивтоваров_вар(workplace, winhttp, use_platform, address, test_barcode, QString());
  if (!GenGetItem(checked, u"Результат"_s).IsEmpty()) Put(checked, u"Результат"_s, true);
  return checked;
}

Value получитьмассивтоваровпоштрихкоду_вар(const Workplace& workplace, const QString& barcode,
                                           const QString& marking_type) {
  const Value result = получитьбазовыйвозвратфункциидс_вар();
  const Value winhttp = AppDispatch().Call(u"получитьобъектwinhttp");
  if (winhttp.IsEmpty()) {
    SetBoth(result, u"Не удалось инициализировать объект WinHTTP"_s);
    return result;
  }
  const Value data = AppDispatch().Get(u"тиллон5_dataaccess");
  return получитьмассивтоваров_вар(workplace, winhttp,
                                   GenToBoolean(data.Call(u"выполнятьзапросысредствамиплатформыds20")),
                                   GenString(data.Call(u"адрессервераds20")), barcode, marking_type);
}

bool получитьданныепоштрихкоду_вар(const Workplace& workplace, const QString& barcode, Value& goods,
                                   QString& error) {
  goods = Value();
  error.clear();
  const Value marking =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.Маркировка"_s);
  const QString marking_type = marking.IsEmpty() ? QString() : GenString(marking.Call(u"типмаркировки"));
  const Value result = получитьмассивтоваровпоштрихкоду_вар(workplace, barcode, marking_type);
  const Value array = GenGetItem(result, u"Результат"_s);
  if (array.IsEmpty()) {
    error = GenString(GenGetItem(result, u"ОписаниеОшибки"_s));
    return false;
  }
  if (GenToInteger(array.Call(u"количество")) > 0) {
    goods = преобразоватьописаниетовара_вар(GenGetItem(array, 0));
    return true;
  }
  error = u"Товар с штрихкодом "_s + barcode + u" не найден"_s;
  return false;
}

}  // namespace tillon::cashier
