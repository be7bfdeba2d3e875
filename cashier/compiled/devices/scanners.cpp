/*
 * Calls the configuration's scanner processings and turns their answers and failures into plain
 * results. scanner_init finds a settings row's processing, initialises it and returns the list
 * item, which the later calls take wrapped as a Register. Those calls look the processing up again
 * each time and give an empty or false result when it is not found. Error texts come from the
 * processing itself, so it must still be registered when they are asked for.
 */
#include "cashier/compiled/devices/scanners.h"

namespace tillon::cashier {
void ReportScannerError(const Value& number, QStringView method_text, const QString& message) {
  AppDispatch().Call(u"интерфошибка",
                     получитьописаниеошибкиисполнения(number, method_text.toString(), message));
}

QString получитьописаниеошибкиисполнения(const Value& number, const Value& method, const Value& description) {
  QString text = u"Ошибка сканера №%п1% при вызове метода \"%п2%\":"_s + GenChar(10) + u"%п3%";
  // The description goes in last, so a placeholder that happens to stand in an error message is
  // shown as it is and not filled.
  text = GenStrReplace(text, u"%п1%"_s, GenString(number));
  text = GenStrReplace(text, u"%п2%"_s, GenString(method));
  return GenStrReplace(text, u"%п3%"_s, GenString(description));
}

Value getscannerform(const Value& key, const Value& number) {
  return FindProcessing(kScanners, key, GenToInteger(number));
}

bool scanner_settings_бул(const QString& file_name, QString& settings) {
  if (file_name.isEmpty()) return false;
  const Value form = SettingsForm(kScanners, file_name);
  if (form.IsEmpty()) return false;
  // The processing edits this copy. The caller's text changes only after a true answer, so a
  // refusal or an error leaves the settings as they were.
  Value value = settings;
  bool answer = false;
  try {
    answer = GenToBoolean(form.Call(u"настройка", ByRef(value)));
  } catch (const Error& error) {
    // No scanner number is known at this stage, so the message carries an empty one.
    ReportScannerError(QString(), u"Настройка", error.Message());
    return false;
  }
  if (answer) settings = GenString(value);
  return answer;
}

Value scanner_init(int32_t row_number, const Value& list_argument, const Value& table_argument) {
  const auto listed = ListDevice(kScanners, u"списоксканеров", u"таблицанастроексканеров", row_number,
                                 list_argument, table_argument, false);
  if (!listed) return {};
  const auto& [list, row, key, file_name, form, item] = *listed;
  const Register scanner(item);
  bool ready = false;
  try {
    ready = GenToBoolean(form.Call(u"инициализация", item.Get(u"номер"), row.Get(u"параметры")));
  } catch (const Error&) {
  }
  if (!ready) {
    // The error text must be fetched before the processing is removed, since
    // scanner_geterrortext_стр finds it through the same register. Afterwards both the processing
    // and the list item go, so a failed scanner leaves no entry.
    AppDispatch().Call(
        u"интерфошибка",
        u"Не удалось инициализировать сканер " + file_name + u": " + scanner_geterrortext_стр(scanner, false),
        u"Ошибка"_s);
    RemoveProcessing(kScanners, key);
    list.Call(u"удалить", item);
    return {};
  }
  // The item is already in the list, so the count is its position: the second scanner gets 2.
  form.Call(u"установитьпараметр", item.Get(u"номер"), u"НомерВСписке"_s, list.Call(u"количество"));
  return item;
}

Value scanner_done(int32_t position, const Value& list_argument) {
  return DoneDevice(kScanners, u"списоксканеров", u"номер", position, list_argument);
}

// The text is returned whether or not it is shown. A missing processing or a failing one gives an
// empty text.
QString scanner_geterrortext_стр(const Register& scanner, bool show) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return {};
  try {
    const QString text = GenString(device->Processing().Call(u"получитьописаниеошибки"));
    if (show) {
      AppDispatch().Call(
          u"интерфошибка",
          u"Ошибка сканера №" + GenString(scanner.value().Get(u"номер")) + u":" + GenChar(10) + text,
          u"Сканер \"" + GenString(scanner.value().Get(u"имяустройства")) + u"\"");
    }
    return text;
  } catch (const Error& error) {
    ReportScannerError(scanner.value().Get(u"номер"), u"ПолучитьОписаниеОшибки", error.Message());
    return {};
  }
}

bool scanner_connect_бул(const Register& scanner, bool show) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return false;
  // No value means the call itself failed, and that text is stored on the scanner's item. An
  // answer of false is a refusal by the scanner, whose own description is shown on request.
  const std::optional<Value> answer = device->Call<Value>(u"подключиться", u"Подключиться");
  if (!answer) {
    scanner.value().Set(u"текстошибки", u"Ошибка при выполнении функции \"Подключиться\""_s);
    return false;
  }
  const bool connected = GenToBoolean(*answer);
  if (!connected && show) scanner_geterrortext_стр(scanner, true);
  return connected;
}

bool scanner_disconnect_бул(const Register& scanner, bool show) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return false;
  const std::optional<Value> answer = device->Call<Value>(u"отключиться", u"Отключиться");
  // A failed call gives false here without writing текстошибки, unlike connecting.
  if (!answer) return false;
  const bool disconnected = GenToBoolean(*answer);
  if (!disconnected && show) scanner_geterrortext_стр(scanner, true);
  return disconnected;
}

Value scanner_getparam(const Register& scanner, QString& name_out) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return {};
  return device->Call<Value>(u"получитьпараметр", u"ПолучитьПараметр", ByRef(name_out)).value_or(Value());
}

void scanner_setparam(const Register& scanner, const QString& name, const Value& value) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return;
  // Both arguments go by reference, so copies keep the processing's changes away from the caller's
  // values.
  QString name_copy = name;
  Value value_copy = value;
  device->Call<Value>(u"установитьпараметр", u"УстановитьПараметр", ByRef(name_copy), ByRef(value_copy));
}

Value scanner_getdriverinfo(const Register& scanner) {
  const auto device = DeviceCall::Find(scanner, kScanners);
  if (!device) return {};
  try {
    return device->Processing().Call(u"получитьинформациюодрайвере", scanner.value().Get(u"номер"));
  } catch (const Error&) {
    // A processing that cannot describe its driver still yields a structure, without a message.
    // Its epf is the device type less the last four characters, so "Scan.epf" gives "Scan".
    const Value info = AppDispatch().Call(u"получитьструктуруинформацииодрайвере");
    const QString type = scanner.DeviceType();
    info.Set(u"epf", GenLeft(type, GenStrLen(type) - 4));
    return info;
  }
}

}  // namespace tillon::cashier
