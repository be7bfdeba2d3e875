// Pictures of the adaptive layout: a picture field under the first free name "Картинка_" + n, or
// the background of the whole form; fields that show the goods picture join the form's list.

#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

constexpr QStringView kPrefix = u"Картинка_";

// From the row's own number ("Картинка_3" starts at 3, a name without "_" at 0) up to the first
// that no element of the form bears.
QString FreeName(const Run& run) {
  const QString number_line =
      GenStrGetLine(GenStrReplace(GenString(run.row.Get(u"имя")), u"_"_s, u"\n"_s), 2);
  int32_t number = GenIsBlankString(number_line) ? 0 : общчисло_инт(number_line);
  const Value elements = run.form.Get(u"элементыформы");
  while (!elements.Call(u"найти", kPrefix + QString::number(number)).IsEmpty()) ++number;
  return kPrefix + QString::number(number);
}

void LogNotFound(const Run& run, int32_t code) {
  LogStoredDataError(u"Не удалось найти картинку по коду " + FormatNumber(code, u"ЧГ=;ЧН=") + u" элемента «" +
                     run.element_name + u"»!");
}

// Puts the picture on the form's panel, or logs that there is none.
void SetBackground(const Run& run, const Value& picture, const Value& size, int32_t code) {
  const Value panel = run.form.Get(u"панель");
  panel.Set(u"размеркартинки", size);
  if (picture.IsEmpty()) {
    LogNotFound(run, code);
  } else {
    panel.Set(u"картинка", picture);
  }
}

}  // namespace

void PlacePicture(Run& run) {
  run.element_name = FreeName(run);

  int32_t code = 0;
  if (const std::optional<Value> stored = run.Stored(u"КарКодКартинки"))
    code = std::max(общчисло_инт(*stored), 0);
  QString size_text = run.StoredText(u"КарРазмерКартинки", u"АвтоРазмер"_s);
  if (run.Stored(u"КарРазмерКартинки") && Lookup(run.picture_sizes, size_text).IsEmpty()) {
    LogStoredDataError(u"Не удалось прочитать параметр «КарРазмерКартинки» элемента «" + run.element_name +
                       u"»!");
    size_text = u"АвтоРазмер"_s;
  }
  const bool background = run.StoredBoolean(u"КарСделатьФоном", false);
  const bool goods_picture = run.StoredBoolean(u"КарКартинкаТовара", false);
  const bool transparent = run.StoredBoolean(u"КарПрозрачныйФон", false);
  const QString by_width = run.StoredText(u"КарВыравниваниеПоШирине", QString());
  const QString by_height = run.StoredText(u"КарВыравниваниеПоВысоте", QString());

  const Value picture = code != 0 ? AppDispatch().Call(u"получитькартинкупокоду", code) : Value();
  const Value size = Lookup(run.picture_sizes, size_text);

  if (run.mode != Mode::kDesign && background) return SetBackground(run, picture, size, code);

  const Value elements = run.form.Get(u"элементыформы");
  const Value field = elements.Call(u"добавить", TypeByName(u"ПолеКартинки"), run.element_name);
  field.Set(u"ширина", std::max(GenToInteger(field.Get(u"ширина")), run.width));
  field.Set(u"высота", std::max(GenToInteger(field.Get(u"высота")), run.height));
  field.Set(u"лево", run.left);
  field.Set(u"верх", run.top);
  field.Set(u"текстневыбраннойкартинки", run.caption);
  field.Set(u"прозрачныйфон", transparent);
  if (run.mode == Mode::kDesign) field.Set(u"цветфона", NewObject(u"цвет", 235, 210, 210));
  field.Set(u"размеркартинки", size);
  if (picture.IsEmpty()) {
    LogNotFound(run, code);
  } else {
    field.Set(u"картинка", picture);
  }
  if (background) {
    field.Set(u"видимость", false);
    SetBackground(run, picture, size, code);
  }
  field.Set(u"автоконтекстноеменю", false);

  if (run.mode == Mode::kDesign) {
    field.Set(u"контекстноеменю", elements.Get(u"контекстноеменюэлемента"));
    RecordDesign(run, field,
                 NewObject(u"структура",
                           u"КарКодКартинки, КарРазмерКартинки, КарСделатьФоном, КарКартинкаТовара, "
                           u"КарПрозрачныйФон, КарВыравниваниеПоШирине, КарВыравниваниеПоВысоте",
                           code, size_text, background, goods_picture, transparent, by_width, by_height));
    return;
  }
  if (goods_picture) run.form.Get(u"элементыотображениякартинки").Call(u"добавить", field);
  if (run.mode == Mode::kMainForm)
    проверитьналожениегорячихклавиш(run.form, field, run.hot_left, run.hot_top, run.hot_right,
                                    run.hot_bottom);
}

}  // namespace tillon::cashier::adaptive
