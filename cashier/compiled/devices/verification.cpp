#include "cashier/compiled/devices/verification.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kSettingsTitle = u"Настройка";
constexpr QStringView kInitTitle = u"Инициализация способа верификации";
constexpr QStringView kDoneTitle = u"Деинициализация способа верификации";
constexpr QStringView kNumberTitle = u"Получение номера для транзакции";
constexpr QStringView kCodeTitle = u"Отправка кода подтверждения";

// The configuration's error dialog; the title goes by reference, as the configuration declares it.
void ShowError(const QString& text, QStringView title) {
  QString title_text = title.toString();
  AppDispatch().Call(u"интерфошибка", text, ByRef(title_text));
}

QString FailureText(QStringView what, const QString& name, const Error& error) {
  return what + name + GenChar(10) + error.Message();
}

// How an operation that finds nothing cached opens the processing: created as initialisation does,
// or as its form.
enum class Opening { kCreate, kForm };

// The cached processing, else the one opened from its file for this call. Nothing, after the
// cashier was told, when the file cannot be opened.
std::optional<Value> Processing(const QString& name, Opening opening, QStringView title) {
  if (Value cached = получитьформуобработки(name); !cached.IsEmpty()) return cached;
  try {
    const QString path = ProcessingPath(kVerification.folder, name);
    return opening == Opening::kCreate ? CreateProcessing(path) : OpenProcessingForm(path);
  } catch (const Error&) {
    ShowError(u"Не удалось найти форму обработки " + name, title);
    return std::nullopt;
  }
}

bool NameIsBlank(const QString& name, QStringView title) {
  if (!GenIsBlankString(name)) return false;
  ShowError(u"Имя обработки не может быть пустым!"_s, title);
  return true;
}

}  // namespace

Value получитьформуобработки(const QString& name) { return FindProcessing(kVerification, name, 0); }

void настройка(const QString& name, QString& settings) {
  const std::optional<Value> processing = Processing(name, Opening::kForm, kSettingsTitle);
  if (!processing) return;
  try {
    processing->Call(u"настройка", ByRef(settings));
  } catch (const Error& error) {
    ShowError(FailureText(u"Ошибка вызова процедуры настройки в обработке ", name, error), kSettingsTitle);
  }
}

bool инициализировать(const Value& parameters) {
  const QString name = GenString(GenGetItem(parameters, u"name"_s));
  if (NameIsBlank(name, kInitTitle)) return false;
  const std::optional<Value> processing = Processing(name, Opening::kCreate, kInitTitle);
  if (!processing) return false;
  bool ready = false;
  try {
    ready = GenToBoolean(processing->Call(u"инициализировать", GenGetItem(parameters, u"settings"_s)));
  } catch (const Error&) {
    ready = false;
  }
  if (!ready) return false;
  const Value row = DataModule::Get().value().Get(u"списокспособовверификации").Call(u"добавить");
  row.Set(u"типустройства", name);
  row.Set(u"имяустройства", GenGetItem(parameters, u"displayName"_s));
  AddProcessing(kVerification, name, *processing, 0);
  return true;
}

bool деинициализировать(const QString& name) {
  if (NameIsBlank(name, kDoneTitle)) return false;
  const Value processing = получитьформуобработки(name);
  if (processing.IsEmpty()) return true;
  bool done = false;
  try {
    done = GenToBoolean(processing.Call(u"деинициализировать"));
  } catch (const Error&) {
    done = false;
  }
  // The row that initialisation listed stays: the configuration's list is its own.
  if (done) RemoveProcessing(kVerification, name);
  return done;
}

int32_t получитьномердлятранзакции(const QString& name) {
  const std::optional<Value> processing = Processing(name, Opening::kCreate, kNumberTitle);
  if (!processing) return 0;
  try {
    return GenToInteger(processing->Call(u"номеробработки"));
  } catch (const Error& error) {
    ShowError(FailureText(u"Ошибка получения номера обработки ", name, error), kNumberTitle);
    return 0;
  }
}

bool отправитькодподтверждения(const QString& name, Value& value, const Value& copy) {
  const std::optional<Value> processing = Processing(name, Opening::kForm, kCodeTitle);
  if (!processing) return false;
  Value third = copy;
  try {
    return GenToBoolean(processing->Call(u"отправитькодподтверждения", ByRef(value), ByRef(third)));
  } catch (const Error& error) {
    ShowError(FailureText(u"Ошибка вызова процедуры отправки кода подтверждения в обработке ", name, error),
              kCodeTitle);
    return false;
  }
}

}  // namespace tillon::cashier
