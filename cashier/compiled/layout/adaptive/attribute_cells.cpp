// The attribute cells of an area: a name label and a value label a cell, the width of the row
// shared out by the cells' width shares.

#include "cashier/compiled/layout/adaptive/area.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

// Reads a share such as "Ш3" as 3. The minimum of 1 gives every described cell some width and
// keeps it counted in the row's sum.
int32_t Share(const QString& field) {
  return std::max(общчисло_инт(GenStrReplace(field, u"Ш"_s, QString())), 1);
}

// The working values of one cell.
struct Cell {
  QString key;                  // ИмяРеквизита
  QString name_text = u"На"_s;  // НаименованиеРеквизита
  bool with_name = true;
  Value background = NewObject(u"цвет", 188, 188, 188);
  // The cell's weight in the row: a cell with share 2 gets twice the width of one with share 1.
  int32_t share = 1;
  // The part of the cell's width that goes to the value label; the name label gets the rest.
  int32_t percent = 50;
  // Zero means no size of its own, a value below 6 is a factor of the label's size, and 6 or more
  // is the size itself.
  double size = 0;  // ЗаданныйРазмерШрифта
  bool bold = false;
  Value text_colour = NewObject(u"цвет", 0, 0, 0);
  bool extended = false;
  Value value_font = NewObject(u"шрифт", QString());
  Value name_font = NewObject(u"шрифт", QString());
  QString value_font_text, name_font_text;
  QString horizontal = u"Лево"_s, name_horizontal = u"Лево"_s;
  QString vertical = u"Центр"_s, name_vertical = u"Центр"_s;
  bool transparent = false;
  bool indicator = false;
  QString indicator_data;
  QString id;  // ИдентификаторРеквизита
  int32_t name_width = 0, value_width = 0;
  // The size worked out by Fonts. Zero makes Style fall back on the area's font size.
  int32_t font_size = 0;  // РекШрифтРазмер
};

// A problem of the description, logged with the cell between « and ».
void Problem(const QString& head, const Cell& cell, QStringView tail = u"!") {
  LogStoredDataError(head + u" реквизита «" + cell.id + u"»" + tail);
}

// The letter's place in letters selects the entry in names: with "ЛПЦ", "П" is at index 1 and
// gives "Право". Letter case matters here, unlike in Flag. Blank text keeps the present position,
// and an unknown one is logged and keeps it too.
void Position(const QString& field, QStringView letters, const QStringList& names, QString& position,
              const QString& what, const Cell& cell) {
  const QString text = GenTrimLeft(field);
  if (GenIsBlankString(text)) return;
  for (int i = 0; i < 3; ++i) {
    if (text == letters.mid(i, 1)) {
      position = names[i];
      return;
    }
  }
  Problem(what, cell, u" неверно!");
}

// "И" true, "Л" false, blank kept; another text logged.
void Flag(const QString& field, bool& flag, const QString& what, const Cell& cell) {
  const QString text = GenTrimLeft(field).toUpper();
  if (text == u"И") {
    flag = true;
  } else if (text == u"Л") {
    flag = false;
  } else if (!GenIsBlankString(text)) {
    Problem(what, cell, u" в булево значение!");
  }
}

// Reads the cell's numbered fields over the defaults set by AttributeCell. A colour, position or
// flag that cannot be read is logged and leaves its default, so one bad field does not lose the
// cell.
void Describe(const Area& area, Cell& cell) {
  const QString description = area.Description(area.c);
  const auto field = [&](int n) { return Area::Field(description, n); };
  cell.key = GenTrimLeft(field(1));
  // A semicolon separates fields, so a name holds it as "\sc". It is put back only after the
  // description has been split.
  cell.name_text = GenStrReplace(GenTrimLeft(field(2)), u"\\sc"_s, u";"_s);
  const bool blank_name = GenIsBlankString(cell.name_text);
  const Value background = ColourOfText(field(3));
  // Must be set before the first Problem call, which prints it.
  cell.id = area.Identifier();
  if (background.IsEmpty()) {
    Problem(u"Не удалось преобразовать значение цвета фона"_s, cell);
  } else {
    cell.background = background;
  }
  cell.share = Share(field(4));
  cell.percent = общчисло_инт(field(5));
  cell.with_name = !blank_name;
  // The percentage is held within 1 to 100. A value over 100 also means that the cell has no name:
  // 101 drops the name text and gives the value the whole width, while exactly 100 keeps the name.
  if (cell.percent < 1) cell.percent = 1;
  if (cell.percent > 100) {
    cell.percent = 100;
    cell.name_text.clear();
    cell.with_name = false;
  }
  // A blank field leaves size 0, and a negative number is raised to 0.
  if (!GenIsBlankString(field(6))) cell.size = std::max(Fixed(ConfigurationNumber(field(6))), 0.0);
  const QString bold = GenTrimLeft(field(7)).toUpper();
  if (bold == u"Ж") {
    cell.bold = true;
  } else if (GenIsBlankString(bold)) {
    // Blank means not bold here, even if the area's default is bold. Flag, by contrast, keeps the
    // default on blank.
    cell.bold = false;
  } else {
    Problem(u"Не удалось преобразовать значение жирности шрифта текста значения"_s, cell,
            u" в булево значение!");
  }
  const Value text_colour = ColourOfText(field(8));
  if (text_colour.IsEmpty()) {
    Problem(u"Не удалось преобразовать значение цвета текста"_s, cell);
  } else {
    cell.text_colour = text_colour;
  }
  const QStringList horizontal{u"Лево"_s, u"Право"_s, u"Центр"_s};
  const QStringList vertical{u"Верх"_s, u"Низ"_s, u"Центр"_s};
  Position(field(11), u"ЛПЦ", horizontal, cell.horizontal,
           u"Значение горизонтального положения текста значения"_s, cell);
  Position(field(12), u"ЛПЦ", horizontal, cell.name_horizontal,
           u"Значение горизонтального положения текста наименования"_s, cell);
  Position(field(13), u"ВНЦ", vertical, cell.vertical, u"Значение вертикального положения текста значения"_s,
           cell);
  Position(field(14), u"ВНЦ", vertical, cell.name_vertical,
           u"Значение вертикального положения текста наименования"_s, cell);
  Flag(field(15), cell.transparent, u"Не удалось преобразовать значение прозрачности фона"_s, cell);
  // The last two fields have a meaning in user areas only, so in other areas they are not even
  // checked.
  if (area.kind == AreaKind::kUser) {
    Flag(field(16), cell.indicator, u"Не удалось преобразовать значение 'ЭтоИндикатор'"_s, cell);
    cell.indicator_data = GenTrimLeft(field(17));
  }
  // The font texts are kept unconverted, because FontOfText needs a reference size that is known
  // only once the labels are placed. Fonts does the conversion.
  cell.value_font_text = GenTrimLeft(field(9));
  cell.name_font_text = GenTrimLeft(field(10));
}

// Splits the cell's width between the two labels, each giving up half the gap. With unit 50, share
// 2, 60 percent and a gap of 4 the width is 100: the name gets 40 - 2 = 38 and the value 60 - 2 =
// 58, and 38 + 4 + 58 is 100 again.
void Size(Area& area, Cell& cell) {
  const double width = Fixed(area.width_unit * cell.share);
  const double gap = area.gap;
  if (cell.with_name) {
    cell.name_width = Rounded(Fixed((100 - cell.percent) / 100.0 * width - gap / 2));
    cell.value_width = Rounded(Fixed(cell.percent / 100.0 * width - gap / 2));
  } else {
    // Without a name there is no gap to share, so the value takes the full width.
    cell.name_width = cell.value_width = Rounded(width);
  }
  // The last described cell closes the remainder up to the area's right edge: with the edge at 300
  // and a cell from 200 using 98, extra_width is 2. Only Working adds it to a label.
  if (area.c == area.cells - 1 && area.Stretches(area.by_width)) {
    const int32_t used = cell.with_name ? cell.name_width + area.gap + cell.value_width : cell.value_width;
    area.extra_width = (area.run.left + area.run.width) - (area.current_left + used);
  }
}

void Colours(const Cell& cell, const Value& label) {
  label.Set(u"прозрачныйфон", cell.transparent);
  label.Set(u"цветфона", cell.background);
  label.Set(u"цветтекста", cell.text_colour);
}

// The fonts' conversion and the size; gives nothing to the labels yet.
void Fonts(const Area& area, Cell& cell, const Value& name, const Value& value, bool name_counts) {
  // The sizes are read back from the labels, so both must have been placed already. The name's
  // width and the gap count only when a name is shown.
  int32_t used = GenToInteger(value.Get(u"ширина"));
  if (name_counts) used += GenToInteger(name.Get(u"ширина")) + area.gap;
  // The smaller of the cell's used width and its height is the base for relative font sizes, so a
  // narrow cell gets a smaller font.
  const int32_t reference = std::min(used, GenToInteger(value.Get(u"высота")));
  const Value value_font = FontOfText(cell.value_font_text, reference);
  if (value_font.IsEmpty()) {
    Problem(u"Не удалось преобразовать значение шрифта текста значения"_s, cell);
  } else {
    cell.value_font = value_font;
  }
  const Value name_font = FontOfText(cell.name_font_text, reference);
  if (name_font.IsEmpty()) {
    Problem(u"Не удалось преобразовать значение шрифта текста наименования"_s, cell);
  } else {
    cell.name_font = name_font;
  }
  // One converted font text is enough to make the whole cell extended. Blank text does not count,
  // even if FontOfText gives a font for it.
  cell.extended = (!GenIsBlankString(cell.value_font_text) && !value_font.IsEmpty()) ||
                  (!GenIsBlankString(cell.name_font_text) && !name_font.IsEmpty());
  // Size and weight then come from the fonts themselves, and the cleared values are also what the
  // designer's record stores.
  if (cell.extended) {
    cell.size = 0;
    cell.bold = false;
  }
  // A size from 6 up is used as it is; a smaller one multiplies the reference, so 0.5 with a
  // reference of 40 gives 20.
  cell.font_size = cell.size == 0 || cell.size >= 6 ? Rounded(cell.size)
                                                    : Rounded(cell.size * ConfigurationNumber(reference));
}

// The font and the positions of one label: the name label or the value label.
void Style(const Area& area, const Cell& cell, const Value& label, bool is_name) {
  Value font;
  // The cell's own extended font comes first, then the area's. Otherwise the label's current font
  // is kept with a new size and weight.
  if (cell.extended) {
    font = is_name ? cell.name_font : cell.value_font;
  } else if (area.extended_font) {
    font = is_name ? area.name_font : area.text_font;
  } else {
    // The cell's size wins over the area's unless it is 0. Name labels are bold regardless of the
    // cell's weight.
    font = NewObject(u"шрифт", label.Get(u"шрифт"), Value(),
                     cell.font_size != 0 ? cell.font_size : area.font_size, is_name ? true : cell.bold);
  }
  label.Set(u"шрифт", font);
  // With common alignment on, the area's positions replace those of the cell, although the cell's
  // own were still read and are kept in the designer's record.
  const QString& horizontal = area.common_alignment ? (is_name ? area.name_horizontal : area.horizontal)
                                                    : (is_name ? cell.name_horizontal : cell.horizontal);
  const QString& vertical = area.common_alignment ? (is_name ? area.name_vertical : area.vertical)
                                                  : (is_name ? cell.name_vertical : cell.vertical);
  label.Set(u"горизонтальноеположение", area.Horizontal(horizontal));
  label.Set(u"вертикальноеположение", area.Vertical(vertical));
}

// Outside information areas the name is the prefix and the key, such as "Зн_" and the key, so the
// key has to identify the cell.
QString LabelName(const Area& area, const Cell& cell, QStringView prefix) {
  if (area.kind != AreaKind::kInformation) return prefix + cell.key;
  const QString place =
      QString::number(area.number) + u"_" + QString::number(area.r) + u"_" + QString::number(area.c);
  // In the designer the place alone names the label: area 1, row 0, column 2 gives "Зн_1_0_2".
  if (area.run.mode == Mode::kDesign) return prefix + place;
  // In working modes the present number of form elements goes in front of the place, as in
  // "Зн_12_1_0_2". It is read before the label is added, so a cell's two labels get different
  // counts.
  const Value count = area.run.form.Get(u"элементыформы").Call(u"количество");
  return prefix + FormatNumber(count, u"ЧДЦ=0; ЧН=0; ЧГ=") + u"_" + place;
}

Value AddLabel(const Area& area, const Cell& cell, QStringView prefix) {
  const QString name = LabelName(area, cell, prefix);
  return area.run.form.Get(u"элементыформы").Call(u"добавить", TypeByName(u"Надпись"), name);
}

// Builds the designer's view of a cell: both labels, then a tree node holding the settings. The
// order matters, since the value's position, the font sizes and the record are read from labels
// already placed and styled.
void Design(Area& area, Cell& cell) {
  const Run& run = area.run;
  const Value elements = run.form.Get(u"элементыформы");
  // The name label is created even for a cell without a name and is then hidden, so the tree node
  // can refer to it in both cases.
  const Value name = AddLabel(area, cell, u"На_");
  name.Set(u"заголовок", cell.name_text);
  area.Place(name, area.current_left, area.current_top, cell.name_width, area.row_height);
  Colours(cell, name);
  name.Set(u"автоконтекстноеменю", false);
  const bool information = area.kind == AreaKind::kInformation;
  const Value menu =
      elements.Get(information ? u"контекстноеменюзависимогоэлемента" : u"контекстноеменюэлемента");
  name.Set(u"контекстноеменю", menu);
  const Value value = AddLabel(area, cell, u"Зн_");
  value.Set(u"заголовок", information ? cell.key : u"<" + cell.key + u">");
  int32_t left = area.current_left;
  if (cell.with_name) {
    // Uses the name's actual edge, because Place may have left the label wider than name_width.
    left = GenToInteger(name.Get(u"лево")) + GenToInteger(name.Get(u"ширина")) + area.gap;
  } else {
    name.Set(u"видимость", false);
  }
  area.Place(value, left, area.current_top, cell.value_width, area.row_height);
  Colours(cell, value);
  // Must come before both Style calls and the record, which use the fonts, size and extended mark
  // it sets.
  Fonts(area, cell, name, value, GenToBoolean(name.Get(u"видимость")));
  Style(area, cell, name, true);
  Style(area, cell, value, false);
  value.Set(u"автоконтекстноеменю", false);
  value.Set(u"контекстноеменю", menu);

  // The values match the key list by position. Percent is stored under РекШиринаЗначения and share
  // under РекДоляШирины.
  const Value record = NewObject(
      u"структура",
      information ? u"РекСНаименованием, РекЗначениеРеквизита, РекШрифтРазмер, РекШрифтЖирный, "
                    u"РекЦветТекстаРеквизита, РекЦветФонаРеквизита, РекШиринаЗначения, РекДоляШирины, "
                    u"РекРасширенныйШрифт,"_s
                  : u"РекСНаименованием, РекЗначениеРеквизита, РекШрифтРазмер, РекШрифтЖирный, "
                    u"РекЦветТекстаРеквизита, РекЦветФонаРеквизита, РекШиринаЗначения, РекДоляШирины, "
                    u"РекРасширенныйШрифт"_s,
      cell.with_name, information ? value.Get(u"заголовок") : Value(QString()), cell.font_size, cell.bold,
      value.Get(u"цветтекста"), value.Get(u"цветфона"), cell.percent, cell.share, cell.extended);
  const auto insert = [&](QStringView key, const Value& item) { record.Call(u"вставить", key, item); };
  insert(u"РекШрифтТекста", cell.value_font);
  insert(u"РекШрифтТекстаНаименования", cell.name_font);
  insert(u"РекГоризонтальноеПоложениеТекста", cell.horizontal);
  insert(u"РекВертикальноеПоложениеТекста", cell.vertical);
  insert(u"РекГоризонтальноеПоложениеТекстаНаименования", cell.name_horizontal);
  insert(u"РекВертикальноеПоложениеТекстаНаименования", cell.name_vertical);
  insert(u"РекПрозрачныйФон", cell.transparent);
  // The two indicator entries exist only in records of user areas, so a reader of the record must
  // not expect them elsewhere.
  if (!information) {
    insert(u"РекЭтоИндикатор", cell.indicator);
    insert(u"РекДанныеИндикатора", cell.indicator_data);
  }
  // The value label stands for the cell and carries the parameters; the name label becomes its
  // child node.
  const Value node = area.row_node.Get(u"строки").Call(u"добавить");
  node.Set(u"имя", value.Get(u"имя"));
  node.Set(u"параметры", record);
  node.Get(u"строки").Call(u"добавить").Set(u"имя", name.Get(u"имя"));
  // Leaves current_left at the value's real right edge. PlaceArea adds the gap before the next
  // cell.
  area.current_left = GenToInteger(value.Get(u"лево")) + GenToInteger(value.Get(u"ширина"));
}

// Builds the labels for use. Unlike Design, it applies the extra height and width that stretch the
// last row and cell, and creates no name label where there is no name.
void Working(Area& area, Cell& cell) {
  const Run& run = area.run;
  const int32_t height = area.row_height + area.extra_height;
  Value name;
  if (cell.with_name) {
    name = AddLabel(area, cell, u"На_");
    name.Set(u"заголовок", cell.name_text);
    area.Place(name, area.current_left, area.current_top, cell.name_width, height);
    Colours(cell, name);
  }
  const Value value = AddLabel(area, cell, u"Зн_");
  // The key is upper-cased for the lookup, so the entries of attribute_map have to be keyed in
  // upper case.
  if (area.kind == AreaKind::kInformation)
    value.Set(u"данные", GenString(GenGetItem(run.attribute_map, cell.key.toUpper())));
  value.Set(u"заголовок", QString());
  const int32_t left = cell.with_name
                           ? GenToInteger(name.Get(u"лево")) + GenToInteger(name.Get(u"ширина")) + area.gap
                           : area.current_left;
  // The whole extra width goes to the value label; the name label keeps its computed width.
  area.Place(value, left, area.current_top, cell.value_width + area.extra_width, height);
  Colours(cell, value);
  // With with_name false, Fonts does not read name, which is still an empty value at this point.
  Fonts(area, cell, name, value, cell.with_name);
  if (cell.with_name) Style(area, cell, name, true);
  Style(area, cell, value, false);
  // A subscription needs all three: a user area, the indicator flag and non-blank data. It is tied
  // to the label by its name on the form.
  if (area.kind == AreaKind::kUser && cell.indicator && !GenIsBlankString(cell.indicator_data))
    IndicatorManager::Get().Subscribe(run.form, GenString(value.Get(u"имя")), cell.indicator_data);
  if (run.mode == Mode::kMainForm) {
    for (const Value& label : {name, value})
      if (!label.IsEmpty())
        проверитьналожениегорячихклавиш(run.form, label, run.hot_left, run.hot_top, run.hot_right,
                                        run.hot_bottom);
  }
  area.current_left = GenToInteger(value.Get(u"лево")) + GenToInteger(value.Get(u"ширина"));
}

}  // namespace

// Shares out the width left after the gaps: width 310, two columns, a gap of 10 and shares 1 and 2
// give (310 - 10) / 3 = 100 a share, so the cells are 100 and 200 wide.
void AttributeRow(Area& area) {
  int32_t sum = 0;  // СуммаДолей
  const int32_t count = GenStrLineCount(area.row_text);
  for (int32_t line = 1; line <= count; ++line)
    sum += Share(Area::Field(GenStrReplace(GenStrGetLine(area.row_text, line), u";"_s, u"\n"_s), 4));
  area.width_unit = Fixed(double(area.run.width - (area.columns - 1) * area.gap) / sum);
}

// Sets the defaults, lets the description override them, sizes the cell and builds its labels. A
// column past the composition still gets a cell, made from the defaults alone.
void AttributeCell(Area& area) {
  Cell cell;
  // A user area's cell without a description takes the element's name as its key, which LabelName
  // then uses for the label names.
  cell.key = area.kind == AreaKind::kInformation ? QString() : area.run.element_name;
  cell.bold = area.bold;
  cell.transparent = area.transparent;
  if (area.c < area.cells) {
    Describe(area, cell);
  } else {
    // Describe sets this for described cells. The others need it too, because Fonts may still log
    // a problem.
    cell.id = area.Identifier();
  }
  Size(area, cell);
  if (area.run.mode == Mode::kDesign) {
    Design(area, cell);
  } else {
    Working(area, cell);
  }
}

}  // namespace tillon::cashier::adaptive
