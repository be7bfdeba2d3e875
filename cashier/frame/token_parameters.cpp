#include "cashier/frame/token_parameters.h"

#include "cashier/frame/component.h"
#include "cashier/frame/hex_digests.h"
#include "cashier/runtime/library.h"

namespace tillon::tallix {
namespace {

constexpr QStringView kPayService = u"Nemix.PayService";
constexpr QStringView kCloud = u"Nemix.cloud";

bool Agrees(const Variant& global, const QString& question) {
  return cashier::GenString(global.Call(u"интерфвопросданет", question)) == u"Да";
}

}  // namespace

Variant получитьспециальныепараметрыдляполучениятокена_вар(const QString& service, bool questions_allowed,
                                                           const Variant& parameters,
                                                           const CloudSettings& settings) {
  const Variant global = GlobalContext();
  Variant result = global.Call(u"NewObject", u"Структура",
                               u"UIN, Nonce, KDeviceHash, ОписаниеОшибки, ПолноеОписаниеОшибки");
  const auto fail = [&](const QString& message) {
    result.Set(u"ОписаниеОшибки", message);
    result.Set(u"ПолноеОписаниеОшибки", message);
    return result;
  };

  QString uin;
  QString key;
  if (global.Get(u"параметрысеанса").Get(u"режимотладки").ToBool()) {
    if (!questions_allowed || Agrees(global, service + u": получить токен без хэширования?")) {
      uin = u"999"_s;
    } else if (Agrees(global, service + u": получить токен с проверкой хэширования?")) {
      const bool pay = service == kPayService;
      uin = pay ? settings.test_pay_service_id : settings.test_service_id;
      key = pay ? settings.test_pay_service_key : settings.test_service_key;
    }
  }
  if (uin.isEmpty()) {
    uin = settings.workplace_id;
    if (uin.isEmpty())
      return fail(service +
                  u": невозможно получить параметры для получения токена: пустой идентификатор (UIN)");
    key = settings.workplace_key.toUpper();
  }

  const QString nonce = cashier::GenString(global.Call(u"NewObject", u"УникальныйИдентификатор"));
  QString hash;
  if (!key.isEmpty()) {
    QString text;
    if (service != kCloud) {
      text = uin + nonce;
      const int count = parameters.Call(u"Количество").ToInt();
      for (int index = 0; index < count; ++index)
        text += cashier::GenString(parameters.Call(u"Получить", index).Get(u"value"));
      text = (text + u"authorize").toLower();
    } else {
      if (parameters.Call(u"Количество").ToInt() < 1) return fail(u"Не передан параметр timestamp"_s);
      text = (u"uin=" + uin + u"&nonce=" + nonce + u"&timestamp=" +
              cashier::GenString(parameters.Call(u"Получить", 0)))
                 .toLower();
    }
    const QString hex = global.Call(u"получитьhexстрокуutf8представленияunicodeстроки", text).ToText();
    const QString digest = HmacSha256OfHex(key, hex);
    if (!digest.isEmpty()) hash = global.Call(u"получитьbase64изhexстроки", digest).ToText();
  }
  result.Set(u"UIN", uin);
  result.Set(u"Nonce", nonce);
  result.Set(u"KDeviceHash", hash);
  return result;
}

Variant ips_получитьспециальныепараметрыдляполучениятокена_вар(const Variant& parameters) {
  return получитьспециальныепараметрыдляполучениятокена_вар(kPayService.toString(), true, parameters,
                                                            CloudSettings::Load());
}

Variant au_получитьспециальныепараметрыдляполучениятокена_вар() {
  return получитьспециальныепараметрыдляполучениятокена_вар(
      u"Кассовый сервер"_s, false, GlobalContext().Call(u"NewObject", u"Массив"), CloudSettings::Load());
}

Variant ic_получитьспециальныепараметрыдляполучениятокена_вар(const Variant& parameters) {
  return получитьспециальныепараметрыдляполучениятокена_вар(kCloud.toString(), true, parameters,
                                                            CloudSettings::Load());
}

void PayServiceTokenParametersMethod(ArrayForm& call) {
  call.Result() = ips_получитьспециальныепараметрыдляполучениятокена_вар(call.Value(0));
}

void CashServerTokenParametersMethod(ArrayForm& call) {
  call.Result() = au_получитьспециальныепараметрыдляполучениятокена_вар();
}

void CloudTokenParametersMethod(ArrayForm& call) {
  call.Result() = ic_получитьспециальныепараметрыдляполучениятокена_вар(call.Value(0));
}

}  // namespace tillon::tallix
