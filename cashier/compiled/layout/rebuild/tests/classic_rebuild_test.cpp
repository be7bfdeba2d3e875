// The classic rebuild of the stand's main form: the elements it leaves, where they stand, what they
// show, and the mode table, for the screen of resolution 0 and for that of resolution 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cashier/compiled/layout/classic/classic_layout.h"
#include "cashier/compiled/layout/rebuild/form_rebuild.h"
#include "cashier/compiled/layout/rebuild/tests/form_picture.h"
#include "cashier/runtime/library.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_elements.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Rect = std::array<int, 4>;
using onec::SameValue;

QByteArray ShopFile() {
  return *TryReadFile(SourcePath(u"cashier/compiled/layout/rebuild/tests/classic_shop.json"_s));
}

class ClassicRebuild : public testing::Test {
 protected:
  ClassicRebuild() { SetConnection(Value(stand_->Connection())); }
  ~ClassicRebuild() override { SetConnection({}); }

  void Setting(const QString& name, const Variant& value) { stand_->GetShop().settings->Insert(name, value); }
  Value Form() { return stand_->SharedObject(u"Регистрация.Форма"_s); }
  std::shared_ptr<onec::FormElements> Elements() {
    return Form().Get(u"элементыформы").As<onec::FormElements>();
  }
  std::shared_ptr<onec::FormElement> Element(QStringView name) {
    auto element = Elements()->Find(name);
    EXPECT_TRUE(element) << name.toString();
    return element;
  }
  // The element whose name begins with `prefix` and "_", as the layout numbers them.
  std::shared_ptr<onec::FormElement> Numbered(const QString& prefix) {
    for (const auto& element : Elements()->Items()) {
      const QString name = element->Name();
      if (name.startsWith(prefix + u'_') && name.mid(prefix.size() + 1).toInt() > 0) return element;
    }
    ADD_FAILURE() << "no element " << prefix;
    return std::make_shared<onec::FormElement>(u"Надпись"_s, u"нет"_s);
  }
  static Rect Geometry(const std::shared_ptr<onec::FormElement>& element) {
    return {element->Number(u"Лево"), element->Number(u"Верх"), element->Number(u"Ширина"),
            element->Number(u"Высота")};
  }
  static double FontSize(const std::shared_ptr<onec::FormElement>& element) {
    return element->Property(u"Шрифт").As<onec::Font>()->size;
  }
  QStringList OnPanel() {
    QStringList names;
    for (const Value item : Form().Get(u"кнопкинапанели")) names << item.Get(u"значение").ToText();
    return names;
  }
  Value Mode(const QString& key) { return Form().Get(u"таблицарежимов").Call(u"получить", key); }
  // The picture of the form after the rebuild, beside the test's other files; the folder that
  // TILLON_FORM_PICTURES names keeps a copy.
  void Picture(const QString& name, int width, int height) {
    ASSERT_TRUE(RenderForm(*Elements(), width, height, TestPath(name + u".png")));
    if (const QByteArray keep = qgetenv("TILLON_FORM_PICTURES"); !keep.isEmpty())
      RenderForm(*Elements(), width, height, QString::fromLocal8Bit(keep) + u'/' + name + u".png");
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(ShopFile());
};

TEST_F(ClassicRebuild, ResolutionZeroPlacesTheMainElementsAndTheHeader) {
  ASSERT_TRUE(reloadelements(Form()));
  Picture(u"cashier_form_800"_s, 800, 600);

  EXPECT_EQ(Geometry(Element(u"Часы")), (Rect{515, 457, 120, 18}));
  EXPECT_EQ(FontSize(Element(u"Часы")), 10);
  // Placed 191 high, 193 once the training banner is off; the banner is hidden.
  EXPECT_EQ(Geometry(Element(u"СоставЧека")), (Rect{8, 178, 624, 193}));
  EXPECT_EQ(Geometry(Element(u"ГлавноеПолеВвода")), (Rect{146, 21, 472, 63}));
  EXPECT_EQ(FontSize(Element(u"ГлавноеПолеВвода")), 40);
  EXPECT_EQ(Geometry(Element(u"ИндикаторЗагрузки")), (Rect{450, 458, 100, 16}));
  EXPECT_TRUE(Element(u"ИндикаторЗагрузки")->Property(u"Доступность").ToBool());
  EXPECT_FALSE(Element(u"Надпись_РежимОбучения")->Property(u"Видимость").ToBool());
  EXPECT_EQ(Element(u"Надпись_РежимОбучения")->Property(u"Заголовок").ToText().size(), 121);

  // The first header row: data, caption of the form's list, bold caption size, picture.
  const auto cashier = Numbered(u"Кассир"_s);
  EXPECT_EQ(Geometry(cashier), (Rect{8, 22, 133, 28}));
  EXPECT_EQ(cashier->Property(u"Данные").ToText(), u"ПечКассир");
  EXPECT_EQ(cashier->Property(u"Заголовок").ToText(), u"Кассир");
  EXPECT_EQ(FontSize(cashier), 14);
  EXPECT_TRUE(cashier->Property(u"Шрифт").As<onec::Font>()->bold);
  EXPECT_EQ(cashier->Property(u"Картинка").As<onec::Picture>()->name, u"иф_Кассир");
  const auto number = Numbered(u"НомерЧека"_s);
  EXPECT_EQ(Geometry(number), (Rect{8, 54, 133, 28}));
  EXPECT_EQ(number->Property(u"Заголовок").ToText(), u"Чек №");  // no caption in the list: the row's own
  EXPECT_TRUE(number->Property(u"Картинка").As<onec::Picture>()->name.isEmpty());
  EXPECT_FALSE(Elements()->Find(u"Разделитель1_2"));  // only while the layout is edited

  // Area 3 at its default top, framed; the indicator's field shows "..." and is subscribed.
  const auto sum = Numbered(u"Сумма"_s);
  EXPECT_EQ(Geometry(sum), (Rect{12, 131, 285, 28}));
  EXPECT_EQ(sum->Property(u"Заголовок").ToText(), u"Итого");
  const auto sum_frame = Element(u"РамкаГруппы" + sum->Name());
  EXPECT_EQ(Geometry(sum_frame), (Rect{8, 111, 293, 53}));
  EXPECT_EQ(sum_frame->Property(u"Заголовок").ToText(), u"Итого");
  const auto indicator = Numbered(u"Индикатор_1"_s);
  EXPECT_EQ(indicator->Property(u"Заголовок").ToText(), u"...");
  EXPECT_TRUE(indicator->Property(u"Данные").ToText().isEmpty());
  EXPECT_EQ(Element(u"РамкаГруппы" + indicator->Name())->Property(u"Заголовок").ToText(), u"Темп.");
  EXPECT_THAT(stand_->Messages(),
              testing::Contains(u"Индикаторы: " + indicator->Name() + u" <- Температура"));

  // Area 4: "Цена" is four characters of width 9; a numeric field is right-aligned.
  const auto price = Numbered(u"ЦенаСостава"_s);
  EXPECT_EQ(Geometry(price), (Rect{50, 391, 151, 17}));
  EXPECT_EQ(price->Property(u"ГоризонтальноеПоложение").As<onec::EnumValue>()->Name(), u"Право");
  const auto price_caption = Element(u"Надпись" + price->Name());
  EXPECT_EQ(Geometry(price_caption), (Rect{8, 391, 41, 17}));
  EXPECT_EQ(price_caption->Property(u"Заголовок").ToText(), u"Цена:");
  // Area 5: a value label squeezed past its right edge is 1 wide (an area-4 one would be 9).
  EXPECT_EQ(Geometry(Numbered(u"КоличествоСостава"_s)), (Rect{270, 414, 1, 17}));
  // The bottom row, on the hot-key list since the hot keys are used.
  const auto date = Numbered(u"Дата"_s);
  EXPECT_EQ(Geometry(date), (Rect{50, 458, 151, 17}));
  EXPECT_EQ(Geometry(Element(u"Надпись" + date->Name())), (Rect{8, 458, 41, 17}));
  EXPECT_FALSE(Elements()->Find(u"Пропуск_0"));

  // The coordinates keep the new names and the default tops.
  QStringList names;
  for (const Value row : Form().Get(u"координаты")) names << row.Get(u"имяэлемента").ToText();
  EXPECT_EQ(names.first(), u"Пропуск");  // ИД 5 comes first once sorted, and is skipped
  EXPECT_TRUE(names.contains(sum->Name()));
}

TEST_F(ClassicRebuild, ResolutionZeroButtonsHotKeysAndModeTable) {
  ASSERT_TRUE(reloadelements(Form()));

  // Eleven elements the form was designed with; the buttons come next, the grid after them.
  const auto pay = Element(u"кн_11");
  EXPECT_EQ(Geometry(pay), (Rect{650, 90, 60, 60}));
  EXPECT_EQ(pay->Property(u"Картинка").As<onec::Picture>()->name, u"кн_Оплата");
  const auto storno = Element(u"кн_12");
  EXPECT_EQ(Geometry(storno), (Rect{120, 210, 40, 40}));  // never smaller than a new picture field
  EXPECT_TRUE(storno->Property(u"Видимость").ToBool());   // on the panel, but the grid is not compact

  const auto underlay = Element(u"гкподложка");
  EXPECT_EQ(Geometry(underlay), (Rect{98, 198, 155, 84}));
  EXPECT_FALSE(underlay->Property(u"Видимость").ToBool());
  const QString keys[] = {u"дкл_14_0000"_s, u"дкл_15_0001"_s, u"дкл_16_0002"_s,
                          u"дкл_17_0003"_s, u"дкл_18_0004"_s, u"дкл_19_0005"_s};
  const Rect places[] = {{100, 200, 50, 40}, {151, 200, 50, 40}, {202, 200, 50, 40},
                         {100, 241, 50, 40}, {151, 241, 50, 40}, {202, 241, 50, 40}};
  for (int i = 0; i < 6; ++i) {
    const auto key = Element(keys[i]);
    EXPECT_EQ(Geometry(key), places[i]) << keys[i];
    EXPECT_FALSE(key->Property(u"Видимость").ToBool()) << keys[i];
    EXPECT_EQ(FontSize(key), 11) << keys[i];  // the hot-key font is not set
    EXPECT_TRUE(
        SameValue(key->Property(u"ЦветФона"), Form().Get(i < 3 ? u"цветчетныхгк" : u"цветнечетныхгк")));
  }
  EXPECT_EQ(Element(keys[0])->Property(u"Заголовок").ToText(), u"Основные");
  EXPECT_EQ(Element(keys[0])->Property(u"Картинка").As<onec::Picture>()->name, u"ЗакрытьГК");
  EXPECT_TRUE(Element(keys[1])->Property(u"Рамка").As<onec::Frame>()->TypeText() == u"Выпуклая");

  const auto date = Numbered(u"Дата"_s);
  EXPECT_EQ(OnPanel(), (QStringList{u"кн_12"_s, u"Надпись" + date->Name(), date->Name()}));

  // The mode table: the buttons table itself, the keys as the current hot keys, the background.
  const Value buttons = Form().Get(u"кнопки");
  EXPECT_TRUE(SameValue(Mode(u"Кнопки"_s), buttons));
  EXPECT_EQ(buttons.Call(u"количество").ToInt(), 9);  // the row without a size or function went
  EXPECT_EQ(Mode(u"ГорячиеКлавиши"_s).Call(u"количество").ToInt(), 6);
  EXPECT_EQ(Mode(u"Координаты"_s).Call(u"количество").ToInt(), 9);
  EXPECT_EQ(Mode(u"Колонки"_s).Call(u"количество").ToInt(), 6);
  EXPECT_EQ(Mode(u"Ширина"_s).ToInt(), 800);
  EXPECT_EQ(Mode(u"Высота"_s).ToInt(), 600);
  EXPECT_EQ(Mode(u"Фон"_s).As<onec::Picture>()->name, u"пл_Регистрация");
  EXPECT_EQ(Element(u"Панель")->Property(u"Картинка").As<onec::Picture>()->name, u"пл_Регистрация");
  EXPECT_TRUE(SameValue(Mode(u"АльтернативныйЭлемент"_s), Variant(pay)));
  EXPECT_TRUE(SameValue(Form().Get(u"альтернативныйэлемент"), Variant(pay)));

  // The reload flags are cleared and the input fields come last in the display order.
  for (const QStringView flag : {u"перегружатьэлементы", u"перегружатьменю", u"отображаютсягк"})
    EXPECT_FALSE(Form().Get(flag).ToBool()) << flag.toString();
  const int count = static_cast<int>(Elements()->Items().size());
  EXPECT_EQ(Element(u"ГлавноеПолеВвода")->Number(u"ПорядокОтображения"), count * 4);
  EXPECT_EQ(Element(u"ГлавноеПолеВвода1")->Number(u"ПорядокОтображения"), count * 4 + 1);
  EXPECT_EQ(Element(u"Часы")->Number(u"ПорядокОтображения"), 1);
  EXPECT_EQ(Form().Get(u"формапрогресса").Get(u"индикаторзагрузки").ToInt(), 20);
}

TEST_F(ClassicRebuild, CheckTableLookColumnsAndFormats) {
  ASSERT_TRUE(reloadelements(Form()));
  const auto table = Element(u"СоставЧека");
  const auto rgb = [](const Variant& color) {
    const auto c = color.As<onec::Color>();
    return std::array{c->red, c->green, c->blue};
  };
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаПоля")), (std::array{255, 255, 240}));
  EXPECT_EQ(rgb(table->Property(u"ЦветТекстаПоля")), (std::array{0, 0, 0}));
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаШапки")), (std::array{204, 204, 213}));
  EXPECT_EQ(rgb(table->Property(u"ЦветФонаВыделения")), (std::array{255, 0, 0}));
  EXPECT_EQ(table->Property(u"Шрифт").As<onec::Font>()->name, u"Tahoma");
  EXPECT_EQ(FontSize(table), 9);
  EXPECT_EQ(table->Property(u"ШрифтШапки").As<onec::Font>()->size, 8);  // graphic mode 1
  EXPECT_TRUE(table->Property(u"ШрифтШапки").As<onec::Font>()->bold);
  EXPECT_EQ(rgb(Form().Get(u"цветтекстасторно")), (std::array{200, 0, 0}));
  EXPECT_TRUE(Form().Get(u"шрифтвозврата").As<onec::Font>()->italic);
  EXPECT_TRUE(Form().Get(u"персональныенастройкивозврата").ToBool());
  EXPECT_EQ(table->Property(u"Данные").ToText(), u"СоставЧека");
  EXPECT_EQ(table->Actions().at(u"ПриАктивизацииСтроки"_s), u"СоставЧекаПриАктивизацииСтроки");

  const Value columns = Form().Get(u"элтсоставчека").Get(u"колонки");
  QStringList formats;
  for (const Value column : columns) formats << column.Get(u"формат").ToText();
  EXPECT_EQ(formats, (QStringList{u""_s, u"ЧДЦ=0; ЧН=0; ЧГ=3,0"_s, u""_s, u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=3,0"_s,
                                  u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=3,0"_s, u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=3,0"_s}));
  const Value picture = columns.Get(u"картинка");
  EXPECT_TRUE(picture.Get(u"данные").ToText().isEmpty());
  EXPECT_TRUE(picture.Get(u"текстшапки").ToText().isEmpty());
  EXPECT_EQ(columns.Get(u"код").Get(u"данные").ToText(), u"Код");
  EXPECT_EQ(columns.Get(u"ценасостава").Get(u"ширина").ToInt(), 80);
  EXPECT_TRUE(columns.Get(u"наименование").Get(u"автовысотаячейки").ToBool());
  EXPECT_EQ(columns.Get(u"наименование").Get(u"высотаячейки").ToInt(), 3);
}

TEST_F(ClassicRebuild, ResolutionTwoExtendedWithTrainingMode) {
  Setting(u"разрешениеэкрана"_s, 2);
  Setting(u"текущийграфическийрежим"_s, 4);
  Setting(u"режимобучения"_s, true);
  Setting(u"положениеточки"_s, 2);
  Setting(u"разделятьтриады"_s, false);
  ASSERT_TRUE(reloadelements(Form()));
  Picture(u"cashier_form_1280"_s, 1280, 1024);

  EXPECT_EQ(Geometry(Element(u"Часы")), (Rect{840, 740, 166, 19}));  // the height is left as it was
  EXPECT_EQ(FontSize(Element(u"Часы")), 14);
  EXPECT_EQ(Geometry(Element(u"ИндикаторЗагрузки")), (Rect{760, 743, 100, 21}));
  EXPECT_EQ(Geometry(Element(u"ГлавноеПолеВвода")), (Rect{187, 27, 604, 80}));
  // The coordinates give the table its place; the banner then takes its height off the bottom.
  EXPECT_EQ(Geometry(Element(u"СоставЧека")), (Rect{12, 240, 790, 268}));
  const auto banner = Element(u"Надпись_РежимОбучения");
  EXPECT_EQ(Geometry(banner), (Rect{12, 508, 790, 32}));
  EXPECT_TRUE(banner->Property(u"Видимость").ToBool());
  EXPECT_EQ(FontSize(banner), 18);

  // 8 × 5 is cut to 6 × 3 outside the bar edition; the keys of a row follow with a gap of 1.
  EXPECT_EQ(Geometry(Element(u"гкподложка")), (Rect{818, 298, 428, 155}));
  EXPECT_EQ(Form().Get(u"кнопки").Call(u"количество").ToInt(), 3 + 18);
  EXPECT_EQ(Form().Get(u"числоколонок_гк").ToInt(), 8);  // the form keeps the table's own numbers

  const auto cashier = Numbered(u"Кассир"_s);
  EXPECT_EQ(Geometry(cashier), (Rect{10, 28, 171, 36}));
  EXPECT_EQ(FontSize(cashier), 18);
  EXPECT_EQ(Geometry(Numbered(u"НомерЧека"_s)), (Rect{10, 69, 171, 36}));
  // The bottom row of an indicator: the setting's display name is its caption.
  const auto indicator = Numbered(u"Индикатор_1"_s);
  EXPECT_EQ(Element(u"Надпись" + indicator->Name())->Property(u"Заголовок").ToText(), u"Темп.:");
  EXPECT_EQ(Geometry(indicator), (Rect{10 + 5 * 12 + 6, 743, 300 - 76 + 1, 22}));
  EXPECT_EQ(indicator->Property(u"Заголовок").ToText(), u"...");

  QStringList formats;
  for (const Value column : Form().Get(u"элтсоставчека").Get(u"колонки"))
    formats << column.Get(u"формат").ToText();
  EXPECT_EQ(formats, (QStringList{u""_s, u"ЧДЦ=0; ЧН=0; ЧГ=0,0"_s}));
}

TEST_F(ClassicRebuild, CompactModeOfTheBarEdition) {
  Setting(u"типпрограммы"_s, u"Велтар"_s);
  Setting(u"разрешениеэкрана"_s, 2);
  Setting(u"текущийграфическийрежим"_s, 10);
  Variant font_arguments[] = {u"Arial"_s, 14, true};
  Setting(u"шрифтгорячихклавиш"_s, Variant(onec::Font::Make(font_arguments)));
  ASSERT_TRUE(reloadelements(Form()));
  Picture(u"cashier_form_compact"_s, 1280, 1024);

  EXPECT_EQ(Geometry(Element(u"СоставЧека")), (Rect{10, 10, 500, 147}));
  EXPECT_EQ(Geometry(Element(u"ГлавноеПолеВвода")), (Rect{530, 10, 270, 77}));
  EXPECT_EQ(FontSize(Element(u"ГлавноеПолеВвода")), 24);
  EXPECT_EQ(Geometry(Element(u"Надпись_РежимОбучения")), (Rect{10, 122, 500, 32}));
  EXPECT_EQ(Geometry(Element(u"Часы")), (Rect{840, 740, 166, 19}));  // as D and E
  // The compact tops of the first header row and of area 5.
  EXPECT_EQ(Numbered(u"Кассир"_s)->Number(u"Верх"), 80);
  EXPECT_EQ(Numbered(u"КоличествоСостава"_s)->Number(u"Верх"), 180);

  // The bar edition keeps 8 × 5; compact keys are visible, the first one keeps its caption; the
  // configured hot-key font is used as it is; a button on the panel is hidden.
  const Value buttons = Form().Get(u"кнопки");
  EXPECT_EQ(buttons.Call(u"количество").ToInt(), 1 + 40);
  const auto first_key = Element(u"дкл_13_0000");
  EXPECT_TRUE(first_key->Property(u"Видимость").ToBool());
  EXPECT_TRUE(first_key->Property(u"Заголовок").ToText().isEmpty());
  EXPECT_EQ(first_key->Property(u"Шрифт").As<onec::Font>()->name, u"Arial");
  EXPECT_EQ(Geometry(Element(u"дкл_52_0039")), (Rect{520 + 7 * 41, 200 + 4 * 31, 40, 30}));
  EXPECT_FALSE(Element(u"кн_11")->Property(u"Видимость").ToBool());

  // "Индикатор_12" is indicator 2; "Индикатор_3" has no setting: no caption, "...", no subscription.
  const auto second = Numbered(u"Индикатор_12"_s);
  EXPECT_EQ(Element(u"Надпись" + second->Name())->Property(u"Заголовок").ToText(), u"Влаж.:");
  EXPECT_THAT(stand_->Messages(), testing::Contains(u"Индикаторы: " + second->Name() + u" <- Влажность"));
  const auto third = Numbered(u"Индикатор_3"_s);
  EXPECT_FALSE(Elements()->Find(u"Надпись" + third->Name()));
  EXPECT_EQ(Geometry(third), (Rect{326, 743, 175, 22}));
  EXPECT_EQ(third->Property(u"Заголовок").ToText(), u"...");
}

TEST_F(ClassicRebuild, BarEditionOrdinaryRowsWithTheHotKeysOff) {
  // Mode 11 of the bar edition at resolution 1: no compact rows in branch B, and a key table of no
  // rows turns the hot keys off, so the panel is not considered for buttons.
  Setting(u"типпрограммы"_s, u"Велтар"_s);
  Setting(u"разрешениеэкрана"_s, 1);
  Setting(u"текущийграфическийрежим"_s, 11);
  ASSERT_TRUE(reloadelements(Form()));
  EXPECT_EQ(Geometry(Element(u"СоставЧека")), (Rect{8, 178, 624, 193}));
  EXPECT_EQ(Geometry(Element(u"Часы")), (Rect{653, 576, 140, 19}));
  EXPECT_FALSE(Elements()->Find(u"гкподложка"));
  EXPECT_TRUE(Element(u"кн_12")->Property(u"Видимость").ToBool());
  EXPECT_THAT(OnPanel(), IsEmpty());
  // No check-table parameters for the mode: the built-in look, the table font at 10.
  const auto table = Element(u"СоставЧека");
  EXPECT_EQ(table->Property(u"ЦветФонаПоля").As<onec::Color>()->red, 238);
  EXPECT_EQ(table->Property(u"Шрифт").As<onec::Font>()->name, u"MS Shell Dlg");
  EXPECT_EQ(FontSize(table), 10);
  EXPECT_FALSE(Form().Get(u"персональныенастройкисторно").ToBool());
}

TEST_F(ClassicRebuild, RefusalsLeaveTheFlagsAndOnlyTheFirstTwoModeEntries) {
  const struct {
    int resolution;
    int mode;
    const char* program;
  } kCases[] = {{3, 1, "Розница"}, {2, 10, "Розница"}};
  for (const auto& c : kCases) {
    Setting(u"разрешениеэкрана"_s, c.resolution);
    Setting(u"текущийграфическийрежим"_s, c.mode);
    Setting(u"типпрограммы"_s, QString::fromUtf8(c.program));
    EXPECT_FALSE(reloadelements(Form())) << c.resolution << " " << c.mode;
    EXPECT_TRUE(Form().Get(u"перегружатьэлементы").ToBool());
    EXPECT_EQ(Form().Get(u"таблицарежимов").Call(u"количество").ToInt(), 2);
    EXPECT_EQ(Elements()->Items().size(), 11u);  // nothing placed
    EXPECT_TRUE(Elements()->Find(u"Часы")->Property(u"Лево").ToInt() == 0);
  }
}

TEST_F(ClassicRebuild, SecondRebuildDeletesWhatTheFirstAddedAndNothingElse) {
  ASSERT_TRUE(reloadelements(Form()));
  const size_t first = Elements()->Items().size();
  Form().Set(u"перегружатьэлементы", true);
  ASSERT_TRUE(reloadelements(Form()));
  EXPECT_EQ(Elements()->Items().size(), first);
  EXPECT_TRUE(Elements()->Find(u"км_Кнопка"));
  EXPECT_TRUE(Elements()->Find(u"кн_11"));

  // Without a reload asked for, nothing changes.
  EXPECT_TRUE(reloadelements(Form()));
  EXPECT_EQ(Elements()->Items().size(), first);
}

TEST_F(ClassicRebuild, EditingModeSeparatorsStripsAndBindings) {
  ASSERT_TRUE(reloadelements(Form()));
  for (const auto& element : std::vector(Elements()->Items())) {
    if (!Form().Get(u"предопределённыеэлементы").Call(u"найтипозначению", Variant(element)).IsEmpty())
      continue;
    Form().Get(u"элементыформы").Call(u"удалить", Variant(element));
  }
  Form().Call(u"заргузитьэлементыинтерфейса", 1);
  Form().Get(u"элтсоставчека").Get(u"колонки").Call(u"очистить");
  ASSERT_TRUE(putelements(Form(), true));

  const auto separator = Element(u"Разделитель1_2");
  EXPECT_EQ(Geometry(separator), (Rect{141, 22, 6, 64}));
  EXPECT_EQ(separator->Property(u"Ориентация").As<onec::EnumValue>()->Name(), u"Вертикально");
  const auto cashier = Numbered(u"Кассир"_s);
  ASSERT_EQ(cashier->Bindings().size(), 1u);
  EXPECT_EQ(cashier->Bindings()[0].border, u"Право");
  EXPECT_EQ(cashier->Bindings()[0].target, u"Разделитель1_2");
  EXPECT_TRUE(cashier->Property(u"Данные").ToText().isEmpty());

  // Area 3 with two fields: the strip, the first separator and one after each field.
  const auto strip = Element(u"Разделитель3_в");
  EXPECT_EQ(Geometry(strip), (Rect{8, 106, 450 - 8, 63}));
  EXPECT_TRUE(strip->Property(u"Гиперссылка").ToBool());
  EXPECT_EQ(Geometry(Element(u"Разделитель3_0")), (Rect{3, 131, 6, 28}));
  EXPECT_EQ(Geometry(Element(u"Разделитель3_1")), (Rect{301, 111, 6, 53}));
  EXPECT_EQ(Geometry(Element(u"Разделитель3_2")), (Rect{451, 111, 6, 53}));
  const auto sum = Numbered(u"Сумма"_s);
  std::vector<std::array<QString, 3>> bindings;
  for (const auto& b : sum->Bindings()) bindings.push_back({b.border, b.target, b.target_border});
  EXPECT_THAT(bindings, ElementsAre(std::array{u"Лево"_s, u"Разделитель3_0"_s, u"Право"_s},
                                    std::array{u"Верх"_s, u"Разделитель3_в"_s, u"Верх"_s},
                                    std::array{u"Низ"_s, u"Разделитель3_в"_s, u"Верх"_s},
                                    std::array{u"Право"_s, u"Разделитель3_1"_s, u"Лево"_s}));
  // The bottom row's first field has no separator on its left.
  const auto date = Numbered(u"Дата"_s);
  ASSERT_EQ(date->Bindings().size(), 1u);
  EXPECT_EQ(date->Bindings()[0].target, u"Разделитель6_1");
  // In editing, the buttons carry the context menu and no grid is built.
  EXPECT_TRUE(SameValue(Element(u"кн_11")->Property(u"КонтекстноеМеню"), Variant(Element(u"км_Кнопка"))));
  EXPECT_FALSE(Elements()->Find(u"гкподложка"));
  EXPECT_THAT(OnPanel(), IsEmpty());
}

TEST_F(ClassicRebuild, PostProcessingHandlerReplacesTheResult) {
  const auto handler = onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"}, "handlers": {
      "ProtectedModules.ЗаполнитьТаблицуРежимов.ПостОбработка":
        {"method": "mainformdesign_заполнитьтаблицурежимов_постобработка", "refuse": true, "answer": false}}})")
                           ->Handler(u"ProtectedModules.ЗаполнитьТаблицуРежимов.ПостОбработка"_s);
  stand_->SetHandler(u"ProtectedModules.ЗаполнитьТаблицуРежимов.ПостОбработка"_s, handler);
  EXPECT_FALSE(reloadelements(Form()));
  EXPECT_TRUE(Form().Get(u"перегружатьэлементы").ToBool());
  EXPECT_TRUE(handler.Get(u"_результатвызова").ToBool());  // it saw the layout succeed
  EXPECT_EQ(handler.Get(u"Вызовы").Call(u"количество").ToInt(), 1);
}

TEST_F(ClassicRebuild, FormWithoutButtonsTakesTheInputFieldAsAlternative) {
  nlohmann::ordered_json shop = nlohmann::ordered_json::parse(ShopFile().toStdString());
  shop["layout"].erase("buttons");
  stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
  SetConnection(Value(stand_->Connection()));
  Setting(u"использоватьрасширенныйрежим"_s, false);
  ASSERT_TRUE(reloadelements(Form()));
  EXPECT_TRUE(SameValue(Mode(u"АльтернативныйЭлемент"_s), Variant(Element(u"ГлавноеПолеВвода"))));
  EXPECT_FALSE(Elements()->Find(u"гкподложка"));  // no extended mode: no buttons, no grid
  // Resolution 0 is branch A whatever the extended mode.
  EXPECT_EQ(Geometry(Element(u"СоставЧека")), (Rect{8, 178, 624, 193}));
}

}  // namespace
}  // namespace tillon::cashier
