// The adaptive rebuild of the stand's main form from stored element parameters: a check table, an
// information area, a button panel and the hot-key panel, for two screens; the designer's run of
// the same parameters and its design records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/compiled/layout/configuration/layout_configuration.h"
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

using testing::Contains;
using testing::ElementsAre;
using Rect = std::array<int, 4>;
using Json = nlohmann::ordered_json;

// The shop file with its screen and every stored geometry scaled.
QByteArray ShopFile(double scale) {
  Json shop = Json::parse(
      TryReadFile(SourcePath(u"cashier/compiled/layout/rebuild/tests/adaptive_shop.json"_s))->toStdString());
  Json& layout = shop["layout"];
  for (Json& size : layout["screen"]) size = int(size.get<int>() * scale);
  for (Json& row : layout["adaptive_parameters"])
    for (const char* key : {"Лево", "Верх", "Ширина", "Высота"}) row[key] = int(row[key].get<int>() * scale);
  return QByteArray::fromStdString(shop.dump());
}

class AdaptiveRebuild : public testing::TestWithParam<double> {
 protected:
  AdaptiveRebuild() { SetConnection(Value(stand_->Connection())); }
  ~AdaptiveRebuild() override { SetConnection({}); }

  Value Form() { return stand_->SharedObject(u"Регистрация.Форма"_s); }
  std::shared_ptr<onec::FormElements> Elements() {
    return Form().Get(u"элементыформы").As<onec::FormElements>();
  }
  std::shared_ptr<onec::FormElement> Element(QStringView name) {
    auto element = Elements()->Find(name);
    EXPECT_TRUE(element) << name.toString();
    return element ? element : std::make_shared<onec::FormElement>(u"Надпись"_s, u"нет"_s);
  }
  // The elements whose names begin with `prefix`, in the order they were added.
  std::vector<std::shared_ptr<onec::FormElement>> Named(const QString& prefix) {
    std::vector<std::shared_ptr<onec::FormElement>> found;
    for (const auto& element : Elements()->Items())
      if (element->Name().startsWith(prefix)) found.push_back(element);
    return found;
  }
  static Rect Geometry(const std::shared_ptr<onec::FormElement>& element) {
    return {element->Number(u"Лево"), element->Number(u"Верх"), element->Number(u"Ширина"),
            element->Number(u"Высота")};
  }
  static QString EnumName(const Variant& value) { return value.As<onec::EnumValue>()->Name(); }
  int S(int pixels) const { return int(pixels * GetParam()); }
  void Picture(const QString& name, int width, int height) {
    ASSERT_TRUE(RenderForm(*Elements(), width, height, TestPath(name + u".png")));
    if (const QByteArray keep = qgetenv("TILLON_FORM_PICTURES"); !keep.isEmpty())
      RenderForm(*Elements(), width, height, QString::fromLocal8Bit(keep) + u'/' + name + u".png");
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(ShopFile(GetParam()));
};

TEST_P(AdaptiveRebuild, MainFormFromTheStoredParameters) {
  const Value form = Form();
  ASSERT_TRUE(перегрузитьэлементыаи(form));
  for (const QStringView flag : {u"перегружатьэлементы", u"перегружатьменю", u"отображаютсягк"})
    EXPECT_FALSE(form.Get(flag).ToBool()) << flag.toString();

  // The form's own main elements where the stored rows put them.
  const auto table = Element(u"СоставЧека");
  EXPECT_EQ(Geometry(table), (Rect{S(10), S(10), S(600), S(400)}));
  EXPECT_TRUE(table->Property(u"Видимость").ToBool());
  EXPECT_EQ(table->Property(u"Данные").ToText(), u"СоставЧека");
  EXPECT_EQ(table->Actions().at(u"ПриАктивизацииСтроки"_s), u"СоставЧекаПриАктивизацииСтроки");
  const auto frame = table->Property(u"Рамка").As<onec::Frame>();
  EXPECT_EQ(frame->TypeText(), u"Двойная");
  EXPECT_EQ(frame->thickness, 2);
  EXPECT_EQ(EnumName(table->Property(u"ГоризонтальнаяПолосаПрокрутки")), u"НеИспользовать");
  EXPECT_EQ(EnumName(table->Property(u"РежимВыделенияСтроки")), u"Строка");
  EXPECT_EQ(Geometry(Element(u"ГлавноеПолеВвода")), (Rect{S(10), S(420), S(600), S(30)}));
  EXPECT_EQ(Geometry(Element(u"Часы")), (Rect{S(620), S(10), S(300), S(30)}));
  EXPECT_FALSE(Element(u"ИндикаторЗагрузки")->Property(u"Доступность").ToBool());  // no row for it
  EXPECT_FALSE(Element(u"Надпись_РежимОбучения")->Property(u"Видимость").ToBool());

  // The columns: names, data, positions, formats.
  const auto columns = table->Property(u"Колонки").As<onec::TableColumns>()->Items();
  ASSERT_EQ(columns.size(), 4u);
  QStringList names, data, places, formats;
  for (const auto& column : columns) {
    names << column->name;
    data << column->data;
    places << EnumName(column->location);
    formats << column->format;
  }
  EXPECT_EQ(names, (QStringList{u"Наименование"_s, u"Ценасостава"_s, u"Количествосостава"_s,
                                u"Суммапокупкисостава"_s}));
  EXPECT_EQ(data, (QStringList{u"Наименование"_s, u"ЦенаСостава"_s, u"КоличествоСостава"_s,
                               u"СуммаПокупкиСостава"_s}));
  EXPECT_EQ(places,
            (QStringList{u"НоваяКолонка"_s, u"НоваяКолонка"_s, u"ВТойЖеКолонке"_s, u"НоваяКолонка"_s}));
  EXPECT_EQ(formats, (QStringList{QString(), u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=3,0"_s,
                                  u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=3,0"_s, u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=3,0"_s}));
  EXPECT_EQ(columns[0]->cell_height, 10);  // 25 is above the limit
  EXPECT_TRUE(columns[0]->auto_height);
  EXPECT_EQ(columns[0]->width, 4);
  EXPECT_EQ(EnumName(columns[1]->align), u"Право");
  EXPECT_EQ(form.Get(u"колонкисоставачека").Call(u"Количество").ToInt(), 4);

  // The information area: value labels bound to the form's attributes, the name widths shared out.
  QStringList bound;
  for (const auto& label : Named(u"Зн_"_s)) bound << label->Property(u"Данные").ToText();
  EXPECT_EQ(bound, (QStringList{u"ПечНомерЧека"_s, u"ПечКассир"_s, u"ПечПромежуточныйИтог"_s, QString()}));
  const auto names_of_area = Named(u"На_"_s);
  ASSERT_GE(names_of_area.size(), 1u);
  EXPECT_EQ(names_of_area[0]->Property(u"Заголовок").ToText(), u"Чек;номер");
  EXPECT_EQ(names_of_area[0]->Number(u"Лево"), S(620));

  // The button panel: function buttons bound to the keyboard layout, the first spanning a column to
  // its right and a row below; the hot-key panel's key cells become the hot keys.
  const auto buttons = Named(u"Кн_"_s);
  ASSERT_EQ(buttons.size(), 4u);
  QStringList captions;
  for (const auto& button : buttons) captions << button->Property(u"Заголовок").ToText();
  EXPECT_EQ(captions, (QStringList{u"Итог"_s, u"Отмена"_s, u"Наличные"_s, u"Скидка"_s}));
  const int gap = 2;
  const int column = int(std::lround((S(300) - 3 * gap) / 4.0 + 1e-9));
  const int row = int(std::lround((S(100) - gap) / 2.0 + 1e-9));
  EXPECT_EQ(Geometry(buttons[0]), (Rect{S(620), S(160), 2 * column + gap, 2 * row + gap}));
  EXPECT_EQ(buttons[1]->Number(u"Лево"), S(620) + 3 * (column + gap));

  const Value table_of_buttons = form.Get(u"кнопки");
  QStringList functions;
  for (const Value button : table_of_buttons) {
    const Value function = button.Get(u"Функция");
    functions << (function.IsEmpty() ? u"-"_s : function.Get(u"Функция").ToText());
  }
  // Code 8 has no key of the keyboard layout: a function without a name and a text.
  EXPECT_EQ(functions, (QStringList{u"ИтогЧека"_s, u"ОтменаЧека"_s, u"ОплатаНаличными"_s, QString(), u"-"_s,
                                    u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}));
  EXPECT_EQ(GenGetItem(table_of_buttons, 0).Get(u"НомерПОС").ToInt(), 3);
  const auto keys = Named(u"дкл_"_s);
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_TRUE(keys[5]->Name().endsWith(u"_0005"));
  EXPECT_FALSE(keys[0]->Property(u"Видимость").ToBool());
  EXPECT_EQ(form.Get(u"текгорячиеклавиши").Call(u"Количество").ToInt(), 6);
  EXPECT_EQ(form.Get(u"числоколонок_гк").ToInt(), 3);
  EXPECT_EQ(form.Get(u"числострок_гк").ToInt(), 2);

  // The hot-key panel's top edge is touched by the second row of buttons and by the first button,
  // which reaches down to it; the first row's other button ends above it.
  QStringList on_panel;
  for (const Value item : form.Get(u"кнопкинапанели")) on_panel << item.Get(u"значение").ToText();
  EXPECT_EQ(on_panel, (QStringList{buttons[0]->Name(), buttons[2]->Name(), buttons[3]->Name()}));

  // The mode table.
  const Value modes = form.Get(u"таблицарежимов");
  EXPECT_EQ(modes.Call(u"получить", u"Ширина").ToInt(), S(1024));
  EXPECT_EQ(modes.Call(u"получить", u"Высота").ToInt(), S(768));
  EXPECT_EQ(modes.Call(u"получить", u"Колонки").Call(u"Количество").ToInt(), 4);
  EXPECT_EQ(modes.Call(u"получить", u"ГорячиеКлавиши").Call(u"Количество").ToInt(), 6);
  // The first free number is 0, which the configuration's format writes as nothing.
  EXPECT_EQ(modes.Call(u"получить", u"АльтернативныйЭлемент").Get(u"Имя").ToText(), u"ПолеКартинки_");
  EXPECT_TRUE(modes.Call(u"получить", u"Координаты").IsEmpty());

  EXPECT_THAT(stand_->Messages(),
              Contains(u"Журнал: Ошибка: Ошибка чтения параметров из регистра. Имя элемента "
                       u"«Чассы» написано с ошибкой!"_s));
  EXPECT_THAT(stand_->Messages(),
              Contains(u"Журнал: Предупреждение: Параметры элемента «Чассы» не будут загружены!"_s));
  Picture(u"cashier_form_adaptive_" + QString::number(S(1024)), S(1024), S(768));

  // A second call changes nothing: the reload flag is off.
  const size_t count = Elements()->Items().size();
  EXPECT_TRUE(перегрузитьэлементыаи(form));
  EXPECT_EQ(Elements()->Items().size(), count);
}

TEST_P(AdaptiveRebuild, DesignerRecordsWhatItPlaced) {
  const Value form = Form();
  // The designer's form: the main form's table and clock are made anew, and it has the design
  // context menus.
  for (const QStringView name : {u"СоставЧека", u"Часы"})
    form.Get(u"элементыформы").Call(u"удалить", Value(Elements()->Find(name)));
  for (const QString& menu : {u"КонтекстноеМенюТаблицы"_s, u"КонтекстноеМенюЗависимогоЭлемента"_s})
    Elements()->Add(u"КонтекстноеМеню"_s, menu);
  расположитьэлементынаформеаи(form, 0, StoredFormParameters(), 1);

  QStringList records;
  for (const Value row : form.Get(u"дереворазмещенныхэлементов").Get(u"строки"))
    records << row.Get(u"Имя").ToText();
  EXPECT_EQ(records, (QStringList{u"СоставЧека"_s, u"ПолеВвода"_s, u"Часы"_s, u"Область_1"_s, u"Область_2"_s,
                                  u"ГорячиеКлавиши"_s}));
  const Value table = GenGetItem(form.Get(u"дереворазмещенныхэлементов").Get(u"строки"), 0);
  EXPECT_EQ(table.Get(u"Параметры").Call(u"Количество").ToInt(), 22);
  EXPECT_EQ(table.Get(u"Параметры").Get(u"ТабВысотаЯчейки").ToInt(), 10);
  QStringList column_rows;
  for (const Value row : table.Get(u"Строки")) column_rows << row.Get(u"Имя").ToText();
  EXPECT_EQ(column_rows, (QStringList{u"Товар (Товар)"_s, u"Цена (Цена)"_s, u"Кол-во (Количество)"_s,
                                      u"Сумма (Сумма)"_s}));
  EXPECT_TRUE(form.Get(u"составчеканаформе").ToBool());
  EXPECT_TRUE(form.Get(u"горячиеклавишинаформе").ToBool());

  // The button area's design cells: one a grid cell, the joined ones hidden, the separator framed
  // as unavailable.
  QStringList cells;
  const Value area = GenGetItem(form.Get(u"дереворазмещенныхэлементов").Get(u"строки"), 4);
  for (const Value row : GenGetItem(area.Get(u"Строки"), 0).Get(u"Строки")) cells << row.Get(u"Имя").ToText();
  EXPECT_EQ(cells, (QStringList{u"Кн_2_0_0"_s, u"Кн_2_0_1"_s, u"Кн_2_0_2"_s, u"Кн_2_0_3"_s}));
  EXPECT_FALSE(Element(u"Кн_2_0_1")->Property(u"Видимость").ToBool());
  EXPECT_EQ(Element(u"Кн_2_0_2")->Property(u"Заголовок").ToText(), u"Разд");
  EXPECT_EQ(Element(u"Кн_2_0_2")->Property(u"Рамка").As<onec::Frame>()->TypeText(), u"БезРамки");
  const Value first = GenGetItem(GenGetItem(area.Get(u"Строки"), 0).Get(u"Строки"), 0).Get(u"Параметры");
  EXPECT_EQ(first.Get(u"КнКнопокСправа").ToInt(), 1);
  EXPECT_EQ(first.Get(u"КнКнопокСнизу").ToInt(), 1);
  EXPECT_EQ(first.Get(u"КнКодФункции").ToInt(), 1);
  EXPECT_FALSE(Element(u"Гк_0_0_0")->Property(u"Видимость").ToBool());
  // The information area shows the keys as written; the cell without a name is recorded so.
  EXPECT_EQ(Element(u"Зн_1_0_1")->Property(u"Заголовок").ToText(), u"чек_кассир");
  Picture(u"cashier_form_designer_" + QString::number(S(1024)), S(1024), S(768));
}

TEST_P(AdaptiveRebuild, RefusedResolutionAndThePostProcessingHandler) {
  const Value form = Form();
  stand_->GetShop().settings->Insert(u"разрешениеэкрана"_s, 3);
  form.Get(u"кнопкинапанели").Call(u"добавить", u"Старая"_s);
  EXPECT_FALSE(перегрузитьэлементыаи(form));
  EXPECT_TRUE(form.Get(u"перегружатьэлементы").ToBool());  // the next call rebuilds again
  EXPECT_EQ(form.Get(u"кнопкинапанели").Call(u"Количество").ToInt(), 0);
  EXPECT_EQ(form.Get(u"таблицарежимов").Call(u"Количество").ToInt(), 0);

  // A handler that refuses puts its answer in place of the layout's success.
  stand_->GetShop().settings->Insert(u"разрешениеэкрана"_s, 1);
  const QString hook = u"ProtectedModules.ЗаполнитьТаблицуРежимовАИ.ПостОбработка"_s;
  const auto handler = onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"}, "handlers": {
      "ProtectedModules.ЗаполнитьТаблицуРежимовАИ.ПостОбработка":
        {"method": "protectedmodules_заполнитьтаблицурежимоваи_постобработка", "refuse": true, "answer": false}}})")
                           ->Handler(hook);
  stand_->SetHandler(hook, handler);
  EXPECT_FALSE(перегрузитьэлементыаи(form));
  EXPECT_TRUE(handler.Get(u"_результатвызова").ToBool());
  EXPECT_EQ(handler.Get(u"Вызовы").Call(u"количество").ToInt(), 1);
  EXPECT_EQ(form.Get(u"таблицарежимов").Call(u"Количество").ToInt(), 8);  // filled all the same
}

TEST_P(AdaptiveRebuild, OnlyTheButtonFunctionsAreRefreshed) {
  const Value form = Form();
  ASSERT_TRUE(перегрузитьэлементыаи(form));
  const Value first = GenGetItem(form.Get(u"кнопки"), 0).Get(u"Функция");
  first.Set(u"Функция", u"Устарела"_s);
  form.Set(u"перегружатьфункциикнопок", true);
  const size_t count = Elements()->Items().size();
  EXPECT_TRUE(перегрузитьэлементыаи(form));
  EXPECT_EQ(first.Get(u"Функция").ToText(), u"ИтогЧека");
  EXPECT_FALSE(form.Get(u"перегружатьфункциикнопок").ToBool());
  EXPECT_EQ(Elements()->Items().size(), count);
}

INSTANTIATE_TEST_SUITE_P(Screens, AdaptiveRebuild, testing::Values(1.0, 0.78125));

}  // namespace
}  // namespace tillon::cashier
