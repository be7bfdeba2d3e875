// The check contents table of the adaptive layout: its look from the "Таб…" parameters and its
// columns from the composition, one bracketed item a column.

#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::adaptive {
namespace {

// The columns of the designer's sample table.
constexpr QStringView kDesignColumns[] = {u"Тип",
                                          u"Картинка",
                                          u"Номер",
                                          u"Код",
                                          u"Шк",
                                          u"Наименование",
                                          u"Количество",
                                          u"Цена",
                                          u"Итог",
                                          u"Секция",
                                          u"Остаток",
                                          u"Сумма_скидки",
                                          u"Процент_скидки",
                                          u"Продавец",
                                          u"Артикул",
                                          u"Сумма_со_скидкой"};

// The working values of the table's parameters.
struct Look {
  bool auto_name_height = false;
  // Kept between 1 and 10 by ReadLook; 1 also stands when no height is stored.
  int32_t cell_height = 1;
  bool personal_storno = false;
  bool personal_return = false;
  FrameSetting frame;
  Value frame_colour, return_colour, selection_text, purchase_text, storno_colour, header_text;
  Value selection_background, field_background, header_background;
  Value font, return_font, storno_font;
  bool alternate = false;
  Value alternate_background;
  // Nothing here moves the table by these two texts: they are read so that DesignRecord can write
  // them back with the other parameters.
  QString by_width, by_height;
};

// Gives each parameter a default, so a row that stores none of them still yields a complete look.
// Style, DesignRecord, Columns and the closing steps of PlaceCheckTable all work from this one
// reading.
Look ReadLook(const Run& run) {
  Look look;
  look.auto_name_height = run.StoredBoolean(u"ТабАвтовысотаНаименования", false);
  // The default of 1 is replaced only when a height is stored, and a stored one is clamped: 3
  // stays 3, 0 becomes 1, 25 becomes 10.
  if (const std::optional<Value> height = run.Stored(u"ТабВысотаЯчейки"))
    look.cell_height = std::clamp(общчисло_инт(*height), 1, 10);
  look.personal_storno = run.StoredBoolean(u"ТабПерсональноеСторно", false);
  look.personal_return = run.StoredBoolean(u"ТабПерсональныйВозврат", false);
  look.frame = ReadFrame(run, u"ТабТипРамки", u"ТабТолщинаРамки");
  // The three numbers are the red, green and blue of the colour used when the key has no stored
  // value.
  const auto colour = [&](QStringView key, int r, int g, int b) {
    return run.StoredValue(key, NewObject(u"цвет", r, g, b));
  };
  look.frame_colour = colour(u"ТабЦветРамки", 204, 204, 213);
  look.return_colour = colour(u"ТабЦветТекстаВозврата", 0, 0, 0);
  look.selection_text = colour(u"ТабЦветТекстаВыделения", 255, 255, 255);
  look.purchase_text = colour(u"ТабЦветТекстаПокупки", 0, 0, 0);
  look.storno_colour = colour(u"ТабЦветТекстаСторно", 0, 0, 0);
  look.header_text = colour(u"ТабЦветТекстаШапки", 0, 0, 0);
  look.selection_background = colour(u"ТабЦветФонаВыделения", 128, 154, 194);
  look.field_background = colour(u"ТабЦветФонаПоля", 238, 238, 238);
  look.header_background = colour(u"ТабЦветФонаШапки", 204, 204, 213);
  const auto font = [&](QStringView key) { return run.StoredValue(key, NewObject(u"шрифт", QString())); };
  look.font = font(u"ТабШрифтТекста");
  look.return_font = font(u"ТабШрифтТекстаВозврата");
  look.storno_font = font(u"ТабШрифтТекстаСторно");
  look.alternate = run.StoredBoolean(u"ТабЧередованиеЦветовСтрок", false);
  // Falls back to the field background, so that line has to be read first; with no stored colour
  // the alternate rows look the same as the others.
  look.alternate_background = run.StoredValue(u"ТабЦветФонаЧередованияСтрок", look.field_background);
  look.by_width = run.StoredText(u"ТабВыравниваниеПоШирине", QString());
  look.by_height = run.StoredText(u"ТабВыравниваниеПоВысоте", QString());
  return look;
}

// The element, found or made by the mode; nothing on a by-name form without one.
Value TableElement(Run& run) {
  // An empty result tells PlaceCheckTable to stop. The working modes reuse an element that already
  // exists on the form, while the designer adds a new one at each call.
  const Value elements = run.form.Get(u"элементыформы");
  Value table;
  switch (run.mode) {
    case Mode::kMainForm:
      table = run.form.Get(u"элтсоставчека");
      // Taking the current number of elements as the display order sends the table to the end of
      // it, so the order in which the rows are walked also decides the order of the placed
      // elements.
      table.Set(u"порядокотображения", elements.Call(u"количество"));
      table.Set(u"данные", u"СоставЧека"_s);
      // The handlers are values held by the form itself; the designer, which has no such values to
      // draw on, builds its action from a procedure name further down.
      table.Call(u"установитьдействие", u"ПриВыводеСтроки", run.form.Get(u"привыводестрокисоставачека"));
      table.Call(u"установитьдействие", u"ПриАктивизацииСтроки",
                 run.form.Get(u"приактивизациистрокисоставачека"));
      break;
    case Mode::kByName:
      table = elements.Call(u"найти", run.element_name);
      // The flag is raised only after this check, so a missing element leaves has_check_table as
      // it was and the closing steps do not count the table as placed.
      if (table.IsEmpty()) {
        LogStoredDataError(u"Не удалось найти элемент «" + run.element_name + u"» на форме!");
        return {};
      }
      run.has_check_table = true;
      table.Set(u"порядокотображения", elements.Call(u"количество"));
      table.Set(u"данные", u"СоставЧека"_s);
      break;
    case Mode::kDesign: {
      // The designer has no real check to show, so the table field is bound to a value table that
      // has the sample columns and no rows. It is stored on the form first, because the element
      // takes its value from there.
      const Value sample = NewObject(u"таблицазначений");
      for (const QStringView column : kDesignColumns) sample.Get(u"колонки").Call(u"добавить", column);
      run.form.Set(u"составчекатабзнач", sample);
      table = elements.Call(u"добавить", TypeByName(u"ТабличноеПоле"), run.element_name);
      table.Set(u"значение", run.form.Get(u"составчекатабзнач"));
      table.Call(u"установитьдействие", u"ПриВыводеСтроки",
                 NewObject(u"действие", u"СоставЧекаПриВыводеСтроки"));
      break;
    }
  }
  return table;
}

// Applies what the three modes have in common. The storno and return colours and fonts are not set
// here, since they belong to single rows: the main form receives them in PlaceCheckTable, the
// designer in DesignRecord.
void Style(const Run& run, const Value& table, const Look& look) {
  table.Set(u"ширина", MainSize(run.width));
  table.Set(u"высота", MainSize(run.height));
  table.Set(u"лево", run.left);
  table.Set(u"верх", run.top);
  table.Set(u"рамка", NewFrame(run, look.frame));
  // One value serves both scroll bars, which are switched off together.
  const Value no_bar = PlatformEnum(u"использованиеполосыпрокрутки").Get(u"неиспользовать");
  table.Set(u"горизонтальнаяполосапрокрутки", no_bar);
  table.Set(u"вертикальнаяполосапрокрутки", no_bar);
  table.Set(u"вертикальныелинии", false);
  table.Set(u"изменятьнастройкуколонок", false);
  table.Set(u"изменятьпозициюколонок", false);
  table.Set(u"изменятьсоставстрок", false);
  table.Set(u"режимвыделениястроки", PlatformEnum(u"режимвыделениястрокитабличногополя").Get(u"строка"));
  table.Set(u"цветрамки", look.frame_colour);
  table.Set(u"цветфонаполя", look.field_background);
  table.Set(u"цветфонашапки", look.header_background);
  table.Set(u"цветтексташапки", look.header_text);
  table.Set(u"цветфонавыделения", look.selection_background);
  table.Set(u"цветтекставыделения", look.selection_text);
  table.Set(u"чередованиецветовстрок", look.alternate);
  table.Set(u"цветфоначередованиястрок", look.alternate_background);
  table.Set(u"шрифт", look.font);
  // The header font is built on the text font: the empty name and size keep those of the base, and
  // the first flag makes it bold. A change of ТабШрифтТекста therefore changes the header too.
  table.Set(u"шрифтшапки", NewObject(u"шрифт", look.font, Value(), Value(), true, false, false, false));
  table.Set(u"цветтекстаполя", look.purchase_text);
}

// Writes the same keys that ReadLook asks for, so a saved design reads back as the same look; a
// parameter added to one has to be added to the other. Values the element has as properties are
// taken from it, so Style must have run before; the rest come from the look.
Value DesignRecord(const Value& table, const Look& look) {
  const Value record = NewObject(u"структура");
  const auto insert = [&](QStringView key, const Value& value) { record.Call(u"вставить", key, value); };
  insert(u"ТабШрифтТекста", table.Get(u"шрифт"));
  insert(u"ТабЦветФонаПоля", table.Get(u"цветфонаполя"));
  insert(u"ТабЦветФонаШапки", table.Get(u"цветфонашапки"));
  insert(u"ТабЦветТекстаШапки", table.Get(u"цветтексташапки"));
  insert(u"ТабЦветФонаВыделения", table.Get(u"цветфонавыделения"));
  insert(u"ТабЦветТекстаВыделения", table.Get(u"цветтекставыделения"));
  // This is the clamped height, so a stored 25 is recorded as 10 from here on.
  insert(u"ТабВысотаЯчейки", look.cell_height);
  insert(u"ТабАвтовысотаНаименования", look.auto_name_height);
  insert(u"ТабТипРамки", look.frame.type);
  insert(u"ТабТолщинаРамки", look.frame.thickness);
  insert(u"ТабЦветРамки", table.Get(u"цветрамки"));
  insert(u"ТабЦветТекстаПокупки", look.purchase_text);
  insert(u"ТабПерсональноеСторно", look.personal_storno);
  insert(u"ТабЦветТекстаСторно", look.storno_colour);
  insert(u"ТабШрифтТекстаСторно", look.storno_font);
  insert(u"ТабПерсональныйВозврат", look.personal_return);
  insert(u"ТабЦветТекстаВозврата", look.return_colour);
  insert(u"ТабШрифтТекстаВозврата", look.return_font);
  insert(u"ТабЧередованиеЦветовСтрок", table.Get(u"чередованиецветовстрок"));
  insert(u"ТабЦветФонаЧередованияСтрок", table.Get(u"цветфоначередованиястрок"));
  insert(u"ТабВыравниваниеПоШирине", look.by_width);
  insert(u"ТабВыравниваниеПоВысоте", look.by_height);
  return record;
}

// The three number formats of the table.
struct Formats {
  QString money, whole, quantity;
};

// The strings are platform format strings: ЧДЦ is the number of decimals, ЧРД the decimal
// separator, ЧН the text shown for zero and ЧГ the digit grouping.
Formats NumberFormats() {
  const LayoutData data = LayoutData::Get();
  // "3,0" groups the digits by threes, "0,0" leaves them ungrouped; the choice goes into all three
  // formats.
  const QString grouping = data.GroupsTriads() ? u"3,0"_s : u"0,0"_s;
  const QString whole = u"ЧДЦ=0; ЧН=0; ЧГ=" + grouping;
  // Position 0 gives money two decimals, so zero shows as 0.00; with another position money uses
  // the whole-number format. Quantities keep three decimals in both cases.
  const bool point = GenToInteger(data.PointPosition()) == 0;
  return {point ? u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=" + grouping : whole, whole,
          u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=" + grouping};
}

// The format of a column by its tag value: the working forms name data paths, the designer tags.
QString FormatOf(const Formats& formats, Mode mode, const QString& tag) {
  struct Row {
    QStringList tags;
    // A pointer to a member, so the tables below name a format without copying its text; it is
    // resolved against the given formats when a tag matches.
    QString Formats::*format;
  };
  const std::initializer_list<Row> working = {{{u"ЦенаСостава"_s, u"СуммаПокупкиСостава"_s, u"СуммаСкидки"_s,
                                                u"СуммаСоСкидкой"_s, u"ПроцентСкидки"_s},
                                               &Formats::money},
                                              {{u"СтрокиНомер"_s, u"Код"_s, u"Секция"_s}, &Formats::whole},
                                              {{u"КоличествоСостава"_s, u"Остаток"_s}, &Formats::quantity}};
  // Not a plain renaming of the working table: the discount percent is a whole number here and has
  // two decimals there. The tags are compared with case, so these have to stay in capitals.
  const std::initializer_list<Row> design = {
      {{u"ЦЕНА"_s, u"ИТОГ"_s, u"СУММА_СКИДКИ"_s, u"СУММА_СО_СКИДКОЙ"_s}, &Formats::money},
      {{u"НОМЕР"_s, u"КОД"_s, u"СЕКЦИЯ"_s, u"ПРОЦЕНТ_СКИДКИ"_s}, &Formats::whole},
      {{u"КОЛИЧЕСТВО"_s, u"ОСТАТОК"_s}, &Formats::quantity}};
  for (const Row& row : mode == Mode::kDesign ? design : working)
    if (row.tags.contains(tag)) return formats.*row.format;
  // An empty text means that the column has no number format, and Columns then leaves the property
  // alone.
  return {};
}

// Each item reads as [value;header;Шn;Пn;letter]: the column's value, its header, width share,
// place against the preceding columns and text alignment. An item whose value is blank or unknown
// is logged and skipped, and the remaining columns are still added. The tree row is used only in
// the designer.
void Columns(const Run& run, const Value& table, const Value& tree_row, const Look& look) {
  const Formats formats = NumberFormats();
  // Dropping the opening brackets and turning the closing ones into line ends puts each item on
  // its own line: "[Код;A][Цена;B]" becomes the two lines "Код;A" and "Цена;B". The trim removes
  // the line end after the last bracket, which would otherwise be counted as one more item.
  const QString text =
      GenTrimRight(GenStrReplace(GenStrReplace(run.composition, u"["_s, QString()), u"]"_s, u"\n"_s));
  const int32_t count = GenStrLineCount(text);
  int32_t line_in_column = 0;  // НомерСтрокиВКолонке
  const auto problem = [](const QString& what) { LogStoredDataError(what); };
  for (int32_t k = 1; k <= count; ++k) {
    // The same trick one level down: each semicolon becomes a line end, so field n is simply line
    // n.
    const QString fields = GenStrReplace(GenStrGetLine(text, k), u";"_s, u"\n"_s);
    const auto field = [&](int n) { return GenStrGetLine(fields, n); };
    const QString number = QString::number(k);
    if (GenIsBlankString(field(1))) {
      problem(u"Значение колонки №" + number + u" состава чека не задано!");
      continue;
    }
    QString tag;
    QString presentation;
    if (run.mode == Mode::kDesign) {
      // The designer checks the value against the form's own list and keeps it as the tag; the
      // list also supplies the readable name for the tree.
      const Value item = run.form.Get(u"списокзначенийколонок").Call(u"найтипозначению", field(1));
      if (item.IsEmpty()) {
        problem(u"Не удалось преобразовать значение колонки №" + number + u" состава чека!");
        continue;
      }
      tag = GenTrimLeft(field(1));
      presentation = GenString(item.Get(u"представление"));
    } else {
      // The working modes translate the value through column_map, asked in capitals, so the case
      // in the composition does not matter. The tag is then the data path that FormatOf and the
      // column's data need.
      const Value data = GenGetItem(run.column_map, field(1).toUpper());
      if (data.IsEmpty()) {
        problem(u"Не удалось преобразовать значение колонки №" + number + u" состава чека!");
        continue;
      }
      tag = GenString(data);
    }
    // A semicolon separates fields, so a header that contains one stores it as \sc: "Цена\sc руб"
    // becomes "Цена; руб". This has to follow the split, or the restored semicolon would cut the
    // header in two.
    const QString header = GenStrReplace(GenTrimLeft(field(2)), u"\\sc"_s, u";"_s);
    // Used only for the designer's tree, the one mode in which the presentation is filled.
    const QString tree_name = GenIsBlankString(header) ? u"<Нет наименования> (" + presentation + u")"
                                                       : header + u" (" + presentation + u")";
    // "Ш3" gives 3; anything below 1 becomes 1, so a column cannot lose its width altogether.
    const int32_t share = std::max(общчисло_инт(GenStrReplace(field(3), u"Ш"_s, QString())), 1);
    int32_t place_number = общчисло_инт(GenStrReplace(field(4), u"П"_s, QString()));
    // The first item has no column before it to join, so its stored place is ignored.
    if (k == 1) place_number = 0;
    QString place = u"НоваяКолонка"_s;
    // The number is a line inside the current column, and 0 opens a new column. For П0, П1, П2,
    // П2, П3 the results are a new column, the same column, the next line, the same line again and
    // the next line, with line_in_column going 0, 1, 2, 2, 3. A number that fits neither branch,
    // such as П3 straight after П0, keeps НоваяКолонка.
    if (place_number == 0) {
      line_in_column = 0;
    } else if (place_number == line_in_column || (place_number == 1 && line_in_column == 0)) {
      if (line_in_column == 0) line_in_column = 1;
      place = u"ВТойЖеКолонке"_s;
    } else if (place_number == line_in_column + 1 || (place_number == 2 && line_in_column == 0)) {
      if (line_in_column == 0) line_in_column = 1;
      ++line_in_column;
      place = u"НаСледующейСтроке"_s;
    }
    // A blank letter means left without a message; an unknown one is logged and also stays left,
    // and the column is still added.
    QString alignment = u"Лево"_s;
    const QString letter = GenTrimLeft(field(5));
    if (letter == u"Л")
      alignment = u"Лево"_s;
    else if (letter == u"П")
      alignment = u"Право"_s;
    else if (letter == u"Ц")
      alignment = u"Центр"_s;
    else if (!GenIsBlankString(letter))
      problem(u"Значение горизонтального положения текста колонки №" + number + u" неверно!");

    const Value column = table.Get(u"колонки").Call(u"добавить", TitleCase(tag));
    const QString name = GenString(column.Get(u"имя"));
    // A designer column is bound to the sample table by its own name, so that name has to match
    // one of the sample columns. In the working modes the data path is the tag, and the picture
    // column is left without one.
    if (run.mode == Mode::kDesign) {
      column.Set(u"данные", name);
    } else if (tag != u"Картинка") {
      column.Set(u"данные", tag);
    }
    column.Set(u"текстшапки", header);
    column.Set(u"положение", Lookup(run.column_places, place));
    // The height settings concern this column alone; the test is on the column's name, not on the
    // tag, which in the working modes is a data path.
    if (name == u"Наименование") {
      column.Set(u"автовысотаячейки", look.auto_name_height);
      column.Set(u"высотаячейки", look.cell_height);
    }
    column.Set(u"ширина", share);
    column.Set(u"горизонтальноеположениевколонке", Lookup(run.horizontal, alignment));
    column.Set(u"горизонтальноеположениевшапке", column.Get(u"горизонтальноеположениевколонке"));
    if (const QString format = FormatOf(formats, run.mode, tag); !format.isEmpty())
      column.Set(u"формат", format);
    if (run.mode == Mode::kMainForm) {
      // The main form keeps a list of the names of its columns, one row for each column added
      // here.
      run.form.Get(u"колонкисоставачека").Call(u"добавить").Set(u"имяэлемента", column.Get(u"имя"));
    } else if (run.mode == Mode::kDesign) {
      // Each column becomes a child of the table's row in the designer's tree. Place and alignment
      // are stored as the words chosen above rather than as the platform values that the column
      // received.
      const Value sub = tree_row.Get(u"строки").Call(u"добавить");
      sub.Set(u"имя", tree_name);
      sub.Set(u"параметры",
              NewObject(u"структура",
                        u"КолНаименованиеКолонки, КолЗначениеКолонки, КолПоложениеКолонки, "
                        u"КолГоризонтальноеПоложениеТекста, КолДоляШирины",
                        column.Get(u"текстшапки"), tag, place, alignment, column.Get(u"ширина")));
    }
  }
}

}  // namespace

// The element name is settled first, because TableElement finds or creates the element by it. On
// the main form the element belongs to the form, so the flag can be raised at once; on a by-name
// form it waits until the element is found.
void PlaceCheckTable(Run& run) {
  if (run.mode == Mode::kMainForm) {
    run.has_check_table = true;
    run.element_name = GenString(run.form.Get(u"элтсоставчека").Get(u"имя"));
  } else {
    run.element_name = u"СоставЧека"_s;
  }
  const Look look = ReadLook(run);
  const Value table = TableElement(run);
  if (table.IsEmpty()) return;
  Style(run, table, look);

  Value tree_row;
  if (run.mode == Mode::kDesign) {
    const Value elements = run.form.Get(u"элементыформы");
    table.Set(u"автоконтекстноеменю", false);
    table.Set(u"контекстноеменю", elements.Get(u"контекстноеменютаблицы"));
    run.form.Set(u"составчеканаформе", true);
    run.form.Set(u"значокпродажи", PictureByCode(254));
    run.form.Set(u"значоксторно", PictureByCode(255));
    run.form.Set(u"значоквозврата", PictureByCode(256));
    // Comes after Style, since the record reads its colours and fonts back from the table.
    run.parameters = DesignRecord(table, look);
    // The row has to exist before Columns runs, which hangs the column rows under it.
    tree_row = run.form.Get(u"дереворазмещенныхэлементов").Get(u"строки").Call(u"добавить");
    tree_row.Set(u"имя", table.Get(u"имя"));
    tree_row.Set(u"наименование", run.caption);
    tree_row.Set(u"параметры", run.parameters);
  } else if (run.mode == Mode::kMainForm) {
    const Value& form = run.form;
    form.Set(u"персональныенастройкисторно", look.personal_storno);
    // The storno colour and font reach the form only when the personal setting is on; otherwise
    // the form keeps what it had. Returns are handled in the same way below.
    if (GenToBoolean(form.Get(u"персональныенастройкисторно"))) {
      form.Set(u"цветтекстасторно", look.storno_colour);
      form.Set(u"шрифтсторно", look.storno_font);
    }
    form.Set(u"персональныенастройкивозврата", look.personal_return);
    if (GenToBoolean(form.Get(u"персональныенастройкивозврата"))) {
      form.Set(u"цветтекставозврата", look.return_colour);
      form.Set(u"шрифтвозврата", look.return_font);
    }
    // Needs the position and size that Style has set, and the hot-key area that the driver took
    // from the panel's row.
    проверитьналожениегорячихклавиш(form, table, run.hot_left, run.hot_top, run.hot_right, run.hot_bottom);
  }
  Columns(run, table, tree_row, look);
}

}  // namespace tillon::cashier::adaptive
