#include "cashier/compiled/devices/online_cash.h"

#include "platform/core/clock.h"

namespace tillon::cashier {
namespace {

// The logical module, asked for afresh by every procedure; Undefined when it is not loaded.
Value OnlineCash() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.ОнлайнКассаУЗБ"_s);
}

QString NotLoaded() { return u"Модуль \"Онлайн касса (Узбекистан)\" не загружен!"_s; }

// The time a check is sent or cancelled at: fixed while the configuration tests itself.
DateTime AttemptTime() {
  if (GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования")))
    return GenTextToDate(u"20190101"_s);
  return Now();
}

Value UnixTime(DateTime moment) { return AppDispatch().Call(u"преобразоватьдатувформатunix", moment); }

void ShowError(const QString& text) { AppDispatch().Call(u"интерфошибка", text); }

}  // namespace

Value uzb_processchequeparams(Value& parameters, bool flag, Value& date) {
  const Value module = OnlineCash();
  if (module.IsEmpty()) return {};
  return module.Call(u"офд_обработатьпараметрызапросадляотмены", ByRef(parameters), flag, ByRef(date));
}

Value uzb_chequenotchanges(Value& record, Value& parameters) {
  const Value module = OnlineCash();
  if (module.IsEmpty()) return {};
  return module.Call(u"офд_чекнеизменился", ByRef(record), ByRef(parameters));
}

bool uzb_createandsendcheque(const Value& check, QString& error_text) {
  const Register kkm = DataModule::Get().GetRegister();
  if (GenToBoolean(kkm.value().Get(u"чекзакрыт"))) return true;
  const Value module = OnlineCash();
  if (module.IsEmpty()) {
    ShowError(NotLoaded());
    return false;
  }
  const bool sale = GenToBoolean(check.Get(u"типчека_продажа"));

  Value current = module.Call(u"sqlite_получитьтекущийчек");
  if (!current.IsEmpty() && GenToInteger(current.Get(u"noanswer")) == 1) {
    module.Call(u"sqlite_удалитьчекутмпоид", current.Get(u"guid"));
    current = Value();
  }
  if (!current.IsEmpty() &&
      check.Get(u"составчека").Call(u"найти", kkm.value().Get(u"номер"), u"НомерЛУККМ"_s).IsEmpty()) {
    uzb_cancelcheque(current, true);
    return true;
  }

  QString kind = sale ? u"ЧекПриход"_s : u"ЧекВозвратПрихода"_s;
  Value parameters = module.Call(u"офд_получитьпараметрызапроса", ByRef(kind));
  if (parameters.IsEmpty()) {
    error_text = GenString(module.Call(u"офд_получитьтекстошибки"));
    return false;
  }
  if (GenToBoolean(uzb_chequenotchanges(current, parameters))) return true;

  const QString query = GenString(module.Call(u"офд_записатьjson", parameters));
  if (GenIsBlankString(query)) {
    error_text = u"Ошибка записи чека в БД перед отправкой"_s;
    return false;
  }
  const Value record = NewObject(u"структура");
  record.Call(u"вставить", u"querytext"_s, query);
  record.Call(u"вставить", u"noanswer"_s, 0);
  record.Call(u"вставить", u"isreturn"_s, sale ? 0 : 1);
  record.Call(u"вставить", u"senddate"_s, UnixTime(AttemptTime()));

  // Sent once: a second request could register the check twice.
  const Value answer = module.Call(u"офд_отправитьзапрос", parameters);
  if (!GenToBoolean(module.Call(u"офд_обработатьответ", answer, ByRef(kind), false))) {
    error_text = GenString(module.Call(u"офд_получитьтекстошибки"));
    return false;
  }
  const Value result = GenGetItem(GenGetItem(answer, u"Ответ"_s), u"result"_s);
  record.Call(u"вставить", u"result"_s, GenString(module.Call(u"офд_записатьjson", result)));
  if (!GenToBoolean(module.Call(u"sqlite_записатьтекущийчек", record))) return false;
  module.Call(u"офд_установитьреквизитычека", result);
  return true;
}

bool uzb_cancelcheque(const Value& record, bool show) {
  const Value module = OnlineCash();
  if (module.IsEmpty()) {
    ShowError(u"Чек не отменен! " + NotLoaded());
    return false;
  }
  module.Call(u"установитьсостояниечека", 0);
  const Value guid = record.Get(u"guid");
  QString query = GenString(record.Get(u"querytext"));
  if (GenIsBlankString(query)) {
    module.Call(u"sqlite_удалитьчекутмпоид", guid);
    return true;
  }
  Value parameters = module.Call(u"офд_прочитатьjson", ByRef(query));
  if (parameters.IsEmpty()) {
    module.Call(u"sqlite_установитьстатустекущегочека_ошибка");
    return false;
  }
  const DateTime moment = AttemptTime();
  Value date = moment;
  const Value cancellation = uzb_processchequeparams(parameters, true, date);
  if (cancellation.IsEmpty()) {
    module.Call(u"sqlite_установитьстатустекущегочека_ошибка");
    return false;
  }
  const Value answer = module.Call(u"офд_отправитьзапрос", cancellation);
  const Value code = answer.IsEmpty() ? Value() : GenGetItem(answer, u"КодОшибки"_s);
  if (code.IsNumber() && GenToInteger(code) == 0) {
    module.Call(u"sqlite_удалитьчекпоид", guid);
    return true;
  }
  module.Call(u"sqlite_записатьчекпоид", guid,
              NewObject(u"структура", u"status,lasttrydate"_s, 1, UnixTime(moment)));
  if (show) ShowError(u"Не удалось выполнить отмену чека."_s);
  return false;
}

}  // namespace tillon::cashier
