// The areas of the adaptive layout: information areas, user areas and the hot-key panel, each a
// grid of attribute or button cells over its rectangle.

#include <cmath>

#include "cashier/compiled/layout/adaptive/area.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

// Gives the stored value under the key as a whole number, or the caller's default when nothing is
// stored. The default is not converted or checked.
int32_t Integer(const Run& run, QStringView key, int32_t otherwise) {
  const std::optional<Value> value = run.Stored(key);
  return value ? общчисло_инт(*value) : otherwise;
}

// Sets run.element_name and area.number, which the cell names and log texts are built from, so it
// runs before anything is added to the form. The hot-key panel keeps its row name and number 0.
void NameArea(Area& area) {
  Run& run = area.run;
  if (area.kind == AreaKind::kHotKeys) {
    run.element_name = run.row_name;
    area.number = 0;
    return;
  }
  // The part after the first underscore is the starting number: "Область_3" gives 3, a blank part
  // gives 0.
  const QString part = GenStrGetLine(GenStrReplace(run.row_name, u"_"_s, u"\n"_s), 2);
  area.number = GenIsBlankString(part) ? 0 : общчисло_инт(part);
  const QString prefix = area.kind == AreaKind::kInformation ? u"Область_"_s : u"Польз_"_s;
  // The number climbs until no form element has the name. If "Область_3" and "Область_4" exist,
  // the area becomes "Область_5".
  const Value elements = run.form.Get(u"элементыформы");
  while (!elements.Call(u"найти", prefix + QString::number(area.number)).IsEmpty()) ++area.number;
  run.element_name = prefix + QString::number(area.number);
}

// Fills the area's settings from the stored parameters, with a default for each missing one. The
// row and column defaults are area.lines and area.cells, so those must be counted first.
void ReadParameters(Area& area) {
  const Run& run = area.run;
  area.gap = std::max(Integer(run, u"ООтступМеждуЭлементами", 0), 0);
  area.type = std::clamp(Integer(run, u"ОТипОбласти", 0), 0, 1);
  area.bold = run.StoredBoolean(u"ОШрифтЖирный", false);
  area.font_size = std::max(Integer(run, u"ОШрифтРазмер", 0), 0);
  const std::optional<Value> rows = run.Stored(u"ОЭлементовВСтолбце");
  // A stored count is held within 0 to 20. The fallback taken from the composition is not clamped.
  area.rows = rows ? std::clamp(общчисло_инт(*rows), 0, 20) : area.lines;
  const std::optional<Value> columns = run.Stored(u"ОЭлементовВСтроке");
  area.columns = columns ? std::clamp(общчисло_инт(*columns), 0, 20) : area.cells;
  area.extended_font = run.StoredBoolean(u"ОРасширенныйШрифт", false);
  // An extended font carries its own weight and size, so the simple settings are cleared and
  // cannot compete with it.
  if (area.extended_font) {
    area.bold = false;
    area.font_size = 0;
  }
  area.text_font = run.StoredValue(u"ОШрифтТекста", NewObject(u"шрифт", QString()));
  area.name_font = run.StoredValue(u"ОШрифтТекстаНаименования", NewObject(u"шрифт", QString()));
  area.common_alignment = run.StoredBoolean(u"ООбщееВыравниваниеТекста", false);
  // The default depends on area.type, which must therefore be read first: left for attribute
  // areas, centred for button areas.
  area.horizontal =
      run.StoredText(u"ОГоризонтальноеПоложениеТекста", area.type == 1 ? u"Лево"_s : u"Центр"_s);
  area.name_horizontal = run.StoredText(u"ОГоризонтальноеПоложениеТекстаНаименования", u"Лево"_s);
  area.vertical = run.StoredText(u"ОВертикальноеПоложениеТекста", u"Центр"_s);
  area.name_vertical = run.StoredText(u"ОВертикальноеПоложениеТекстаНаименования", u"Центр"_s);
  area.transparent = run.StoredBoolean(u"ОПрозрачныйФонУЭлементов", false);
  area.by_width = run.StoredText(u"ОВыравниваниеПоШирине", QString());
  area.by_height = run.StoredText(u"ОВыравниваниеПоВысоте", QString());
}

// The label that stands for the area in the designer, and the area's node of the tree.
Value DesignArea(Area& area) {
  Run& run = area.run;
  const Value elements = run.form.Get(u"элементыформы");
  const Value label = elements.Call(u"добавить", TypeByName(u"Надпись"), run.element_name);
  // The label keeps its initial size where that is larger than the size asked for.
  label.Set(u"ширина", std::max(GenToInteger(label.Get(u"ширина")), run.width));
  label.Set(u"высота", std::max(GenToInteger(label.Get(u"высота")), run.height));
  label.Set(u"лево", run.left);
  label.Set(u"верх", run.top);
  label.Set(u"заголовок", run.caption);
  label.Set(u"горизонтальноеположение", PlatformEnum(u"горизонтальноеположение").Get(u"центр"));
  label.Set(u"цветфона", NewObject(u"цвет", 235, 210, 210));
  label.Set(u"автоконтекстноеменю", false);
  label.Set(u"контекстноеменю", elements.Get(u"контекстноеменюэлемента"));
  // The values follow the key list by position, so a key added or moved in the text needs the same
  // change in the arguments. The keys are those ReadParameters looks up.
  run.parameters =
      NewObject(u"структура",
                u"ОТипОбласти, ОЭлементовВСтроке, ОЭлементовВСтолбце, ОШрифтРазмер, ОШрифтЖирный, "
                u"ООтступМеждуЭлементами, ОРасширенныйШрифт, ОШрифтТекста, ОШрифтТекстаНаименования, "
                u"ООбщееВыравниваниеТекста,ОГоризонтальноеПоложениеТекста, ОВертикальноеПоложениеТекста, "
                u"ОГоризонтальноеПоложениеТекстаНаименования, ОВертикальноеПоложениеТекстаНаименования, "
                u"ОПрозрачныйФонУЭлементов, ОВыравниваниеПоШирине, ОВыравниваниеПоВысоте",
                area.type, area.columns, area.rows, area.font_size, area.bold, area.gap, area.extended_font,
                area.text_font, area.name_font, area.common_alignment, area.horizontal, area.vertical,
                area.name_horizontal, area.name_vertical, area.transparent, area.by_width, area.by_height);
  // The panel has no visible label of its own. Its two colours go into the parameters here, so
  // PlaceArea must have read them before this call.
  if (area.kind == AreaKind::kHotKeys) {
    run.form.Set(u"горячиеклавишинаформе", true);
    label.Set(u"видимость", false);
    run.parameters.Call(u"вставить", u"ОЦветФонаГК", run.hot_key_background);
    run.parameters.Call(u"вставить", u"ОЦветТекстаГК", run.hot_key_text);
  }
  const Value node = run.form.Get(u"дереворазмещенныхэлементов").Get(u"строки").Call(u"добавить");
  node.Set(u"имя", label.Get(u"имя"));
  node.Set(u"наименование", run.caption);
  node.Set(u"параметры", run.parameters);
  return node;
}

}  // namespace

// Rounds to four decimals: 2.0 / 3 becomes 0.6667.
double Fixed(double value) { return std::round(value * 10000.0) / 10000.0; }

// Keeps the fraction, which общчисло_инт would not. Font sizes need it, because a size may be a
// factor such as 0.5.
double ConfigurationNumber(const Value& value) {
  return GenToFloat(AppDispatch().Call(u"общчисло", value)).ToDouble();
}

int32_t Rounded(double value) { return округлитьчисло_инт(Value(value), 0, 0); }

// Any non-blank text switches stretching on; what the text says is not examined.
bool Area::Stretches(const QString& text) const { return !GenIsBlankString(text); }

QString Area::Field(const QString& description, int32_t n) { return GenStrGetLine(description, n); }

// Takes a zero-based column, while text lines count from 1. Turning ";" into line breaks lets
// Field pick a field by number: "5;Итого" has "Итого" as field 2.
QString Area::Description(int32_t column) const {
  return GenStrReplace(GenStrGetLine(row_text, column + 1), u";"_s, u"\n"_s);
}

// Contains the inner » and « itself, so the caller supplies only the outer pair. Area 2, row 1,
// column 3 gives "2_1_3» области «" and the element name.
QString Area::Identifier() const {
  const auto number = [](int32_t n) { return FormatNumber(n, u"ЧГ=;ЧН="); };
  return number(this->number) + u"_" + number(r) + u"_" + number(c) + u"» области «" + run.element_name;
}

// Width and height are minimums: an element that is already larger stays so. Callers that need the
// real edge must read the size back from the element.
void Area::Place(const Value& element, int32_t left, int32_t top, int32_t width, int32_t height) const {
  element.Set(u"лево", left);
  element.Set(u"верх", top);
  element.Set(u"ширина", std::max(GenToInteger(element.Get(u"ширина")), width));
  element.Set(u"высота", std::max(GenToInteger(element.Get(u"высота")), height));
}

// Places one area: the name's first five characters choose its kind, then come naming, settings,
// cell sizes and a walk over the grid. The walk keeps its position in the Area, where the cell
// functions read it.
void PlaceArea(Run& run) {
  const QString prefix = GenLeft(run.row_name, 5);
  Area area{run, prefix == u"Облас"   ? AreaKind::kInformation
                 : prefix == u"Польз" ? AreaKind::kUser
                                      : AreaKind::kHotKeys};
  NameArea(area);
  if (!GenIsBlankString(run.composition)) {
    area.lines = GenStrLineCount(run.composition);
    // Cells are counted by closing brackets in the first line alone, so "[a][b][c]" gives 3 for
    // the whole area.
    area.cells = GenStrOccurrenceCount(GenStrGetLine(run.composition, 1), u"]"_s);
  }
  ReadParameters(area);
  // Leaving here also keeps the divisions by rows and columns below from dividing by zero.
  if (area.rows == 0 || area.columns == 0) {
    if (!GenIsBlankString(run.composition))
      WriteLayoutLog(u"Состав элемента «" + run.element_name + u"» не будет загружен.",
                     LogLevel::kInformation);
    return;
  }
  if (area.kind == AreaKind::kHotKeys) {
    run.hot_key_background = run.StoredValue(u"ОЦветФонаГК", NewObject(u"цвет", 188, 188, 188));
    run.hot_key_text = run.StoredValue(u"ОЦветТекстаГК", NewObject(u"цвет", 0, 0, 0));
    // Makes each panel cell count as a described one, so ButtonCell takes all of them through
    // Describe.
    area.lines = area.rows;
    area.cells = area.columns;
    if (run.mode == Mode::kMainForm) {
      run.form.Set(u"числоколонок_гк", area.columns);
      run.form.Set(u"числострок_гк", area.rows);
    }
  }
  const int32_t gap = area.gap;
  // Gaps lie between rows only: height 100, three rows and a gap of 5 leave (100 - 10) / 3 = 30 a
  // row.
  area.row_height = Rounded(double(run.height - (area.rows - 1) * gap) / area.rows);
  // Attribute areas have no common column width; AttributeRow works out a width unit for each row
  // instead.
  if (area.type == 0)
    area.column_width = Rounded(double(run.width - (area.columns - 1) * gap) / area.columns);
  Value area_node;
  if (run.mode == Mode::kDesign) area_node = DesignArea(area);

  area.current_left = run.left;
  area.current_top = run.top;
  for (area.r = 0; area.r < area.rows; ++area.r) {
    if (area.r > 0) area.current_top += gap;
    area.extra_height = 0;
    // The last row takes up what rounding left over. The result can be negative: three rows of 31
    // with gaps of 4 end at 101, so a height of 100 gives -1.
    if (area.r == area.rows - 1 && area.Stretches(area.by_height))
      area.extra_height = (run.top + run.height) - (area.current_top + area.row_height);
    if (run.mode == Mode::kDesign) {
      area.row_node = area_node.Get(u"строки").Call(u"добавить");
      area.row_node.Set(u"имя", u"Строка_" + QString::number(area.r));
    }
    area.row_text.clear();
    if (area.r < area.lines) {
      // Puts one cell on each line, "[a][b]" becoming "a" and "b", which is the form Description
      // expects. Rows past the composition keep an empty text.
      area.row_text = GenTrimRight(GenStrReplace(
          GenStrReplace(GenStrGetLine(run.composition, area.r + 1), u"["_s, QString()), u"]"_s, u"\n"_s));
    }
    // Must follow the filling of row_text and precede the cells, because it sets the width_unit
    // they are sized by.
    if (area.type == 1) AttributeRow(area);
    for (area.c = 0; area.c < area.columns; ++area.c) {
      if (area.c > 0) area.current_left += gap;
      // Cleared for each cell, since the cell functions set it only where a cell reaches the
      // area's right edge.
      area.extra_width = 0;
      if (area.type == 1) {
        // AttributeCell moves current_left to the right edge of its value label itself; for
        // buttons the step is added here.
        AttributeCell(area);
      } else {
        ButtonCell(area);
        area.current_left += area.column_width;
      }
    }
    area.current_left = run.left;
    area.current_top += area.row_height;
  }
}

}  // namespace tillon::cashier::adaptive
