#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kOrderedFirst[] = {u"индикаторзагрузки", u"часы",  u"составчека",
                                         u"главноеполеввода",  u"часы1", u"составчека1",
                                         u"главноеполеввода1"};

constexpr QStringView kButtonColumns[] = {u"Элемент",     u"Код",        u"Имя",        u"Лево",   u"Верх",
                                          u"Доступность", u"НомерПОС",   u"Функция",    u"Ширина", u"Высота",
                                          u"Картинка",    u"Картинка_н", u"Картинка_нд"};

void Progress(const Value& form, int32_t percent, QStringView text) {
  const Value progress = form.Get(u"формапрогресса");
  progress.Set(u"индикаторзагрузки", percent);
  progress.Set(u"текстсообщения", text.toString());
}

}  // namespace

bool перегрузитьэлементыаи(const Value& form) {
  if (!GenToBoolean(form.Get(u"перегружатьэлементы"))) {
    if (GenToBoolean(form.Get(u"перегружатьфункциикнопок"))) перегрузитьфункциикнопок(form);
    return true;
  }
  Progress(form, 15, u"Запрос элементов");
  const Value elements = form.Get(u"элементыформы");
  for (const QStringView name : kOrderedFirst) elements.Get(name).Set(u"порядокотображения", 1);
  IndicatorManager::Get().Unsubscribe(form);
  const Value predefined = form.Get(u"предопределённыеэлементы");
  const Value doomed = NewObject(u"массив");
  for (const Value element : elements)
    if (predefined.Call(u"найтипозначению", element).IsEmpty()) doomed.Call(u"добавить", element);
  for (const Value element : doomed) elements.Call(u"удалить", element);
  Progress(form, 20, u"Расположение элементов");
  form.Get(u"таблицарежимов").Call(u"очистить");
  form.Get(u"текгорячиеклавиши").Call(u"очистить");
  form.Get(u"структураменю").Get(u"строки").Call(u"очистить");
  form.Set(u"кэшпараметровоформлениягк", Value());
  if (!заполнитьтаблицурежимоваи(form)) return false;
  for (const QStringView flag : {u"отображаютсягк", u"перегружатьменю", u"перегружатьэлементы"})
    form.Set(flag, false);
  return true;
}

bool заполнитьтаблицурежимоваи(const Value& form) {
  const LayoutData data = LayoutData::Get();
  const Value panel = form.Get(u"панель");
  panel.Set(u"текущаястраница", panel.Get(u"страницы").Call(u"получить", 0));
  panel.Set(u"картинка", NewObject(u"картинка"));
  panel.Set(u"цветфона", data.MainBackgroundColour());
  const Value elements = form.Get(u"элементыформы");
  form.Set(u"элтглавноеполеввода", elements.Get(u"главноеполеввода"));
  form.Set(u"элтнадпись_режимобучения", elements.Get(u"надпись_режимобучения"));
  form.Set(u"элтсоставчека", elements.Get(u"составчека"));
  form.Set(u"элтчасы", elements.Get(u"часы"));
  form.Set(u"элтиндикаторзагрузки", elements.Get(u"индикаторзагрузки"));
  form.Set(u"режим", data.GraphicMode());
  form.Get(u"элтсоставчека").Get(u"колонки").Call(u"очистить");
  form.Set(u"числоколонок_гк", 0);
  form.Set(u"числострок_гк", 0);

  const bool placed = добавитьэлементы(form);
  if (placed) {
    const Value filter = NewObject(u"структура");
    filter.Call(u"вставить", u"Функция");
    HotKeyPass(form, filter);
    const Value modes = form.Get(u"таблицарежимов");
    modes.Call(u"вставить", u"Колонки", form.Get(u"колонкисоставачека").Call(u"скопировать"));
    modes.Call(u"вставить", u"Кнопки", form.Get(u"кнопки"));
    modes.Call(u"вставить", u"ГорячиеКлавиши", form.Get(u"текгорячиеклавиши").Call(u"скопировать"));
    form.Call(u"создатьструктуругк", form.Get(u"структураменю").Get(u"строки"));
    modes.Call(u"вставить", u"СтруктураМеню", form.Get(u"структураменю").Call(u"скопировать"));
    modes.Call(u"вставить", u"Фон", NewObject(u"картинка"));
    Value width = 0;
    Value height = 0;
    ScreenSize(width, height);
    modes.Call(u"вставить", u"Ширина", width);
    modes.Call(u"вставить", u"Высота", height);
    int32_t number = 0;
    while (!elements.Call(u"найти", u"ПолеКартинки_" + QString::number(number)).IsEmpty()) ++number;
    const QString name = u"ПолеКартинки_" + FormatNumber(number, u"ЧГ=;ЧН=");
    form.Set(u"альтернативныйэлемент", elements.Call(u"добавить", TypeByName(u"ПолеКартинки"), name));
    modes.Call(u"вставить", u"АльтернативныйЭлемент", form.Get(u"альтернативныйэлемент"));
  }

  const HookName after{u"ProtectedModules.ЗаполнитьТаблицуРежимовАИ.ПостОбработка",
                       u"protectedmodules_заполнитьтаблицурежимоваи_постобработка"};
  return PostProcess(FindHook(after, form), placed, form);
}

bool добавитьэлементы(const Value& form) {
  form.Get(u"кнопкинапанели").Call(u"очистить");
  const LayoutData data = LayoutData::Get();
  const int32_t resolution = data.ScreenResolution();
  if (resolution < 0 || resolution > 2) return false;
  const Value columns = NewObject(u"таблицазначений");
  columns.Get(u"колонки").Call(u"добавить", u"ИмяЭлемента");
  form.Set(u"колонкисоставачека", columns);
  const Value buttons = NewObject(u"таблицазначений");
  for (const QStringView column : kButtonColumns) buttons.Get(u"колонки").Call(u"добавить", column);
  form.Set(u"кнопки", buttons);
  form.Set(u"элементыотображениякартинки", NewObject(u"массив"));
  const int32_t version = data.InterfaceVersion(u"АИ");
  расположитьэлементынаформеаи(form, 1, StoredFormParameters(), version);
  return true;
}

void перегрузитьфункциикнопок(const Value& form) {
  form.Set(u"перегружатьфункциикнопок", false);
  const Value buttons = form.Get(u"кнопки");
  if (GenToInteger(buttons.Call(u"количество")) == 0) return;
  const LayoutData data = LayoutData::Get();
  for (const Value row : buttons) {
    const Value function = row.Get(u"функция");
    if (function.IsEmpty()) continue;
    Value code = GenToInteger(function.Get(u"код"));
    QString name;
    QString text;
    const Value layout = data.KeyboardLayout(code);
    if (!layout.IsEmpty()) {
      name = GenString(layout.Get(u"наименование"));
      text = GenString(layout.Get(u"функция"));
    }
    function.Set(u"наименование", name);
    function.Set(u"функция", text);
  }
}

}  // namespace tillon::cashier
