// The clock and the main input field of the adaptive layout: twin steps that differ in their
// names, keys and design-mode look.

#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

struct TextElement {
  QStringView design_name;  // the name it is created under in the designer
  QStringView lookup_name;  // the name it is found under on a by-name form
  QStringView reference;    // the main form's own element
  bool Run::*flag;
  QStringView design_align;  // горизонтальноеположение in the designer
  QStringView design_caption;
  QStringView design_flag;  // the form's flag set in the designer
  QStringView font_key, text_colour_key, background_key, transparent_key, width_key, height_key;
  QStringView record_keys;
};

constexpr TextElement kClock{u"Часы",
                             u"Часы",
                             u"элтчасы",
                             &Run::has_clock,
                             u"центр",
                             u"01.01.0001 00:00",
                             u"часынаформе",
                             u"ЧШрифтЧасов",
                             u"ЧЦветТекстаЧасов",
                             u"ЧЦветФонаЧасов",
                             u"ЧПрозрачныйФон",
                             u"ЧВыравниваниеПоШирине",
                             u"ЧВыравниваниеПоВысоте",
                             u"ЧШрифтЧасов, ЧЦветТекстаЧасов, ЧЦветФонаЧасов, ЧПрозрачныйФон, "
                             u"ЧВыравниваниеПоШирине, ЧВыравниваниеПоВысоте"};

// On a by-name form the field is found as "ГлавноеПолеВвода", the name under which the closing
// steps show or hide it, so that its flag and its visibility concern the same element.
constexpr TextElement kInputField{
    u"ПолеВвода",
    u"ГлавноеПолеВвода",
    u"элтглавноеполеввода",
    &Run::has_input_field,
    u"право",
    u"0",
    u"полевводанаформе",
    u"ПвШрифтПоля",
    u"ПвЦветТекстаПоля",
    u"ПвЦветФонаПоля",
    u"ПвПрозрачныйФон",
    u"ПвВыравниваниеПоШирине",
    u"ПвВыравниваниеПоВысоте",
    u"ПвШрифтПоля, ПвЦветТекстаПоля, ПвЦветФонаПоля, ПвПрозрачныйФон, ПвВыравниваниеПоШирине, "
    u"ПвВыравниваниеПоВысоте"};

void Place(Run& run, const TextElement& kind) {
  const Value elements = run.form.Get(u"элементыформы");
  if (run.mode == Mode::kMainForm) {
    run.element_name = GenString(run.form.Get(kind.reference).Get(u"имя"));
    run.*kind.flag = true;
  } else {
    run.element_name = (run.mode == Mode::kDesign ? kind.design_name : kind.lookup_name).toString();
  }

  const Value font = run.StoredValue(kind.font_key, NewObject(u"шрифт", QString()));
  const Value text_colour = run.StoredValue(kind.text_colour_key, NewObject(u"цвет", 0, 0, 0));
  const Value background = run.StoredValue(kind.background_key, NewObject(u"цвет", 188, 188, 188));
  const bool transparent = run.StoredBoolean(kind.transparent_key, false);
  const QString by_width = run.StoredText(kind.width_key, QString());
  const QString by_height = run.StoredText(kind.height_key, QString());

  Value element;
  switch (run.mode) {
    case Mode::kMainForm:
      element = run.form.Get(kind.reference);
      element.Set(u"порядокотображения", elements.Call(u"количество"));
      break;
    case Mode::kByName:
      element = elements.Call(u"найти", run.element_name);
      if (element.IsEmpty()) {
        LogStoredDataError(u"Не удалось найти элемент «" + run.element_name + u"» на форме!");
        return;
      }
      run.*kind.flag = true;
      element.Set(u"порядокотображения", elements.Call(u"количество"));
      break;
    case Mode::kDesign:
      element = elements.Call(u"добавить", TypeByName(u"Надпись"), run.element_name);
      element.Set(u"горизонтальноеположение",
                  PlatformEnum(u"горизонтальноеположение").Get(kind.design_align));
      element.Set(u"заголовок", kind.design_caption.toString());
      break;
  }
  element.Set(u"ширина", MainSize(run.width));
  element.Set(u"высота", MainSize(run.height));
  element.Set(u"лево", run.left);
  element.Set(u"верх", run.top);
  element.Set(u"прозрачныйфон", transparent);
  element.Set(u"цветфона", background);
  element.Set(u"цветтекста", text_colour);
  element.Set(u"шрифт", font);

  if (run.mode == Mode::kDesign) {
    element.Set(u"автоконтекстноеменю", false);
    element.Set(u"контекстноеменю", elements.Get(u"контекстноеменюэлемента"));
    run.form.Set(kind.design_flag, true);
    RecordDesign(run, element,
                 NewObject(u"структура", kind.record_keys, element.Get(u"шрифт"), element.Get(u"цветтекста"),
                           element.Get(u"цветфона"), element.Get(u"прозрачныйфон"), by_width, by_height));
    return;
  }
  if (run.mode == Mode::kMainForm)
    проверитьналожениегорячихклавиш(run.form, element, run.hot_left, run.hot_top, run.hot_right,
                                    run.hot_bottom);
}

}  // namespace

void PlaceClock(Run& run) { Place(run, kClock); }

void PlaceInputField(Run& run) { Place(run, kInputField); }

}  // namespace tillon::cashier::adaptive
