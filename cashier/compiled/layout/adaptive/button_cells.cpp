// The button cells of an area: function buttons bound to the keyboard layout in an information
// area, hidden key cells in a user area and on the hot-key panel, design cells in the designer.

#include "cashier/compiled/layout/adaptive/area.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

// The working values of one cell.
struct Cell {
  int32_t type = 0;  // КнТипКнопки: 1 a separator
  // Stays 0 for cells that name no function, and a negative number in the description is also
  // raised to 0.
  int32_t code = 0;  // КнКодФункции
  QString caption = u"Кн"_s;
  Value background = NewObject(u"цвет", 188, 188, 188);
  double size = 0;  // ЗаданныйРазмерШрифта
  bool bold = false;
  Value text_colour = NewObject(u"цвет", 0, 0, 0);
  // Counts the joined cells to the right, not the cell itself: 2 means that the button covers
  // three columns.
  int32_t right = 0;  // КнКнопокСправа
  int32_t down = 0;   // КнКнопокСнизу
  int32_t join = 0;   // КнОбъединение: 1 to the left, 2 upwards
  Value font = NewObject(u"шрифт", QString());
  QString horizontal = u"Центр"_s;
  QString vertical = u"Центр"_s;
  bool transparent = false;
  QString description;                // ОписаниеКнопки
  // When set, it replaces area.extra_height, which PlaceArea fills for the last row only and which
  // is therefore 0 for a button starting higher up.
  std::optional<int32_t> own_height;  // the extra height of a button that spans to the bottom edge
  bool extended = false;              // КнРасширенныйШрифт
  int32_t font_size = 0;              // КнШрифтРазмер
};

void Problem(const Area& area, const QString& head, QStringView tail = u"!") {
  LogStoredDataError(head + u" кнопки «" + area.Identifier() + u"»" + tail);
}

// A marker must be the cell's only field, so a full description whose caption is "<" is not taken
// for one.
bool IsMarker(const QString& description, QStringView marker) {
  return GenStrLineCount(description) == 1 && GenTrimAll(description) == marker;
}

// Reads the cell over the defaults set by ButtonCell. A description of one line is a separator, a
// join marker or nothing special, and no fields are read from it. Faulty colours, positions and
// flags are logged and keep their defaults.
void Describe(Area& area, Cell& cell) {
  cell.description = area.Description(area.c);
  const auto field = [&](int n) { return Area::Field(cell.description, n); };
  if (GenStrLineCount(cell.description) == 1) {
    if (GenIsBlankString(cell.description)) {
      // A blank cell on the hot-key panel stays an ordinary key cell; elsewhere it becomes a
      // separator.
      if (area.kind != AreaKind::kHotKeys) {
        cell.type = 1;
        cell.caption = u"Разд"_s;
        cell.bold = false;
      }
    } else if (GenTrimAll(cell.description) == u"<") {
      cell.join = 1;
    } else if (GenTrimAll(cell.description) == u"^") {
      cell.join = 2;
    }
    return;
  }
  if (!GenIsBlankString(field(1))) cell.code = std::max(общчисло_инт(field(1)), 0);
  // The semicolon is the field separator, so a caption holds it as "\sc", restored here after the
  // split.
  cell.caption = GenStrReplace(GenTrimLeft(field(2)), u"\\sc"_s, u";"_s);
  const Value background = ColourOfText(field(3));
  if (background.IsEmpty()) {
    Problem(area, u"Не удалось преобразовать значение цвета фона"_s);
  } else {
    cell.background = background;
  }
  // Blank leaves 0, which hands the choice to the area's font size. Style reads a value below 6 as
  // a factor.
  if (!GenIsBlankString(field(4))) cell.size = std::max(Fixed(ConfigurationNumber(field(4))), 0.0);
  const QString bold = GenTrimLeft(field(5)).toUpper();
  if (bold == u"Ж") {
    cell.bold = true;
  } else if (GenIsBlankString(bold)) {
    // Blank switches bold off even when the area's default is bold. The transparency field below
    // keeps the area's default on blank.
    cell.bold = false;
  } else {
    Problem(area, u"Не удалось преобразовать значение жирности шрифта"_s, u" в булево значение!");
  }
  const Value text_colour = ColourOfText(field(6));
  if (text_colour.IsEmpty()) {
    Problem(area, u"Не удалось преобразовать значение цвета текста"_s);
  } else {
    cell.text_colour = text_colour;
  }
  // Finds the letter's index and takes the name at that index, so both lists must stay in the same
  // order: "Н" in "ВНЦ" is index 1 and gives "Низ". The comparison is case-sensitive.
  const auto position = [&](const QString& text, QStringView letters, const QStringList& names, QString& into,
                            const QString& what) {
    const QString letter = GenTrimLeft(text);
    if (GenIsBlankString(letter)) return;
    for (int i = 0; i < 3; ++i) {
      if (letter == letters.mid(i, 1)) {
        into = names[i];
        return;
      }
    }
    Problem(area, what, u" неверно!");
  };
  position(field(8), u"ЛПЦ", {u"Лево"_s, u"Право"_s, u"Центр"_s}, cell.horizontal,
           u"Значение горизонтального положения текста"_s);
  position(field(9), u"ВНЦ", {u"Верх"_s, u"Низ"_s, u"Центр"_s}, cell.vertical,
           u"Значение вертикального положения текста"_s);
  const QString transparent = GenTrimLeft(field(10)).toUpper();
  if (transparent == u"И") {
    cell.transparent = true;
  } else if (transparent == u"Л") {
    cell.transparent = false;
  } else if (!GenIsBlankString(transparent)) {
    Problem(area, u"Не удалось преобразовать значение прозрачности фона"_s, u" в булево значение!");
  }
}

// How far a described button spans over the "<" cells on its right and the "^" cells below it,
// and the stretch of the last ones to the area's edges.
void Spans(Area& area, Cell& cell) {
  const Run& run = area.run;
  const int32_t width = area.column_width;
  const int32_t height = area.row_height;
  // Only an unbroken run of markers counts: in "[button][<][x][<]" the button spans one cell,
  // since the search stops at x.
  for (int32_t k = area.c + 1; k < area.cells; ++k) {
    if (!IsMarker(area.Description(k), u"<")) break;
    ++cell.right;
    // Set only when the run reaches the last described cell. With width 50, a gap of 5, a left
    // edge of 100 and two joined cells the button ends at 100 + 50 + 110 = 260, so a right edge of
    // 262 gives 2.
    if (k == area.cells - 1 && area.Stretches(area.by_width))
      area.extra_width =
          (run.left + run.width) - (area.current_left + width + (width + area.gap) * cell.right);
  }
  for (int32_t k = area.r + 1; k < area.lines; ++k) {
    // Rows below have to be cut from the composition again in the way PlaceArea does it, because
    // row_text holds the current row alone.
    const QString line = GenTrimRight(GenStrReplace(
        GenStrReplace(GenStrGetLine(run.composition, k + 1), u"["_s, QString()), u"]"_s, u"\n"_s));
    // Looks at the button's own column only. The cells under its joined right-hand neighbours are
    // not examined.
    if (!IsMarker(GenStrReplace(GenStrGetLine(line, area.c + 1), u";"_s, u"\n"_s), u"^")) break;
    ++cell.down;
    // A span reaching the last described row is stretched to the area's bottom edge, although the
    // current row is not the last one.
    if (k == area.lines - 1 && area.Stretches(area.by_height))
      cell.own_height =
          (run.top + run.height) - (area.current_top + height + (height + area.gap) * cell.down);
  }
}

// The font and the caption's position of a design cell or a function button, its size set.
void Style(const Area& area, Cell& cell, const Value& button) {
  // Read from the button itself, so Place must come first; it may have kept a larger size than the
  // one asked for.
  const int32_t width = GenToInteger(button.Get(u"ширина"));
  const int32_t height = GenToInteger(button.Get(u"высота"));
  // The shorter side is the base for relative sizes, so the font follows the tighter dimension.
  const int32_t reference = width >= height ? height : width;
  const QString font_text = GenTrimLeft(Area::Field(cell.description, 7));
  const Value font = FontOfText(font_text, reference);
  if (font.IsEmpty()) {
    Problem(area, u"Не удалось преобразовать значение шрифта текста"_s);
  } else {
    cell.font = font;
  }
  // Blank font text does not make the cell extended, whatever FontOfText gives for it.
  cell.extended = !GenIsBlankString(font_text) && !font.IsEmpty();
  // An extended font brings its own size and weight, so the simple ones are cleared, also for the
  // designer's record.
  if (cell.extended) {
    cell.size = 0;
    cell.bold = false;
  }
  // Sizes from 6 up are used directly and smaller ones scale the reference: 0.4 on a button 50
  // high and 120 wide gives 20.
  const double size =
      cell.size == 0 || cell.size >= 6 ? cell.size : cell.size * ConfigurationNumber(reference);
  cell.font_size = Rounded(size);
  // The cell's extended font comes before the area's. Without either, the button's current font is
  // kept with the cell's size, or the area's when that is 0, and the cell's weight.
  if (cell.extended) {
    button.Set(u"шрифт", cell.font);
  } else if (area.extended_font) {
    button.Set(u"шрифт", area.text_font);
  } else {
    button.Set(u"шрифт", NewObject(u"шрифт", button.Get(u"шрифт"), Value(),
                                   cell.font_size != 0 ? cell.font_size : area.font_size, cell.bold));
  }
  button.Set(u"горизонтальноеположение",
             area.Horizontal(area.common_alignment ? area.horizontal : cell.horizontal));
  button.Set(u"вертикальноеположение", area.Vertical(area.common_alignment ? area.vertical : cell.vertical));
}

Value AddLabel(const Area& area, const QString& name, std::optional<bool> visible = std::nullopt) {
  const Value elements = area.run.form.Get(u"элементыформы");
  // Visibility is passed only when the caller gives it; otherwise the call leaves it to the form's
  // own default.
  if (visible) return elements.Call(u"добавить", TypeByName(u"Надпись"), name, *visible);
  return elements.Call(u"добавить", TypeByName(u"Надпись"), name);
}

// The number of elements on the form at the moment of the call. Used in a name, it must be taken
// before the new element is added.
QString Count(const Area& area) {
  return FormatNumber(area.run.form.Get(u"элементыформы").Call(u"количество"), u"ЧДЦ=0; ЧН=0; ЧГ=");
}

// Adds a label and a tree node for every cell, separators and joined cells included, so the tree
// keeps the full grid with its join marks.
void DesignCell(Area& area, Cell& cell) {
  const Run& run = area.run;
  const bool standard = area.kind == AreaKind::kInformation;
  if (!standard) cell.caption = u"Гк"_s;
  const auto number = [](int32_t n) { return FormatNumber(n, u"ЧН=0; ЧГ="); };
  // The name has no element count, unlike in working modes, so it depends on the cell's place
  // alone.
  const Value button = AddLabel(area, (standard ? u"Кн_"_s : u"Гк_"_s) + number(area.number) + u"_" +
                                          number(area.r) + u"_" + number(area.c));
  button.Set(u"заголовок", cell.caption);
  // Each joined cell adds its width and the gap before it: width 50, a gap of 5 and two cells on
  // the right give 50 + 55 * 2 = 160. The stretch to the area's edges is not applied in the
  // designer.
  area.Place(button, area.current_left, area.current_top,
             area.column_width + (area.column_width + area.gap) * cell.right,
             area.row_height + (area.row_height + area.gap) * cell.down);
  button.Set(u"прозрачныйфон", cell.transparent);
  const Value& look = run.button_properties;
  if (standard) {
    // A separator is told apart by its frame, рамка_нд.
    button.Set(u"рамка", look.Get(cell.type == 1 ? u"рамка_нд" : u"рамка"));
    button.Set(u"цветфона", cell.background);
    button.Set(u"цветтекста", cell.text_colour);
  } else {
    button.Set(u"рамка", look.Get(u"рамка"));
    button.Set(u"цветфона", run.hot_key_background);
    button.Set(u"цветтекста", run.hot_key_text);
  }
  // Follows Place, whose size it reads, and precedes the record, which stores the font values it
  // sets.
  Style(area, cell, button);
  button.Set(u"автоконтекстноеменю", false);
  const Value elements = run.form.Get(u"элементыформы");
  // Cells covered by a neighbour stay on the form but hidden, and so do the cells of user areas
  // and the hot-key panel.
  button.Set(u"видимость", standard && cell.join == 0);
  button.Set(u"контекстноеменю",
             elements.Get(standard ? u"контекстноеменюзависимогоэлемента" : u"контекстноеменюэлемента"));
  // Both lists pair keys and values by position. The second one has no code or colours, and stores
  // zeros for type, font size, spans and join.
  const Value record =
      standard
          ? NewObject(u"структура",
                      u"КнТипКнопки, КнКодФункции, КнШрифтРазмер, КнШрифтЖирный, КнЦветТекстаКнопки, "
                      u"КнЦветФонаКнопки, КнКнопокСправа, КнКнопокСнизу, КнОбъединение,КнРасширенныйШрифт, "
                      u"КнШрифтТекста, КнГоризонтальноеПоложениеТекста, КнВертикальноеПоложениеТекста, "
                      u"КнПрозрачныйФон",
                      cell.type, cell.code, cell.font_size, cell.bold, button.Get(u"цветтекста"),
                      button.Get(u"цветфона"), cell.right, cell.down, cell.join, cell.extended, cell.font,
                      cell.horizontal, cell.vertical, button.Get(u"прозрачныйфон"))
          : NewObject(u"структура",
                      u"КнТипКнопки, КнШрифтРазмер, КнШрифтЖирный, КнКнопокСправа, КнКнопокСнизу, "
                      u"КнОбъединение, КнРасширенныйШрифт, КнШрифтТекста, КнГоризонтальноеПоложениеТекста, "
                      u"КнВертикальноеПоложениеТекста, КнПрозрачныйФон",
                      0, 0, cell.bold, 0, 0, 0, cell.extended, cell.font, cell.horizontal, cell.vertical,
                      button.Get(u"прозрачныйфон"));
  const Value node = area.row_node.Get(u"строки").Call(u"добавить");
  node.Set(u"имя", button.Get(u"имя"));
  node.Set(u"параметры", record);
}

// Creates the button, finds its function by the key code, and adds a row to the form's кнопки
// table that describes it.
void FunctionButton(Area& area, Cell& cell) {
  const Run& run = area.run;
  const QString name = u"Кн_" + Count(area) + u"_" + QString::number(area.number) + u"_" +
                       QString::number(area.r) + u"_" + QString::number(area.c);
  const Value button = AddLabel(area, name);
  button.Set(u"заголовок", cell.caption);
  // The size covers the joined cells and the stretch. A button spanning to the bottom uses
  // own_height; others use extra_height, which is 0 except in the last row.
  area.Place(button, area.current_left, area.current_top,
             area.column_width + (area.column_width + area.gap) * cell.right + area.extra_width,
             area.row_height + (area.row_height + area.gap) * cell.down +
                 cell.own_height.value_or(area.extra_height));
  const Value& look = run.button_properties;
  button.Set(u"рамка", look.Get(u"рамка"));
  button.Set(u"прозрачныйфон", cell.transparent);
  button.Set(u"цветфона", cell.background);
  Style(area, cell, button);
  button.Set(u"цветтекста", cell.text_colour);

  QString key_name;
  QString key_function;
  // A separate value goes into the lookup. The structure and the row below take cell.code, the
  // number from the description.
  Value code = cell.code;
  const Value layout = LayoutData::Get().KeyboardLayout(code);
  // If no layout is found, the button is still added, with a blank function name and text.
  if (!layout.IsEmpty()) {
    key_name = GenString(layout.Get(u"наименование"));
    key_function = GenString(layout.Get(u"функция"));
  }
  const Value function = NewObject(u"структура");
  function.Call(u"вставить", u"Код", cell.code);
  function.Call(u"вставить", u"Наименование", key_name);
  function.Call(u"вставить", u"Функция", key_function);

  const Value row = run.form.Get(u"кнопки").Call(u"добавить");
  // The index can be asked for only after the label has been added to the form.
  row.Set(u"элемент", run.form.Get(u"элементыформы").Call(u"индекс", button));
  row.Set(u"имя", button.Get(u"имя"));
  row.Set(u"код", cell.code);
  row.Set(u"номерпос", run.pos_code);
  row.Set(u"функция", function);
  // Copied from the button rather than from the computed numbers, so the row holds the size that
  // Place really left.
  for (const QStringView size : {u"лево", u"ширина", u"верх", u"высота", u"доступность"})
    row.Set(size, button.Get(size));
  row.Set(u"картинка", look.Get(u"рамка"));
  row.Set(u"картинка_н", look.Get(u"рамка_н"));
  row.Set(u"картинка_нд", look.Get(u"рамка_нд"));
  if (run.mode == Mode::kMainForm)
    проверитьналожениегорячихклавиш(run.form, button, run.hot_left, run.hot_top, run.hot_right,
                                    run.hot_bottom);
}

// Adds a cell that starts hidden and is entered in the form's кнопки table with its place and
// size, but without a code, function or pictures. Caption and colours from the description are not
// applied; the panel's colours are.
void KeyCell(Area& area, Cell& cell) {
  const Run& run = area.run;
  // Numbers the cells row by row: row 2, column 3 in a grid of five columns is 2 * 5 + 3 = 13,
  // written with four digits as 0013.
  const QString place = FormatNumber(area.r * area.columns + area.c, u"ЧЦ=4; ЧДЦ=0; ЧН=0000; ЧВН=; ЧГ=");
  // Any space left by the number format becomes a zero, so the name has no gaps in it.
  const QString name = GenStrReplace(u"дкл_" + Count(area) + u"_" + place, u" "_s, u"0"_s);
  const Value key = AddLabel(area, name, false);
  area.Place(key, area.current_left, area.current_top, area.column_width + area.extra_width,
             area.row_height + cell.own_height.value_or(area.extra_height));
  key.Set(u"рамка", run.button_properties.Get(u"рамка"));
  key.Set(u"прозрачныйфон", cell.transparent);
  key.Set(u"цветфона", run.hot_key_background);
  key.Set(u"цветтекста", run.hot_key_text);
  // Any font named in the cell's own description is not used here; the area's font or its size
  // decides, with the cell's weight.
  key.Set(u"шрифт", area.extended_font
                        ? area.text_font
                        : NewObject(u"шрифт", key.Get(u"шрифт"), Value(), area.font_size, cell.bold));
  key.Set(u"горизонтальноеположение",
          area.Horizontal(area.common_alignment ? area.horizontal : cell.horizontal));
  key.Set(u"вертикальноеположение", area.Vertical(area.common_alignment ? area.vertical : cell.vertical));
  key.Set(u"положениекартинкинадписи", PlatformEnum(u"положениекартинкинадписи").Get(u"верх"));
  const Value row = run.form.Get(u"кнопки").Call(u"добавить");
  row.Set(u"элемент", run.form.Get(u"элементыформы").Call(u"индекс", key));
  row.Set(u"имя", key.Get(u"имя"));
  for (const QStringView size : {u"лево", u"верх", u"ширина", u"высота"}) row.Set(size, key.Get(size));
}

}  // namespace

// Sets the defaults, reads the description, works out spans and stretch, then hands the cell to
// the function for the mode and the kind of area. PlaceArea moves current_left on afterwards.
void ButtonCell(Area& area) {
  Cell cell;
  cell.bold = area.bold;
  cell.transparent = area.transparent;
  // Columns past the composition have no description and keep the defaults: type 0, code 0 and no
  // join.
  const bool described = area.c < area.cells;
  if (described) {
    Describe(area, cell);
    // A joined cell is already covered by the button it belongs to, so it gets no span of its own.
    if (cell.join == 0) Spans(area, cell);
  }
  // Covers a button that sits in the last described column itself. The test for 0 keeps a stretch
  // that Spans has already set for a button reaching that column.
  if (area.extra_width == 0 && area.c == area.cells - 1 && area.Stretches(area.by_width))
    area.extra_width = (area.run.left + area.run.width) - (area.current_left + area.column_width);

  if (area.run.mode == Mode::kDesign) {
    DesignCell(area, cell);
  } else if (area.kind != AreaKind::kInformation) {
    // User and hot-key cells are created whatever their type or join mark, unlike those of an
    // information area.
    KeyCell(area, cell);
  } else if (cell.type == 0 && cell.join == 0) {
    // In an information area, separators and joined cells get no element in working modes; their
    // place stays empty or lies under the spanning button.
    FunctionButton(area, cell);
  }
}

}  // namespace tillon::cashier::adaptive
