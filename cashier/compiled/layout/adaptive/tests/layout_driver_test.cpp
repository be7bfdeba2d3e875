// The adaptive layout's driver and its kind steps on the stand's main form: the corrections of the
// first designer version, the tag maps, the walk's frame in each mode, the check table's columns,
// the attribute cells' arithmetic and the button cells' spans, fonts and key cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/runtime/library.h"
#include "platform/core/format.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_elements.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::Contains;
using testing::Not;

// Lays stored rows out on a stand's main form and checks what the form, its elements and the
// stand's messages hold afterwards. Each test gets its own fixture: a stand built from this JSON,
// made the current connection before the form is asked for. Rows written as Row structures become
// a value table, which goes through расположитьэлементынаформеаи in mode 0, 1 or 2 or straight to
// the corrections of the first version. The messages gather for the length of a test, so a second
// layout in the same test adds to those of the first.
constexpr char kShop[] = R"({"metadata": {"name": "Касса", "version": "5"},
  "settings": {"использоватьгорячиеклавиши": true, "режимобучения": false, "разделятьтриады": true,
               "положениеточки": 0, "номерпос": 2},
  "layout": {"keyboard": {"5": {"Наименование": "Наличные", "Функция": "Оплата"}}}})";

// A stored row: name, geometry, composition and parameters.
struct Row {
  // Table writes it into both Имя and Наименование, so a row here cannot have a caption that
  // differs from its name.
  QString name;
  int left = 0, top = 0, width = 100, height = 30;
  QString composition = {};
  // Keys and values of the row's Параметры structure. Left out, they give an empty structure and
  // not an Empty value, so a lookup in it finds no key but still has an object to ask.
  std::vector<std::pair<QString, Value>> parameters = {};
};

class LayoutDriver : public testing::Test {
 protected:
  // The member stand_ is initialised before this body runs, although it is declared last, so the
  // connection can be taken from it here.
  LayoutDriver() { SetConnection(Value(stand_->Connection())); }
  // The connection is dropped while the stand still exists: members are destroyed after the
  // destructor's body, and the next test sets its own.
  ~LayoutDriver() override { SetConnection({}); }

  // Writes straight into the shop's settings. The tests call it before MainForm, because a layout
  // that has already run is not redone for a changed setting.
  void Setting(const QString& name, const Variant& value) { stand_->GetShop().settings->Insert(name, value); }
  Value Form() { return stand_->SharedObject(u"Регистрация.Форма"_s); }
  std::shared_ptr<onec::FormElements> Elements() {
    return Form().Get(u"элементыформы").As<onec::FormElements>();
  }
  // Builds the value table from nothing each time: first the eight columns, since the rows are
  // filled by column name, then a line for each Row in the given order. That order counts, as the
  // corrections reorder the rows and some tests address them by index.
  static Value Table(const std::vector<Row>& rows) {
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"Имя", u"Наименование", u"Состав", u"Параметры", u"Лево", u"Верх", u"Ширина", u"Высота"})
      table.Get(u"Колонки").Call(u"Добавить", column);
    for (const Row& row : rows) {
      const Value added = table.Call(u"Добавить");
      added.Set(u"Имя", row.name);
      added.Set(u"Наименование", row.name);
      added.Set(u"Состав", row.composition);
      // A new structure for each row keeps the parameters of two rows apart, even when the rows
      // share a name.
      const Value parameters = NewObject(u"структура");
      for (const auto& [key, value] : row.parameters) parameters.Call(u"Вставить", key, value);
      added.Set(u"Параметры", parameters);
      added.Set(u"Лево", row.left);
      added.Set(u"Верх", row.top);
      added.Set(u"Ширина", row.width);
      added.Set(u"Высота", row.height);
    }
    return table;
  }
  // The main form laid out from the rows, with the tables that the rebuild makes first.
  void MainForm(const std::vector<Row>& rows) {
    const Value buttons = NewObject(u"таблицазначений");
    for (const QStringView column :
         {u"Элемент", u"Код", u"Имя", u"Лево", u"Верх", u"Доступность", u"НомерПОС", u"Функция", u"Ширина",
          u"Высота", u"Картинка", u"Картинка_н", u"Картинка_нд"})
      buttons.Get(u"Колонки").Call(u"Добавить", column);
    // A fresh table replaces the one of an earlier layout, so after a second MainForm in the same
    // test the button rows do not pile up.
    Form().Set(u"кнопки", buttons);
    // The check table is a lasting element of the form, so its columns are emptied by hand.
    // Otherwise those of an earlier layout would still be there and shift the indexes.
    Form().Get(u"элтсоставчека").Get(u"колонки").Call(u"очистить");
    // The first 1 is the main form's mode; the other tests pass 0 for the designer and 2 for the
    // layout by name.
    расположитьэлементынаформеаи(Form(), 1, Table(rows), 1);
  }
  // Compares the prefix with its case and keeps the collection's order, which is why tests can
  // address the created elements by index.
  std::vector<std::shared_ptr<onec::FormElement>> Named(const QString& prefix) {
    std::vector<std::shared_ptr<onec::FormElement>> found;
    for (const auto& element : Elements()->Items())
      if (element->Name().startsWith(prefix)) found.push_back(element);
    return found;
  }
  // Returns each matching message, repeats included, so a size of 1 proves that the problem was
  // reported once and not merely at least once.
  QStringList Log(const QString& part) {
    QStringList found;
    for (const QString& message : stand_->Messages())
      if (message.contains(part)) found << message;
    return found;
  }
  static QString EnumName(const Variant& value) { return value.As<onec::EnumValue>()->Name(); }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

// Version 1 must hand the rows on as they are, version 0 must correct them. The same stored table
// serves both calls, and the one that changes nothing comes first.
TEST_F(LayoutDriver, FirstVersionRowsAreShiftedAndOrdered) {
  const Value stored = Table({{u"Часы"_s},
                              {u"Область_1"_s, 0, 0, 200, 100},
                              {u"ГорячиеКлавиши"_s, 0, 0, 300, 120},
                              {u"Польз_1"_s},
                              {u"Картинка_1"_s, 0, 0, 50, 50, {}, {{u"КарРасположение"_s, 1}}}});
  Value later;
  сделатькоррективынаосновеверсии(1, stored, later);
  ASSERT_EQ(later.Call(u"Количество").ToInt(), 5);
  // Часы was stored first and is still first: the count alone would not show a reordering.
  EXPECT_EQ(GenGetItem(later, 0).Get(u"Имя").ToText(), u"Часы");

  Value corrected;
  сделатькоррективынаосновеверсии(0, stored, corrected);
  QStringList order;
  for (const Value row : corrected) order << row.Get(u"Имя").ToText();
  // Five rows: the counter starts at 10, the picture of another place comes before it at 11.
  EXPECT_EQ(order,
            (QStringList{u"Картинка_1"_s, u"Область_1"_s, u"Польз_1"_s, u"Часы"_s, u"ГорячиеКлавиши"_s}));
  const Value area = GenGetItem(corrected, 1);
  // The area of 200 × 100 at 0 is drawn in by 5 on each side: the left edge goes from 0 to 5, the
  // width to 200 - 2 × 5 = 190 and the height to 100 - 2 × 5 = 90.
  EXPECT_EQ(area.Get(u"Лево").ToInt(), 5);
  EXPECT_EQ(area.Get(u"Ширина").ToInt(), 190);
  EXPECT_EQ(area.Get(u"Высота").ToInt(), 90);
  const Value picture = GenGetItem(corrected, 0).Get(u"Параметры");
  EXPECT_FALSE(picture.Get(u"КарСделатьФоном").ToBool());
  Value gone;
  // Свойство answers whether the key exists, so this asks for the old parameter to be removed, not
  // just emptied; КарСделатьФоном has taken its place.
  EXPECT_FALSE(picture.Call(u"Свойство", u"КарРасположение", ByRef(gone)).ToBool());
}

// Two rows share the name Картинка_7 and differ in geometry and parameters. A correction that
// found its row by name would give both the same values, so each must be carried over as a row of
// its own.
TEST_F(LayoutDriver, FirstVersionRowsKeepTheirOwnValuesAndTheStoredOnesStay) {
  const Value stored = Table({{u"Картинка_7"_s, 10, 20, 50, 50},
                              {u"Часы"_s},
                              {u"Картинка_7"_s, 300, 400, 60, 70, {}, {{u"КарРасположение"_s, 1}}}});
  // Each run gets a copy of the stored table, as the layout passes it; the order stays the same.
  for (int run = 1; run <= 2; ++run) {
    // The second run would notice a change made through the copy: a stored picture that had lost
    // КарРасположение would no longer be told from the plain one and put first.
    Value corrected;
    сделатькоррективынаосновеверсии(0, stored.Call(u"скопировать"), corrected);
    QStringList rows;
    for (const Value row : corrected) {
      // Name and geometry go into one string, since the name alone would not show which of the two
      // pictures came first.
      rows << Format(u"%s %d %d %d %d", row.Get(u"Имя").ToText(), row.Get(u"Лево").ToInt(),
                     row.Get(u"Верх").ToInt(), row.Get(u"Ширина").ToInt(), row.Get(u"Высота").ToInt());
    }
    EXPECT_EQ(rows,
              (QStringList{u"Картинка_7 300 400 60 70"_s, u"Часы 0 0 100 30"_s, u"Картинка_7 10 20 50 50"_s}))
        << run;
    EXPECT_FALSE(GenGetItem(corrected, 0).Get(u"Параметры").Get(u"КарСделатьФоном").ToBool());
  }
  Value kept;
  // After two corrections the stored row still has the key that the corrected rows lose.
  EXPECT_TRUE(
      GenGetItem(stored, 2).Get(u"Параметры").Call(u"Свойство", u"КарРасположение", ByRef(kept)).ToBool());
  EXPECT_EQ(kept.ToInt(), 1);
}

// The two maps lead from a tag to a column of the check table and to an attribute. A tag may be in
// one and not in the other, as КАРТИНКА shows, and a tag that is missing reads as Empty instead of
// failing.
TEST_F(LayoutDriver, TagMaps) {
  const Value columns = получитьсоответствиепараметр_колонка();
  const Value attributes = получитьсоответствиепараметр_реквизит();
  EXPECT_EQ(columns.Call(u"Количество").ToInt(), 16);
  EXPECT_EQ(attributes.Call(u"Количество").ToInt(), 34);
  EXPECT_EQ(GenGetItem(columns, u"КАРТИНКА"_s).ToText(), u"Картинка");
  EXPECT_TRUE(GenGetItem(attributes, u"КАРТИНКА"_s).IsEmpty());
  EXPECT_TRUE(GenGetItem(columns, u"ЧЕК_НОМЕР"_s).IsEmpty());
  EXPECT_EQ(GenGetItem(attributes, u"ЕДИНИЦА_ИЗМЕРЕНИЯ"_s).ToText(), u"ПечЕдиницаИзмерения");
  EXPECT_EQ(GenGetItem(attributes, u"ЧЕК_СУММА_СДАЧИ"_s).ToText(), u"ПечСуммаСдачи");
  // Keys are matched with their case: ЦЕНА is the tag the check table's composition uses, and its
  // small-letter form finds nothing here.
  EXPECT_TRUE(GenGetItem(columns, u"цена"_s).IsEmpty());
}

// The designer's mode runs first because it must change nothing: after the main form's mode has
// hidden the table, its visibility could no longer prove that.
TEST_F(LayoutDriver, WithoutParametersTheMainElementsAreHidden) {
  расположитьэлементынаформеаи(Form(), 0, Value(), 1);
  EXPECT_TRUE(Elements()->Find(u"СоставЧека")->Property(u"Видимость").ToBool());  // the designer: nothing
  расположитьэлементынаформеаи(Form(), 1, Value(), 1);
  for (const QStringView name : {u"СоставЧека", u"ГлавноеПолеВвода", u"Часы"})
    EXPECT_FALSE(Elements()->Find(name)->Property(u"Видимость").ToBool()) << name.toString();
  EXPECT_TRUE(Elements()->Find(u"ИндикаторЗагрузки")->Property(u"Видимость").ToBool());
  // The loading indicator is treated differently from the three hidden elements: it stays in sight
  // and is disabled.
  EXPECT_FALSE(Elements()->Find(u"ИндикаторЗагрузки")->Property(u"Доступность").ToBool());
}

TEST_F(LayoutDriver, MainFormClosingStepsAndMisspeltNames) {
  // Has to come before the layout, which places the training banner in the same run.
  Setting(u"режимобучения"_s, true);
  MainForm({{u"Часы1"_s}, {u"Часы"_s, 500, 0, 15, 15}, {u"Облас"_s, 0, 0, 100, 100}});
  const auto table = Elements()->Find(u"СоставЧека");
  EXPECT_FALSE(table->Property(u"Видимость").ToBool());  // no row for it
  // The stored width of 15 is raised to 20. The check table shows the same bound: there 15 also
  // becomes 20, while a height of 21 stays.
  EXPECT_EQ(Elements()->Find(u"Часы")->Number(u"Ширина"), 20);
  EXPECT_TRUE(Elements()->Find(u"Часы")->Property(u"Видимость").ToBool());
  // The training banner under the table, which gives up the banner's height.
  const auto banner = Elements()->Find(u"Надпись_РежимОбучения");
  EXPECT_TRUE(banner->Property(u"Видимость").ToBool());
  EXPECT_EQ(banner->Property(u"Заголовок").ToText(), u"Внимание!!! Включен режим обучения!!!");
  EXPECT_EQ(banner->Number(u"Верх"), table->Number(u"Верх") + table->Number(u"Высота"));
  // Часы1 is reported as misspelt, while the correct Часы beside it is laid out as usual; one bad
  // row does not stop the rest.
  EXPECT_EQ(Log(u"«Часы1» написано с ошибкой!"_s).size(), 1);
  // An area of a blank composition and no counts is skipped without a word.
  EXPECT_TRUE(Log(u"не будет загружен."_s).isEmpty());
}

// Часы at 10, 10 lies inside the 300 × 100 of the hot-key row, so it would be listed on the panel
// if that row's area were taken over. It must not start at 0, 0 either: touching edges count as
// overlap, and the corner would then match the empty area.
TEST_F(LayoutDriver, HotKeysSwitchedOffLeaveNoPanel) {
  Setting(u"использоватьгорячиеклавиши"_s, false);
  MainForm(
      {{u"ГорячиеКлавиши"_s, 0, 0, 300, 100, {}, {{u"ОЭлементовВСтолбце"_s, 2}, {u"ОЭлементовВСтроке"_s, 2}}},
       {u"Часы"_s, 10, 10, 300, 30}});
  EXPECT_TRUE(Named(u"дкл_"_s).empty());
  // The panel's area stays 0,0,0,0: an element away from the form's corner is not on it.
  EXPECT_EQ(Form().Get(u"кнопкинапанели").Call(u"Количество").ToInt(), 0);
}

TEST_F(LayoutDriver, ByNameFindsTheMainElementsAndUnsubscribes) {
  // A decoy whose name begins with the main element's name: the lookup has to match whole names to
  // put the geometry on СоставЧека.
  Elements()->Add(u"ТабличноеПоле"_s, u"СоставЧекаЛишний"_s);
  // Goes past MainForm, which always uses mode 1. The composition names a column on purpose, so
  // that the empty column list below is a result of the mode and not of an empty row.
  расположитьэлементынаформеаи(Form(), 2, Table({{u"СоставЧека"_s, 5, 6, 300, 200, u"[ЦЕНА;Цена]"_s}}), -1);
  const auto table = Elements()->Find(u"СоставЧека");
  EXPECT_EQ(table->Number(u"Лево"), 5);
  EXPECT_TRUE(table->Actions().empty());  // no events in this mode
  EXPECT_EQ(Form().Get(u"колонкисоставачека").Call(u"Количество").ToInt(), 0);
  // There is no row for Часы, and in this mode too a main element without a row is hidden.
  EXPECT_FALSE(Elements()->Find(u"Часы")->Property(u"Видимость").ToBool());
  EXPECT_THAT(stand_->Messages(), Contains(u"Индикаторы: форма отписана"_s));
}

TEST_F(LayoutDriver, CheckTableLookByDefaultAndByParameters) {
  // Takes a colour apart into its three channels, so that one comparison covers them and a failure
  // prints the numbers.
  const auto rgb = [](const Variant& value) {
    const auto c = value.As<onec::Color>();
    return std::array{c->red, c->green, c->blue};
  };
  // The row has no parameters, so what follows is the default look, apart from the size.
  MainForm({{u"СоставЧека"_s, 0, 0, 15, 21}});
  const auto table = Elements()->Find(u"СоставЧека");
  EXPECT_EQ(table->Number(u"Ширина"), 20);
  EXPECT_EQ(table->Number(u"Высота"), 21);
  EXPECT_EQ(table->Property(u"Рамка").As<onec::Frame>()->TypeText(), u"Одинарная");
  EXPECT_EQ(table->Property(u"Рамка").As<onec::Frame>()->thickness, 1);
  EXPECT_EQ(rgb(table->Property(u"ЦветРамки")), (std::array{204, 204, 213}));
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаПоля")), (std::array{238, 238, 238}));
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаЧередованияСтрок")), (std::array{238, 238, 238}));
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаВыделения")), (std::array{128, 154, 194}));
  EXPECT_EQ(rgb(table->Property(u"ЦветТекстаВыделения")), (std::array{255, 255, 255}));
  EXPECT_TRUE(table->Property(u"ШрифтШапки").As<onec::Font>()->bold);
  EXPECT_FALSE(table->Property(u"ИзменятьСоставСтрок").ToBool());
  EXPECT_FALSE(Form().Get(u"персональныенастройкисторно").ToBool());
  EXPECT_TRUE(Form().Get(u"цветтекстасторно").IsEmpty());  // not written without the personal look

  const Value field = NewObject(u"цвет", 1, 2, 3);
  const Value storno = NewObject(u"цвет", 200, 0, 0);
  // The second layout works on the same element, so the pointer taken after the first one stays
  // good and shows the new look.
  MainForm({{u"СоставЧека"_s,
             0,
             0,
             300,
             200,
             {},
             {{u"ТабТипРамки"_s, u"безрамки"_s},
              {u"ТабЦветФонаПоля"_s, field},
              {u"ТабПерсональноеСторно"_s, true},
              {u"ТабЦветТекстаСторно"_s, storno}}}});
  // Found in the frame types whatever its case, but no "БезРамки" for the thickness rule.
  EXPECT_EQ(table->Property(u"Рамка").As<onec::Frame>()->TypeText(), u"БезРамки");
  EXPECT_EQ(table->Property(u"Рамка").As<onec::Frame>()->thickness, 1);
  // Just the field's colour was given, and the alternate rows follow it. In the default look the
  // two are equal as well, at 238.
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаЧередованияСтрок")), (std::array{1, 2, 3}));
  // With ТабПерсональноеСторно set the colour reaches the form; without it the value was left
  // Empty above.
  EXPECT_EQ(rgb(Form().Get(u"цветтекстасторно")), (std::array{200, 0, 0}));
  // The log covers both layouts, so neither the missing frame type nor the one in small letters
  // was reported.
  EXPECT_TRUE(Log(u"ТабТипРамки"_s).isEmpty());
}

TEST_F(LayoutDriver, CheckTableColumnPositionsFormatsAndProblems) {
  Setting(u"положениеточки"_s, 2);
  // Items are split at ";" and numbered from 1 in the messages, while the lists below count from
  // 0: column №6, ОСТАТОК, is columns[5]. The sequence \sc stands for a ";" inside a title.
  MainForm({{u"СоставЧека"_s, 0, 0, 300, 200,
             u"[НОМЕР;№;Ш1;П0][КОД;Код;;П1][ШК;Шк;Ш0;П2][ЦЕНА;Цена\\scруб;Ш12;П2][ИТОГ;Итог;-3;П3;П]"
             u"[ОСТАТОК;Ост;;П1;л][картинка;Фото;;П3;Ц][ ЦЕНА;x][;пусто]\n[ПРОДАВЕЦ]"_s}});
  const auto columns =
      Elements()->Find(u"СоставЧека")->Property(u"Колонки").As<onec::TableColumns>()->Items();
  QStringList places, widths, formats, data;
  for (const auto& column : columns) {
    places << EnumName(column->location);
    widths << QString::number(column->width);
    formats << column->format;
    data << column->data;
  }
  // The place does not follow from an item's own П number alone: П2 gives НаСледующейСтроке for
  // the third item and ВТойЖеКолонке for the fourth, and П1 gives ВТойЖеКолонке for the second but
  // НоваяКолонка for the sixth.
  EXPECT_EQ(places,
            (QStringList{u"НоваяКолонка"_s, u"ВТойЖеКолонке"_s, u"НаСледующейСтроке"_s, u"ВТойЖеКолонке"_s,
                         u"НаСледующейСтроке"_s, u"НоваяКолонка"_s, u"ВТойЖеКолонке"_s, u"НоваяКолонка"_s}));
  // A blank width, Ш0 and -3 each end as 1, and Ш12 is taken as it stands. The letter may be
  // missing, as in the fifth item.
  EXPECT_EQ(widths, (QStringList{u"1"_s, u"1"_s, u"1"_s, u"12"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s}));
  const QString money = u"ЧДЦ=0; ЧН=0; ЧГ=3,0"_s;  // the point is not at 0: no decimals
  EXPECT_EQ(formats, (QStringList{money, money, QString(), money, money, u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=3,0"_s,
                                  QString(), QString()}));
  EXPECT_EQ(data[6], QString());  // the picture column shows no data
  EXPECT_EQ(columns[3]->title, u"Цена;руб");
  EXPECT_EQ(EnumName(columns[4]->align), u"Право");
  // The small "л" is reported as wrong in the next check, and the column still ends up aligned to
  // the left.
  EXPECT_EQ(EnumName(columns[5]->align), u"Лево");
  EXPECT_EQ(Log(u"горизонтального положения текста колонки №6 неверно!"_s).size(), 1);
  // The space before ЦЕНА makes the tag unknown. The item is reported but keeps its column, the
  // eighth; the two items without a value that follow get none.
  EXPECT_EQ(Log(u"Не удалось преобразовать значение колонки №8 состава чека!"_s).size(), 1);
  EXPECT_EQ(Log(u"Значение колонки №9 состава чека не задано!"_s).size(), 1);
  EXPECT_EQ(Log(u"Значение колонки №10 состава чека не задано!"_s).size(), 1);  // the line break
  EXPECT_EQ(columns.size(), 8u);  // ПРОДАВЕЦ is the 11th item, on a line of its own after the break
}

TEST_F(LayoutDriver, AttributeCellWidthsAndFonts) {
  // One cell of share 2 in a row 600 wide: the unit is 300, the cell 600; a gap of 10 is shared by
  // the two labels.
  MainForm({{u"Польз_7"_s,
             100,
             50,
             600,
             40,
             u"[Темп;Температура;200, 200, 200;Ш2;40;0,5;ж;0, 0, 255;;;П;;В;;И;И;Датчик]"_s,
             {{u"ОТипОбласти"_s, 1},
              {u"ООтступМеждуЭлементами"_s, 10},
              {u"ОВыравниваниеПоШирине"_s, u"Часы"_s}}}});
  const auto name = Elements()->Find(u"На_Темп");
  const auto value = Elements()->Find(u"Зн_Темп");
  // Stops the test here when a label is missing, because the lines below dereference both
  // pointers.
  ASSERT_TRUE(name && value);
  // The fifth field gives the value 40 percent of the cell: 600 × 0.4 = 240 for the value and 360
  // for the name. Half the gap, 5, comes off each: 360 - 5 = 355 and 240 - 5 = 235, and with the
  // gap of 10 they fill the 600 again.
  EXPECT_EQ(name->Number(u"Ширина"), 355);
  EXPECT_EQ(value->Number(u"Лево"), 100 + 355 + 10);
  EXPECT_EQ(value->Number(u"Ширина"), 235);  // the stretch to the right edge is 0 here
  // On the main form the value starts blank; the designer puts the tag in angle brackets there, as
  // the next test shows.
  EXPECT_EQ(value->Property(u"Заголовок").ToText(), QString());
  EXPECT_TRUE(value->Property(u"ПрозрачныйФон").ToBool());
  EXPECT_EQ(EnumName(value->Property(u"ГоризонтальноеПоложение")), u"Право");
  EXPECT_EQ(EnumName(value->Property(u"ВертикальноеПоложение")), u"Верх");
  // 0.5 of the reference size, the smaller of the used width and the height (40): 20 points.
  EXPECT_EQ(value->Property(u"Шрифт").As<onec::Font>()->size, 20);
  // A small "ж" is enough for bold.
  EXPECT_TRUE(value->Property(u"Шрифт").As<onec::Font>()->bold);
  EXPECT_TRUE(name->Property(u"Шрифт").As<onec::Font>()->bold);
  // The last field of the cell names the source, and the value label, not the name label, is
  // subscribed to it.
  EXPECT_THAT(stand_->Messages(), Contains(u"Индикаторы: Зн_Темп <- Датчик"_s));
  EXPECT_EQ(
      Log(u"Не удалось преобразовать значение шрифта текста значения реквизита «7__» области «Польз_7»!"_s)
          .size(),
      1);
}

TEST_F(LayoutDriver, CellsWithoutANameInTheDesignerAndOnTheMainForm) {
  // The first cell leaves its caption blank but still gives a share of 50. The share must not move
  // the value, which starts at the area's left edge, 10, in both modes.
  const Row area{u"Польз_3"_s, 10, 20, 400, 30, u"[Вес;;;Ш1;50][Цена;Цена]"_s, {{u"ОТипОбласти"_s, 1}}};
  MainForm({area});
  EXPECT_FALSE(Elements()->Find(u"На_Вес"));
  EXPECT_EQ(Elements()->Find(u"Зн_Вес")->Number(u"Лево"), 10);
  EXPECT_TRUE(Elements()->Find(u"На_Цена"));

  // The designer run creates elements of the same names, so those of the main form are removed
  // first. На_Вес is not in the list because the first layout never made it.
  for (const QString& name : {u"Зн_Вес"_s, u"Зн_Цена"_s, u"На_Цена"_s})
    Form().Get(u"элементыформы").Call(u"удалить", Value(Elements()->Find(name)));
  Elements()->Add(u"КонтекстноеМеню"_s, u"КонтекстноеМенюЗависимогоЭлемента"_s);
  расположитьэлементынаформеаи(Form(), 0, Table({area}), 1);
  const auto name = Elements()->Find(u"На_Вес");
  ASSERT_TRUE(name);
  // The designer makes the name label that the main form leaves out, but hidden, so the cell keeps
  // both of its labels.
  EXPECT_FALSE(name->Property(u"Видимость").ToBool());
  EXPECT_EQ(Elements()->Find(u"Зн_Вес")->Property(u"Заголовок").ToText(), u"<Вес>");
  EXPECT_EQ(Elements()->Find(u"Зн_Вес")->Number(u"Лево"), 10);
  const Value tree = Form().Get(u"дереворазмещенныхэлементов").Get(u"строки");
  const Value area_node = GenGetItem(tree, 0);
  EXPECT_EQ(area_node.Get(u"Имя").ToText(), u"Польз_3");
  // The tree goes from the area through one level in between to the value label, and the name
  // label hangs below the value, not beside it.
  const Value cell = GenGetItem(GenGetItem(area_node.Get(u"Строки"), 0).Get(u"Строки"), 0);
  EXPECT_EQ(cell.Get(u"Имя").ToText(), u"Зн_Вес");
  EXPECT_FALSE(cell.Get(u"Параметры").Get(u"РекСНаименованием").ToBool());
  EXPECT_EQ(cell.Get(u"Параметры").Get(u"РекЗначениеРеквизита").ToText(), QString());
  EXPECT_EQ(GenGetItem(cell.Get(u"Строки"), 0).Get(u"Имя").ToText(), u"На_Вес");
}

TEST_F(LayoutDriver, ButtonSpansFontsAndKeyCells) {
  MainForm({{u"Область_1"_s,
             0,
             0,
             304,
             40,
             u"[5;Оплата;;0,5][<][Х]\n[1;Итог;;6][2;Сдача;;5,9;Ж ;;;Л]"_s,
             {{u"ООтступМеждуЭлементами"_s, 2}}},
            {u"ГорячиеКлавиши"_s,
             0,
             200,
             400,
             90,
             {},
             {{u"ОЭлементовВСтолбце"_s, 3}, {u"ОЭлементовВСтроке"_s, 4}}}});
  const auto buttons = Named(u"Кн_"_s);
  ASSERT_EQ(buttons.size(), 4u);
  // Three cells share 304 less two gaps of 2, which is 100 each. The "<" joins the second cell to
  // the first: 100 + 2 + 100 = 202. Two lines in a height of 40 leave (40 - 2) / 2 = 19 for a
  // button, the size the fonts below are scaled by.
  EXPECT_EQ(buttons[0]->Number(u"Ширина"), 202);  // its own column, the gap and the joined one
  EXPECT_EQ(buttons[1]->Property(u"Заголовок").ToText(), u"Кн");  // a value without ";" is no description
  EXPECT_EQ(buttons[0]->Property(u"Шрифт").As<onec::Font>()->size, 10);   // 0.5 × 19, the height, rounded
  EXPECT_EQ(buttons[2]->Property(u"Шрифт").As<onec::Font>()->size, 6);    // 6 is points
  // 5,9 is still a factor, while 6 in the button before it is already a size in points.
  EXPECT_EQ(buttons[3]->Property(u"Шрифт").As<onec::Font>()->size, 112);  // 5.9 × 19
  EXPECT_FALSE(buttons[3]->Property(u"Шрифт").As<onec::Font>()->bold);    // "Ж " is not "Ж"
  // In «1_1_1» the line and the place are counted from 0: it is the second button of the second
  // line in Область_1.
  EXPECT_EQ(Log(u"жирности шрифта кнопки «1_1_1» области «Область_1» в булево значение!"_s).size(), 1);
  EXPECT_EQ(Log(u"горизонтального положения текста кнопки «1_1_1» области «Область_1» неверно!"_s).size(), 0);

  const Value table = Form().Get(u"кнопки");
  const Value first = GenGetItem(table, 0);
  EXPECT_EQ(first.Get(u"Код").ToInt(), 5);
  // The number comes from номерпос in the shop's settings and the function from the keyboard entry
  // for code 5, not from the button's description.
  EXPECT_EQ(first.Get(u"НомерПОС").ToInt(), 2);
  EXPECT_EQ(first.Get(u"Функция").Get(u"Функция").ToText(), u"Оплата");
  // The third button has code 1, which the keyboard does not list, so it gets a row whose function
  // is blank.
  EXPECT_EQ(GenGetItem(table, 2).Get(u"Функция").Get(u"Наименование").ToText(), QString());

  // Twelve hidden key cells numbered by their place in the grid, in four digits.
  const auto keys = Named(u"дкл_"_s);
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_TRUE(keys[0]->Name().endsWith(u"_0000"));
  EXPECT_TRUE(keys[11]->Name().endsWith(u"_0011"));
  EXPECT_EQ(EnumName(keys[0]->Property(u"ПоложениеКартинкиНадписи")), u"Верх");
  // The elements in a row make the number of columns, 4; with 3 in a column that gives the 12
  // cells numbered 0 to 11.
  EXPECT_EQ(Form().Get(u"числоколонок_гк").ToInt(), 4);

  // The hot-key pass keeps the key cells as hot keys; the refresh of functions empties a code that
  // the keyboard layout does not know.
  HotKeyPass(Form(), [] {
    const Value filter = NewObject(u"структура");
    filter.Call(u"вставить", u"Функция");
    return filter;
  }());
  EXPECT_EQ(Form().Get(u"текгорячиеклавиши").Call(u"Количество").ToInt(), 12);
  // The keyboard knows just code 5, so 9 has to empty the function on refresh. This comes last,
  // because the checks above need the first button's function intact.
  first.Get(u"Функция").Set(u"Код", 9);
  перегрузитьфункциикнопок(Form());
  EXPECT_EQ(first.Get(u"Функция").Get(u"Функция").ToText(), QString());
  EXPECT_EQ(GenGetItem(table, 1).Get(u"Функция").Get(u"Наименование").ToText(), QString());
}

}  // namespace
}  // namespace tillon::cashier
