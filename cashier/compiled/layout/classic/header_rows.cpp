// The walk of the form's coordinates table: the check table and the input field where the table
// puts them, and the labels of the first two header rows with their separator.

#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::classic {
namespace {

constexpr QStringView kIndicatorPrefix = u"Индикатор_";

// The indicator a header field names: "Индикатор_" and a digit; only the last character counts.
void FindIndicator(Run& run, const QString& name) {
  // Ten is the length of the prefix, so the two must change together. The comparison is
  // case-sensitive. The flag is set afresh on each call, so it needs no clearing between rows.
  run.is_indicator = GenLeft(name, 10) == kIndicatorPrefix;
  if (!run.is_indicator) return;
  Value last = GenRight(name, 1);
  const int32_t number =
      static_cast<int32_t>(std::trunc(GenToFloat(AppDispatch().Call(u"общчисло", ByRef(last))).ToDouble()));
  // The digit counts from one and the settings from zero: "Индикатор_3" needs at least three
  // settings and reads item 2. For a digit out of range is_indicator stays true while the name
  // stays empty, so the label is still made but Subscribe passes over it.
  if (number > 0 && GenToInteger(run.indicator_settings.Call(u"количество")) >= number) {
    const Value setting = run.indicator_settings.Call(u"получить", number - 1);
    run.indicator_name = GenString(GenGetItem(setting, u"name"_s));
    run.indicator_presentation = GenString(GenGetItem(setting, u"displayName"_s));
  }
}

// Rows 1 and 2: the element takes the row's place only when it has an area.
void PlaceMain(const Value& element, const Value& row) {
  // Here "право" is taken as the width itself, while HeaderRow reads it as a right edge.
  const int32_t width = GenToInteger(row.Get(u"право"));
  const int32_t height = GenToInteger(row.Get(u"высота"));
  // The product is taken in 64 bits so that large sizes cannot overflow. A zero size leaves the
  // placement that PlaceMainElements gave earlier.
  if (static_cast<int64_t>(width) * height <= 0) return;
  element.Set(u"ширина", width);
  element.Set(u"высота", height);
  element.Set(u"лево", row.Get(u"лево"));
  element.Set(u"верх", row.Get(u"верх"));
}

// Rename must come first among the label's steps: it sets run.original_name, which the data path,
// the caption and the picture are looked up by.
void HeaderRow(Run& run, const Value& row, bool second) {
  // The first header row reached in editing gives the separator its place; later rows find the
  // flag set and bind to that same element.
  if (run.editing && !run.separator_added) {
    run.elements.Call(u"добавить", TypeByName(u"Разделитель"), u"Разделитель1_2");
    const Value separator = run.elements.Get(u"разделитель1_2");
    separator.Set(u"лево", GenToInteger(row.Get(u"право")) + 1);
    separator.Set(u"верх", run.layout.group1_top);
    // Twice the distance between the two rows covers both: tops 80 and 110 give a height of 60,
    // from 80 to 140.
    separator.Set(u"высота", (run.layout.group2_top - run.layout.group1_top) * 2);
    separator.Set(u"ориентация", PlatformEnum(u"ориентация").Get(u"вертикально"));
  }
  run.separator_added = true;
  // Tested after the separator, so a row without an element name can still place it, though it
  // gets no label.
  if (GenString(row.Get(u"имяэлемента")).isEmpty()) return;

  const Value label = run.elements.Call(u"добавить", run.label_type, Rename(run, row));
  AttachData(run, label);
  const int32_t left = GenToInteger(row.Get(u"лево"));
  label.Set(u"лево", left);
  // Both edges belong to the label: left 10 and right 109 give a width of 100.
  label.Set(u"ширина", GenToInteger(row.Get(u"право")) - left + 1);
  label.Set(u"верх", second ? run.layout.group2_top : run.layout.group1_top);
  label.Set(u"высота", run.layout.field_height);
  label.Set(u"заголовок", run.is_indicator ? Value(u"..."_s) : HeaderCaption(run, row));
  label.Set(u"шрифт", SizedFont(label, run.layout.caption_font_size, true));
  label.Set(u"прозрачныйфон", true);
  label.Set(u"горизонтальноеположение", PlatformEnum(u"горизонтальноеположение").Get(u"право"));
  AttachPicture(run, label, second);
  if (run.editing) {
    // Uses the separator made above, which exists by now because editing creates it before the
    // first label.
    Bind(label, u"право", run.elements.Get(u"разделитель1_2"), u"лево");
  } else {
    Subscribe(run, row);
  }
}

}  // namespace

QString Rename(Run& run, const Value& row) {
  run.original_name = GenString(row.Get(u"имяэлемента"));
  // The count is taken before the label is added: with 12 elements "Поле" becomes "Поле_12". Since
  // the count grows with each label, rows that share a field name still get different element
  // names. The row keeps the new name.
  row.Set(u"имяэлемента", run.original_name + u"_" + IndexText(run.elements.Call(u"количество")));
  return GenString(row.Get(u"имяэлемента"));
}

void AttachData(Run& run, const Value& label) {
  if (!run.editing && !run.is_indicator) label.Set(u"данные", u"Печ" + run.original_name);
}

Value HeaderCaption(Run& run, const Value& row) {
  const Value caption = run.header_fields.Call(u"получить", run.original_name);
  // A field that FieldMap left out for want of a caption falls back to the row's own name text.
  return caption.IsEmpty() ? row.Get(u"наименование") : caption;
}

void AttachPicture(Run& run, const Value& label, bool four_arguments) {
  if (run.is_indicator) return;
  const QString name = u"иф_" + run.original_name;
  const Value picture =
      four_arguments ? AppDispatch().Call(u"получитькартинкупоразрешению", name, run.layout.picture_size,
                                          Value(), Value())
                     : AppDispatch().Call(u"получитькартинкупоразрешению", name, run.layout.picture_size);
  if (GenValueIsFilled(picture)) label.Set(u"картинка", picture);
}

void Subscribe(Run& run, const Value& row) {
  // The row's name has already been changed by Rename, so it is the name of the label on the form,
  // not that of the field.
  if (run.is_indicator && !GenIsBlankString(run.indicator_name))
    IndicatorManager::Get().Subscribe(run.form, GenString(row.Get(u"имяэлемента")), run.indicator_name);
}

void WalkCoordinates(Run& run) {
  run.indicator_name.clear();
  run.indicator_presentation.clear();
  const Value coordinates = run.form.Get(u"координаты");
  // Sorting fixes the order in which labels are added, and with it the numbers in their names and
  // which row places the separator.
  coordinates.Call(u"сортировать", u"ИД");
  for (const Value row : coordinates) {
    FindIndicator(run, GenString(row.Get(u"имяэлемента")));
    const int32_t id = GenToInteger(row.Get(u"ид"));
    if (id == 1) {
      PlaceMain(run.Element(u"элтсоставчека"), row);
    } else if (id == 2) {
      PlaceMain(run.Element(u"элтглавноеполеввода"), row);
    } else if (id % 10 != 0 && id > 10 && id < 30) {
      // Ids 11 to 19 make the first row and 21 to 29 the second; multiples of ten are skipped.
      HeaderRow(run, row, id > 20);
    } else if (id % 10 != 0 && id > 30 && id < 70) {
      // The tens digit is the area number, from 3 to 6: id 47 goes to area 4.
      HeaderArea(run, row, id / 10);
    }
    // FindIndicator leaves these two untouched for a row that is no indicator, so a leftover value
    // would pass to the next row.
    run.indicator_name.clear();
    run.indicator_presentation.clear();
  }
}

}  // namespace tillon::cashier::classic
