// The load indicator of the adaptive layout: its stored parameters (keys "Из…"), its element by
// mode, and its size, place, frame, colours, font, orientation and display style.

#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

constexpr QStringView kStandardName = u"ИндикаторЗагрузки";

// The element of the mode; empty when the by-name form has none (logged).
Value IndicatorElement(Run& run) {
  const Value elements = run.form.Get(u"элементыформы");
  switch (run.mode) {
    case Mode::kMainForm: {
      const Value element = run.form.Get(u"элтиндикаторзагрузки");
      element.Set(u"порядокотображения", elements.Call(u"количество"));
      return element;
    }
    case Mode::kByName: {
      const Value element = elements.Call(u"найти", run.element_name);
      if (element.IsEmpty()) {
        LogStoredDataError(u"Не удалось найти элемент «" + run.element_name + u"» на форме!");
        return {};
      }
      run.has_indicator = true;
      element.Set(u"порядокотображения", elements.Call(u"количество"));
      return element;
    }
    case Mode::kDesign: break;
  }
  return elements.Call(u"добавить", TypeByName(u"Индикатор"), run.element_name);
}

}  // namespace

void PlaceLoadIndicator(Run& run) {
  if (run.mode == Mode::kMainForm) {
    run.element_name = GenString(run.form.Get(u"элтиндикаторзагрузки").Get(u"имя"));
    run.has_indicator = true;
  } else {
    run.element_name = kStandardName.toString();
  }

  const Value font = run.StoredValue(u"ИзШрифтИндикатора", NewObject(u"шрифт", QString()));
  const bool transparent = run.StoredBoolean(u"ИзПрозрачныйФон", true);
  const bool percent = run.StoredBoolean(u"ИзОтображатьПроценты", true);
  const Value background = run.StoredValue(u"ИзЦветФонаИндикатора", NewObject(u"цвет", 238, 238, 238));
  const QString orientation = run.StoredText(u"ИзОриентация", u"Авто"_s);
  const QString style = run.StoredText(u"ИзСтильОтображения", u"Плавный"_s);
  const FrameSetting frame = ReadFrame(run, u"ИзТипРамки", u"ИзТолщинаРамки");
  const Value frame_colour = run.StoredValue(u"ИзЦветРамки", NewObject(u"цвет", 0, 0, 0));
  const QString by_width = run.StoredText(u"ИзВыравниваниеПоШирине", QString());
  const QString by_height = run.StoredText(u"ИзВыравниваниеПоВысоте", QString());

  const Value element = IndicatorElement(run);
  if (element.IsEmpty()) return;
  element.Set(u"ширина", MainSize(run.width));
  element.Set(u"высота", MainSize(run.height));
  element.Set(u"лево", run.left);
  element.Set(u"верх", run.top);
  element.Set(u"рамка", NewFrame(run, frame));
  element.Set(u"прозрачныйфон", transparent);
  element.Set(u"отображатьпроценты", percent);
  element.Set(u"ориентация", Lookup(run.orientations, orientation));
  element.Set(u"стильотображения", Lookup(run.smoothing_modes, style));
  element.Set(u"цветрамки", frame_colour);
  element.Set(u"цветфона", background);
  element.Set(u"шрифт", font);

  if (run.mode == Mode::kDesign) {
    element.Set(u"автоконтекстноеменю", false);
    element.Set(u"контекстноеменю", run.form.Get(u"элементыформы").Get(u"контекстноеменюэлемента"));
    run.form.Set(u"индикаторзагрузкинаформе", true);
    const Value effective = NewObject(
        u"структура",
        u"ИзШрифтИндикатора, ИзПрозрачныйФон, ИзОтображатьПроценты, ИзЦветФонаИндикатора, ИзОриентация, "
        u"ИзСтильОтображения, ИзТипРамки, ИзТолщинаРамки, ИзЦветРамки, ИзВыравниваниеПоШирине, "
        u"ИзВыравниваниеПоВысоте",
        element.Get(u"шрифт"), element.Get(u"прозрачныйфон"), element.Get(u"отображатьпроценты"),
        element.Get(u"цветфона"), orientation, style, frame.type, frame.thickness, element.Get(u"цветрамки"),
        by_width, by_height);
    RecordDesign(run, element, effective);
    element.Set(u"значение", 50);
    return;
  }
  if (run.mode == Mode::kMainForm)
    проверитьналожениегорячихклавиш(run.form, element, run.hot_left, run.hot_top, run.hot_right,
                                    run.hot_bottom);
}

}  // namespace tillon::cashier::adaptive
