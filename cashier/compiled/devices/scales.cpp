#include "cashier/compiled/devices/scales.h"

namespace tillon::cashier {
namespace {

// The weighing operations that answer a Boolean and always leave their error text.
bool Weighing(const Register& scales, QStringView method, QStringView method_text, bool show) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return false;
  QString error;
  const std::optional<bool> answer = device->Call<bool>(method, method_text);
  if (!answer) {
    error = u"Ошибка при вызове функции \"" + method_text.toString() + u"\"";
  } else if (!*answer) {
    error = scale_geterrortext_стр(scales, show);
  }
  scales.value().Set(u"текстошибки", error);
  return answer.value_or(false);
}

}  // namespace

Value getscaleform(const Value& key, const Value& number) {
  return FindProcessing(kScales, key, GenToInteger(number));
}

bool scale_settings_бул(const QString& file_name, int32_t number, QString& settings) {
  if (file_name.isEmpty()) return false;
  const Value form = SettingsForm(kScales, file_name);
  if (form.IsEmpty()) return false;
  Value number_value = number;
  Value value = settings;
  bool answer = false;
  try {
    answer = GenToBoolean(form.Call(u"настройка", ByRef(number_value), ByRef(value)));
  } catch (const Error& error) {
    ReportProcessingError(number, u"Настройка", error.Message(), kScales);
    return false;
  }
  if (answer) settings = GenString(value);
  return answer;
}

Value scale_init(int32_t row_number, const Value& list_argument, const Value& table_argument) {
  const auto listed = ListDevice(kScales, u"списоквесов", u"таблицанастроеквесов", row_number, list_argument,
                                 table_argument, true);
  if (!listed) return {};
  const auto& [list, row, key, file_name, form, item] = *listed;
  const Register scales(item);

  bool ready = false;
  try {
    ready = GenToBoolean(form.Call(u"инициализация", scales.DeviceNumber(), row.Get(u"параметры")));
  } catch (const Error&) {
  }
  if (!ready) {
    ShowLanguageMessage(177, file_name + u": " + scale_geterrortext_стр(scales, false), kOmitted, kOmitted,
                        u"Ошибка"_s);
    RemoveProcessing(kScales, key);
    list.Call(u"удалить", item);
    return {};
  }
  form.Call(u"установитьпараметр", scales.DeviceNumber(), u"НомерВСписке"_s, list.Call(u"количество"));
  const Value refresh =
      form.Call(u"получитьпараметр", scales.DeviceNumber(), u"АвтоматическиОбновлятьВесВСинхронномРежиме"_s);
  item.Set(u"обрабатыватьежесекундно", refresh == Value(true));
  return item;
}

Value scale_done(int32_t position, const Value& list_argument) {
  return DoneDevice(kScales, u"списоквесов", u"номерлу", position, list_argument);
}

QString scale_geterrortext_стр(const Register& scales, bool show) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return {};
  try {
    const QString text = GenString(device->Processing().Call(u"получитьописаниеошибки"));
    if (show) {
      AppDispatch().Call(u"интерфошибка", u"Ошибка весов:\n" + text,
                         u"Весы \"" + GenString(scales.value().Get(u"имяустройства")) + u"\"");
    }
    return text;
  } catch (const Error& error) {
    ReportProcessingError(scales.value().Get(u"номер"), u"ПолучитьОписаниеОшибки", error.Message(), kScales);
    return {};
  }
}

bool scale_connect_бул(const Register& scales, bool show) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return false;
  const std::optional<bool> answer = device->Call<bool>(u"подключиться", u"Подключиться");
  if (!answer) scales.value().Set(u"текстошибки", u"Ошибка при выполнении функции \"Подключиться\""_s);
  if (answer && !*answer && show) scale_geterrortext_стр(scales, true);
  return answer.value_or(false);
}

bool scale_disconnect_бул(const Register& scales, bool show) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return false;
  const std::optional<bool> answer = device->Call<bool>(u"отключиться", u"Отключиться");
  if (answer && !*answer && show) scale_geterrortext_стр(scales, true);
  return answer.value_or(false);
}

Value scale_getparam(const Register& scales, QString& name_out) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return {};
  return device->Call<Value>(u"получитьпараметр", u"ПолучитьПараметр", ByRef(name_out)).value_or(Value());
}

void scale_setparam(const Register& scales, const QString& name, const Value& value) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return;
  QString name_copy = name;
  Value value_copy = value;
  device->Call<Ignored>(u"установитьпараметр", u"УстановитьПараметр", ByRef(name_copy), ByRef(value_copy));
}

void scale_beforeoperation(const Register& scales, const QString& text) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return;
  QString copy = text;
  device->Call<Ignored>(u"передвыполнениемоперации", u"ПередВыполнениемОперации", ByRef(copy));
}

void scale_afteroperation(const Register& scales, const QString& text) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return;
  QString copy = text;
  device->Call<Ignored>(u"послевыполненияоперации", u"ПослеВыполненияОперации", ByRef(copy));
}

bool scale_checkstable(const Register& scales) {
  return Weighing(scales, u"проверитьуспокоение", u"ПроверитьУспокоение", false);
}
bool scale_setzero(const Register& scales) {
  return Weighing(scales, u"установитьноль", u"УстановитьНоль", false);
}
bool scale_settare(const Register& scales) {
  return Weighing(scales, u"установитьтару", u"УстановитьТару", false);
}

bool scale_readweight(const Register& scales, bool show) {
  const auto device = DeviceCall::Find(scales, kScales);
  if (!device) return false;
  const bool read = Weighing(scales, u"получитьмассу", u"ПолучитьМассу", show);
  const QString error = GenString(scales.value().Get(u"текстошибки"));
  const Value item = scales.value();
  const Value form = device->Processing();
  if (read) {
    item.Set(u"весполучен", true);
    item.Set(u"масса", form.Get(u"масса"));
    item.Set(u"признактары", form.Get(u"признактары"));
  } else {
    item.Set(u"весполучен", false);
    item.Set(u"масса", 0);
    item.Set(u"признактары", QString());
    if (GenToBoolean(item.Get(u"обрабатыватьежесекундно"))) {
      const Value refresh = form.Call(u"получитьпараметр", scales.DeviceNumber(),
                                      u"АвтоматическиОбновлятьВесВСинхронномРежиме"_s);
      if (!(refresh == Value(true))) {
        item.Set(u"обрабатыватьежесекундно", false);
        AppDispatch().Call(u"интерфошибка",
                           u"Весы \"" + GenString(item.Get(u"имяустройства")) +
                               u"\": ошибка связи.\nЕжесекундное обновление массы отключено");
      }
    }
  }
  item.Set(u"текстошибки", error);
  return read;
}

}  // namespace tillon::cashier
