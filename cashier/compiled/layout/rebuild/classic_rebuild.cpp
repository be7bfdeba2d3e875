#include "cashier/compiled/layout/classic/classic_layout.h"
#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/runtime/hooks.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

// The elements whose display order a rebuild resets first, so that what it adds comes after them.
constexpr QStringView kOrderedFirst[] = {u"индикаторзагрузки", u"часы",  u"составчека",
                                         u"главноеполеввода",  u"часы1", u"составчека1",
                                         u"главноеполеввода1"};

void Progress(const Value& form, int32_t percent, QStringView text) {
  const Value progress = form.Get(u"формапрогресса");
  progress.Set(u"индикаторзагрузки", percent);
  progress.Set(u"текстсообщения", text.toString());
}

// Deletes what the form was not designed with, once the walk over its elements has ended.
void DeleteDynamicElements(const Value& form) {
  const Value elements = form.Get(u"элементыформы");
  const Value predefined = form.Get(u"предопределённыеэлементы");
  const Value doomed = NewObject(u"списокзначений");
  for (const Value element : elements) {
    if (predefined.Call(u"найтипозначению", element).IsEmpty()) doomed.Call(u"добавить", element);
  }
  for (const Value item : doomed) elements.Call(u"удалить", item.Get(u"значение"));
}

}  // namespace

void HotKeyPass(const Value& form, const Value& button_filter) {
  const Value buttons = form.Get(u"кнопки");
  const Value hot_keys = form.Get(u"текгорячиеклавиши");
  for (const Value row : buttons.Call(u"найтистроки", button_filter)) {
    if (GenLeft(GenString(row.Get(u"имя")), 4) != u"дкл_") {
      buttons.Call(u"удалить", row);
    } else {
      hot_keys.Call(u"добавить").Set(u"кнопка", row.Get(u"элемент"));
    }
  }
}

bool reloadelements(const Value& form) {
  if (!GenToBoolean(form.Get(u"перегружатьэлементы"))) return true;
  form.Get(u"таблицарежимов").Call(u"очистить");
  const Value filter = NewObject(u"структура");
  filter.Call(u"вставить", u"Функция");
  Progress(form, 15, u"Запрос элементов");
  const Value elements = form.Get(u"элементыформы");
  for (const QStringView name : kOrderedFirst) elements.Get(name).Set(u"порядокотображения", 1);
  DeleteDynamicElements(form);
  Progress(form, 20, u"Расположение элементов");
  form.Get(u"текгорячиеклавиши").Call(u"очистить");
  form.Get(u"структураменю").Get(u"строки").Call(u"очистить");
  form.Set(u"элементыотображениякартинки", NewObject(u"массив"));
  form.Set(u"кэшпараметровоформлениягк", Value());

  if (!заполнитьтаблицурежимов(form, filter)) return false;
  const int32_t count = GenToInteger(elements.Call(u"количество"));
  elements.Get(u"главноеполеввода").Set(u"порядокотображения", count * 4);
  elements.Get(u"главноеполеввода1").Set(u"порядокотображения", count * 4 + 1);
  for (const QStringView flag : {u"отображаютсягк", u"перегружатьменю", u"перегружатьэлементы"})
    form.Set(flag, false);
  return true;
}

bool заполнитьтаблицурежимов(const Value& form, const Value& button_filter) {
  const LayoutData data = LayoutData::Get();
  const Value modes = form.Get(u"таблицарежимов");
  const Value keys = data.HotKeyParameters().Call(u"найти", data.GraphicMode(), u"ГрафическийРежим");
  if (!keys.IsEmpty()) {
    form.Set(u"числоколонок_гк", keys.Get(u"числоколонок"));
    form.Set(u"числострок_гк", keys.Get(u"числострок"));
  }
  const Value panel = form.Get(u"панель");
  panel.Set(u"текущаястраница", panel.Get(u"страницы").Call(u"получить", 0));
  const Value elements = form.Get(u"элементыформы");
  form.Set(u"элтглавноеполеввода", elements.Get(u"главноеполеввода"));
  form.Set(u"элтнадпись_режимобучения", elements.Get(u"надпись_режимобучения"));
  form.Set(u"элтсоставчека", elements.Get(u"составчека"));
  form.Set(u"элтчасы", elements.Get(u"часы"));
  form.Set(u"элтиндикаторзагрузки", elements.Get(u"индикаторзагрузки"));
  form.Call(u"заргузитьэлементыинтерфейса", data.GraphicMode());
  modes.Call(u"вставить", u"Координаты", form.Get(u"координаты").Call(u"скопировать"));
  modes.Call(u"вставить", u"Колонки", form.Get(u"колонкисоставачека").Call(u"скопировать"));
  form.Set(u"режим", data.GraphicMode());
  const Value frame_types = PlatformEnum(u"типрамкиэлементауправления");
  form.Set(u"рамкавогнутая", NewObject(u"рамка", frame_types.Get(u"вдавленная"), 2));
  form.Set(u"рамкавыпуклая", NewObject(u"рамка", frame_types.Get(u"выпуклая"), 2));
  const Value table = form.Get(u"элтсоставчека");
  table.Get(u"колонки").Call(u"очистить");

  const bool placed = putelements(form, false);
  if (placed) {
    HotKeyPass(form, button_filter);
    const Value buttons = form.Get(u"кнопки");
    modes.Call(u"вставить", u"Кнопки", buttons);
    form.Call(u"создатьструктуругк", form.Get(u"структураменю").Get(u"строки"));
    modes.Call(u"вставить", u"ГорячиеКлавиши", form.Get(u"текгорячиеклавиши").Call(u"скопировать"));
    modes.Call(u"вставить", u"СтруктураМеню", form.Get(u"структураменю").Call(u"скопировать"));
    Value width = 0;
    Value height = 0;
    const Value background = AppDispatch().Call(u"получитькартинкупоразрешению", u"пл_Регистрация",
                                                data.GraphicMode(), ByRef(width), ByRef(height));
    modes.Call(u"вставить", u"Фон", background);
    modes.Call(u"вставить", u"Ширина", width);
    modes.Call(u"вставить", u"Высота", height);
    panel.Set(u"картинка", modes.Call(u"получить", u"Фон"));
    const Value alternative = GenToInteger(buttons.Call(u"количество")) == 0
                                  ? form.Get(u"элтглавноеполеввода")
                                  : GenGetItem(elements, GenGetItem(buttons, 0).Get(u"элемент"));
    modes.Call(u"вставить", u"АльтернативныйЭлемент", alternative);
    form.Set(u"альтернативныйэлемент", modes.Call(u"получить", u"АльтернативныйЭлемент"));
    table.Call(u"установитьдействие", u"ПриАктивизацииСтроки", form.Get(u"приактивизациистрокисоставачека"));
    table.Call(u"установитьдействие", u"ПриВыводеСтроки", form.Get(u"привыводестрокисоставачека"));
  }

  const HookName after{u"ProtectedModules.ЗаполнитьТаблицуРежимов.ПостОбработка",
                       u"mainformdesign_заполнитьтаблицурежимов_постобработка"};
  return PostProcess(FindHook(after, form), placed, form, button_filter);
}

}  // namespace tillon::cashier
