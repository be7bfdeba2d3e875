#include "cashier/compiled/devices/params_by_date.h"

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/hooks.h"
#include "platform/core/clock.h"

namespace tillon::cashier {
namespace {

// The common register parameters as a document, or nothing when the text is blank or unreadable.
std::optional<Value> ReadDocument() {
  const QString text = GenString(DataModule::Get().value().Get(u"общиепараметрыккм_json"));
  if (GenIsBlankString(text)) return std::nullopt;
  try {
    return AppDispatch().Get(u"json").Call(u"прочитатьтекствформатеjson", text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The plans of the first register element of that number; nothing when the document has none.
std::optional<Value> PlansOf(const Value& document, int32_t number) {
  const int32_t count = GenToInteger(document.Call(u"количество"));
  for (int32_t i = 0; i < count; ++i) {
    const Value element = GenGetItem(document, i);
    const Value kkm = GenGetItem(element, u"kkm"_s);
    if (kkm.IsEmpty() || !kkm.IsNumber() || GenToInteger(kkm) != number) continue;
    const Value plans = GenGetItem(element, u"paramsByDate"_s);
    if (plans.IsEmpty()) return std::nullopt;
    return plans;
  }
  return std::nullopt;
}

// The settings row of the register, and its settings structure, or nothing.
struct SettingsRow {
  Value row;
  Value settings;
};
std::optional<SettingsRow> SettingsOf(const Register& kkm) {
  const Value table = DataModule::Get().value().Get(u"таблицанастроекккм");
  const Value row = table.Call(u"найти", kkm.value().Get(u"номер"), u"НомерСтроки");
  if (row.IsEmpty()) return std::nullopt;
  const Value settings = AppDispatch().Call(u"значениестрокивнутр", row.Get(u"параметры"));
  if (settings.IsEmpty()) return std::nullopt;
  return SettingsRow{row, settings};
}
void StoreSettings(const SettingsRow& settings) {
  settings.row.Set(u"параметры", AppDispatch().Call(u"значениевстрокувнутр", settings.settings));
  DataModule::Get().value().Call(u"записатьреквизитыврегистр", u"ТаблицаНастроекККМ");
}

// The bits of `a` and `b` by the configuration's functions of base-2 texts.
Value Bits(QStringView operation, const Value& a, const Value& b) {
  const Value global = AppDispatch();
  return global.Call(u"bintodec",
                     global.Call(operation, global.Call(u"dectobin", a), global.Call(u"dectobin", b)));
}

// Re-registers the fiscal drive for the plan's tax system when it lacks it.
bool Reregister(const Register& kkm, const Value& plan, QString& error_text) {
  int32_t code = 0;
  const Value info = fngetfiscalizationinfo(kkm, code);
  if (info.IsEmpty()) {
    if (code <= 0) return true;
    error_text =
        u"Ошибка получения параметров ФН перед перерегистрацией: " + kkm_geterrortext_стр(kkm, false);
    return false;
  }
  if (!GenToBoolean(info.Call(u"свойство", u"TaxType"))) return true;
  const Value ts = plan.Get(u"ts");
  if (GenToInteger(Bits(u"binand", ts, info.Get(u"TaxType"))) != 0) return true;
  info.Set(u"TaxType", Bits(u"binor", info.Get(u"TaxType"), ts));
  info.Call(u"вставить", u"RegistrationReasonCode", 3);
  const Value global = AppDispatch();
  global.Call(
      u"интерфошибка",
      u"Внимание! Не отключайте питание компьютера и ККМ. Сейчас будет выполнена перерегистрация ФН"_s,
      u"Внимание!"_s);
  if (!fnbuildreregistrationreport_бул(kkm, info, true)) {
    error_text = kkm_geterrortext_стр(kkm, false);
    return false;
  }
  changeparamsbydate(kkm.Number(), NewObject(u"структура", u"reregistration", false),
                     plan.Get(u"begindate").ToDate());
  if (const auto settings = SettingsOf(kkm)) {
    settings->settings.Call(u"вставить", u"СНО", ts);
    StoreSettings(*settings);
  }
  global.Call(u"интерфошибка", u"Перерегистрация ФН успешно выполнена!"_s);
  return true;
}

}  // namespace

Value getparamsbydate(int32_t number, DateTime moment) {
  const Value record = NewObject(u"структура", u"beginDate, ts, notax, reregistration",
                                 GenTextToDate(u"00010101"_s), 0, Value(), false);
  if (!GenToBoolean(DataModule::Get().value().Get(u"использоватьобщиепараметрыккм"))) return record;
  const std::optional<Value> document = ReadDocument();
  if (!document) return record;
  const std::optional<Value> plans = PlansOf(*document, number);
  if (!plans) return record;

  Value chosen;
  double best = GenTextToDate(u"00010101"_s).ToDays();
  const double asked = moment.ToDays();
  const int32_t count = GenToInteger(plans->Call(u"количество"));
  for (int32_t i = 0; i < count; ++i) {
    const Value plan = GenGetItem(*plans, i);
    const double date = GenGetItem(plan, u"date"_s).ToDate().ToDays();
    if (date <= asked && date >= best) {
      chosen = plan;
      best = date;
    }
  }
  if (chosen.IsEmpty()) return record;
  record.Set(u"begindate", GenGetItem(chosen, u"date"_s).ToDate());
  record.Set(u"ts", GenGetItem(chosen, u"ts"_s));
  // The plan is a correspondence as the configuration's JSON reader makes it: a key it lacks reads
  // as Неопределено.
  if (const Value notax = GenGetItem(chosen, u"notax"_s); !notax.IsEmpty())
    record.Set(u"notax", notax == Value(true) ? 1 : 0);
  record.Set(u"reregistration", GenGetItem(chosen, u"reregistration"_s) == Value(true));
  return record;
}

int32_t gettaxsystembydate_инт(int32_t number, DateTime moment) {
  const Value ts = getparamsbydate(number, moment).Get(u"ts");
  return ts.IsEmpty() ? 0 : GenToInteger(ts);
}

void changeparamsbydate(int32_t number, const Value& values, DateTime moment) {
  const std::optional<Value> document = ReadDocument();
  if (!document) return;
  if (const std::optional<Value> plans = PlansOf(*document, number)) {
    const int32_t count = GenToInteger(plans->Call(u"количество"));
    for (int32_t i = 0; i < count; ++i) {
      const Value plan = GenGetItem(*plans, i);
      if (GenGetItem(plan, u"date"_s).ToDate() != moment) continue;
      for (const Value item : values) plan.Call(u"вставить", item.Get(u"Ключ"), item.Get(u"Значение"));
      break;
    }
  }
  QString text;
  try {
    text = GenString(AppDispatch().Get(u"json").Call(u"записатьтекствформатеjson", *document));
  } catch (const Error&) {
  }
  if (GenIsBlankString(text)) return;
  const Value data = DataModule::Get().value();
  data.Set(u"общиепараметрыккм_json", text);
  data.Call(u"записатьреквизитыврегистр", u"ОбщиеПараметрыККМ_json");
}

bool changekkmparamsbydate_бул(const Register& kkm, QString& error_text, DateTime moment) {
  const Value plan = getparamsbydate(kkm.Number(), moment);
  if (!GenValueIsFilled(plan.Get(u"begindate"))) return true;
  bool result = true;
  const Value notax = plan.Get(u"notax");
  if (!notax.IsEmpty()) {
    const int32_t wanted = GenToInteger(notax);
    if (wanted != kkm_getintparam_инт(kkm, u"БезНДС"_s, 0)) {
      kkm_setparam(kkm, u"БезНДС"_s, wanted);
      if (const auto settings = SettingsOf(kkm)) {
        settings->settings.Call(u"вставить", u"БезНДС", wanted != 0);
        StoreSettings(*settings);
      }
    }
  }
  if (GenToBoolean(plan.Get(u"reregistration")) && !Reregister(kkm, plan, error_text)) result = false;
  return result;
}

Value beforeopensession(Value& kkm) {
  const HookName before{u"ProtectedModules.BeforeOpenSession.ПредОбработка"};
  if (auto taken = PreProcess(FindHook(before), ByRef(kkm))) return *taken;
  QString text;
  bool ok = changekkmparamsbydate_бул(Register(kkm), text, Now());
  if (!ok) {
    const Value answer =
        AppDispatch().Call(u"интерфвопросданет", u"Выполнить открытие смены?\n" + text, u"Нет"_s);
    if (GenString(answer) == u"Да") ok = true;
  }
  return ok;
}

}  // namespace tillon::cashier
