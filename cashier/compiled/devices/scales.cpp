#include "cashier/compiled/devices/scales.h"

namespace tillon::cashier {
namespace {

// The processing's form from the data module.
Value OpenForm(const QString& path, bool for_settings, const QString& key = {}) {
  const Value data = DataModule::Get().value();
  if (for_settings) return data.Call(u"получитьформувнешнейобработки", path, true);
  return data.Call(u"получитьформувнешнейобработки", path, false, QString(), key);
}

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
  Value form;
  if (HasProcessingCache(kScales)) form = FindProcessing(kScales, file_name, 0);
  if (form.IsEmpty()) {
    const QString path = ProcessingPath(kScales.folder, file_name);
    form = OpenForm(path, true);
    if (form.IsEmpty()) {
      ShowLanguageMessage(225, path, kOmitted, kOmitted, u"Настройка"_s);
      return false;
    }
  }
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
  const Value data = DataModule::Get().value();
  const Value list = list_argument.IsNull() ? data.Get(u"списоквесов") : list_argument;
  const Value table = table_argument.IsNull() ? data.Get(u"таблицанастроеквесов") : table_argument;
  if (row_number < 1 || row_number > GenToInteger(table.Call(u"количество"))) return {};
  const Value row = GenGetItem(table, row_number - 1);
  const QString key = GenString(NewObject(u"УникальныйИдентификатор"));
  const QString file_name = GenString(row.Get(u"имяобработки"));
  const Value form = OpenForm(ProcessingPath(kScales.folder, file_name), false, key);
  if (form.IsEmpty()) {
    ShowLanguageMessage(176, file_name + u": " + GenString(row.Get(u"имяустройства")), kOmitted, kOmitted,
                        u"Ошибка"_s);
    return {};
  }
  const Value item = list.Call(u"добавить");
  item.Set(u"форма", key);
  item.Set(u"номер", row.Get(u"номерстроки"));
  item.Set(u"типустройства", row.Get(u"имяобработки"));
  item.Set(u"номерлу", row.Get(u"лу"));
  item.Set(u"имяустройства", row.Get(u"имяустройства"));
  const Register scales(item);
  AddProcessing(kScales, key, form, scales.Number());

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
