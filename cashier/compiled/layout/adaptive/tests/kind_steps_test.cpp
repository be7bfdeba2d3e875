// The load indicator, clock, input field and picture steps of the adaptive layout on the stand's
// main form, in the designer, on the main form and on a form found by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/runtime/library.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_elements.h"
#include "stands/onec/stand.h"

namespace tillon::cashier::adaptive {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

constexpr char kShop[] = R"({"metadata": {"name": "Касса", "version": "5"},
  "layout": {"pictures": {"Логотип": [64, 32]}, "pictures_by_code": {"5": "Логотип"}}})";

class KindSteps : public testing::Test {
 protected:
  KindSteps() {
    SetConnection(Value(stand_->Connection()));
    run_.form = stand_->SharedObject(u"Регистрация.Форма"_s);
    run_.BuildEnumerations();
  }
  ~KindSteps() override { SetConnection({}); }

  // A row of the stored parameters with these geometry and parameters.
  void Row(const QString& name, std::vector<std::pair<QString, Value>> parameters, int width = 100,
           int height = 30, int left = 10, int top = 20, const QString& caption = u"Элемент"_s) {
    // The fixture keeps the table: a row of a table that is gone has no columns.
    table_ = NewObject(u"таблицазначений");
    const Value& table = table_;
    for (const QStringView column :
         {u"Имя", u"Наименование", u"Состав", u"Параметры", u"Ширина", u"Высота", u"Лево", u"Верх"})
      table.Get(u"Колонки").Call(u"Добавить", column);
    const Value row = table.Call(u"Добавить");
    row.Set(u"Имя", name);
    row.Set(u"Наименование", caption);
    const Value structure = NewObject(u"структура");
    for (const auto& [key, value] : parameters) structure.Call(u"Вставить", key, value);
    row.Set(u"Параметры", structure);
    row.Set(u"Ширина", width);
    row.Set(u"Высота", height);
    row.Set(u"Лево", left);
    row.Set(u"Верх", top);
    run_.TakeRow(row);
  }
  std::shared_ptr<onec::FormElements> Elements() {
    return run_.form.Get(u"элементыформы").As<onec::FormElements>();
  }
  // The designer's form has none of the main form's own elements.
  void Designer() {
    run_.mode = Mode::kDesign;
    for (const QStringView name : {u"ИндикаторЗагрузки", u"Часы"})
      run_.form.Get(u"элементыформы").Call(u"удалить", Value(Elements()->Find(name)));
  }
  Value RecordAt(int index) {
    int i = 0;
    for (const Value row : run_.form.Get(u"дереворазмещенныхэлементов").Get(u"строки"))
      if (i++ == index) return row;
    return {};
  }
  static QString EnumName(const Variant& value) { return value.As<onec::EnumValue>()->Name(); }
  static std::array<int, 3> Rgb(const Variant& value) {
    const auto c = value.As<onec::Color>();
    return {c->red, c->green, c->blue};
  }
  int Errors() {
    int count = 0;
    for (const QString& message : stand_->Messages())
      if (message.startsWith(u"Журнал: Ошибка: Ошибка чтения параметров из регистра. ")) ++count;
    return count;
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
  adaptive::Run run_;
  Value table_;
};

TEST_F(KindSteps, IndicatorInTheDesignerWithNoParameters) {
  Designer();
  Row(u"Индикатор"_s, {});
  PlaceLoadIndicator(run_);
  const auto element = Elements()->Find(u"ИндикаторЗагрузки");
  ASSERT_TRUE(element);
  EXPECT_EQ(element->Kind(), u"Индикатор");
  EXPECT_TRUE(element->Property(u"ПрозрачныйФон").ToBool());
  EXPECT_TRUE(element->Property(u"ОтображатьПроценты").ToBool());
  EXPECT_EQ(Rgb(element->Property(u"ЦветФона")), (std::array{238, 238, 238}));
  EXPECT_EQ(Rgb(element->Property(u"ЦветРамки")), (std::array{0, 0, 0}));
  EXPECT_EQ(EnumName(element->Property(u"Ориентация")), u"Авто");
  EXPECT_EQ(EnumName(element->Property(u"СтильОтображения")), u"Плавный");
  const auto frame = element->Property(u"Рамка").As<onec::Frame>();
  EXPECT_EQ(frame->TypeText(), u"Одинарная");
  EXPECT_EQ(frame->thickness, 1);
  EXPECT_EQ(element->Number(u"Значение"), 50);
  EXPECT_FALSE(element->Property(u"АвтоКонтекстноеМеню").ToBool());
  EXPECT_TRUE(run_.form.Get(u"индикаторзагрузкинаформе").ToBool());

  const Value record = RecordAt(0);
  EXPECT_EQ(record.Get(u"имя").ToText(), u"ИндикаторЗагрузки");
  EXPECT_EQ(record.Get(u"наименование").ToText(), u"Элемент");
  const Value stored = record.Get(u"параметры");
  EXPECT_EQ(stored.Call(u"Количество").ToInt(), 11);
  EXPECT_EQ(stored.Get(u"ИзТипРамки").ToText(), u"Одинарная");
  EXPECT_EQ(stored.Get(u"ИзТолщинаРамки").ToInt(), 1);
  EXPECT_EQ(stored.Get(u"ИзОриентация").ToText(), u"Авто");
  EXPECT_TRUE(stored.Get(u"ИзПрозрачныйФон").ToBool());
  EXPECT_EQ(Errors(), 0);
}

TEST_F(KindSteps, IndicatorFramesAreNormalised) {
  const struct {
    std::optional<const char16_t*> type;
    std::optional<int> thickness;
    const char16_t* frame;
    int width;
    int errors;
  } kCases[] = {
      {u"Двойная", 0, u"БезРамки", 0, 0},   {u"Одинарная", 9, u"Одинарная", 5, 0},
      {u"БезРамки", 3, u"БезРамки", 0, 0},  {{}, {}, u"Одинарная", 1, 0},
      {u"Тройная", {}, u"Одинарная", 1, 1}, {u"Выпуклая", 2, u"Выпуклая", 2, 0},
  };
  Designer();
  for (const auto& c : kCases) {
    std::vector<std::pair<QString, Value>> parameters;
    if (c.type) parameters.emplace_back(u"ИзТипРамки"_s, QString::fromUtf16(*c.type));
    if (c.thickness) parameters.emplace_back(u"ИзТолщинаРамки"_s, *c.thickness);
    const int errors_before = Errors();
    if (const auto old = Elements()->Find(u"ИндикаторЗагрузки"))
      run_.form.Get(u"элементыформы").Call(u"удалить", Value(old));
    Row(u"Индикатор"_s, parameters);
    PlaceLoadIndicator(run_);
    const auto frame = Elements()->Find(u"ИндикаторЗагрузки")->Property(u"Рамка").As<onec::Frame>();
    EXPECT_EQ(frame->TypeText(), QString::fromUtf16(c.frame));
    EXPECT_EQ(frame->thickness, c.width);
    EXPECT_EQ(Errors() - errors_before, c.errors);
  }
  // The design record holds the normalised pair: a thickness 0 with "Двойная" is "БезРамки" and 0.
  const Value first = RecordAt(0).Get(u"параметры");
  EXPECT_EQ(first.Get(u"ИзТипРамки").ToText(), u"БезРамки");
  EXPECT_EQ(first.Get(u"ИзТолщинаРамки").ToInt(), 0);
  EXPECT_THAT(stand_->Messages(),
              Contains(u"Журнал: Ошибка: Ошибка чтения параметров из регистра. Не удалось прочитать параметр "
                       u"«ИзТипРамки» элемента «ИндикаторЗагрузки»!"_s));
}

TEST_F(KindSteps, MainFormTakesItsOwnElementsAndChecksTheHotKeyArea) {
  run_.mode = Mode::kMainForm;
  run_.hot_left = 100;
  run_.hot_top = 0;
  run_.hot_right = 300;
  run_.hot_bottom = 100;
  const struct {
    int stored;
    int placed;
  } kSizes[] = {{15, 20}, {20, 20}, {21, 21}};
  for (const auto& size : kSizes) {
    Row(u"Индикатор"_s, {}, size.stored, size.stored, -5, 40);
    PlaceLoadIndicator(run_);
    const auto indicator = Elements()->Find(u"ИндикаторЗагрузки");
    EXPECT_EQ(indicator->Number(u"Ширина"), size.placed);
    EXPECT_EQ(indicator->Number(u"Лево"), 0);  // a negative left is 0
  }
  EXPECT_TRUE(run_.has_indicator);
  EXPECT_EQ(Elements()->Find(u"ИндикаторЗагрузки")->Number(u"ПорядокОтображения"),
            static_cast<int>(Elements()->Items().size()));

  Row(u"Часы"_s, {{u"ЧПрозрачныйФон"_s, true}}, 120, 0, 90, 10);
  PlaceClock(run_);
  const auto clock = Elements()->Find(u"Часы");
  EXPECT_EQ(clock->Number(u"Высота"), 20);
  EXPECT_TRUE(clock->Property(u"ПрозрачныйФон").ToBool());
  EXPECT_EQ(Rgb(clock->Property(u"ЦветФона")), (std::array{188, 188, 188}));
  EXPECT_TRUE(run_.has_clock);
  QStringList on_panel;
  for (const Value item : run_.form.Get(u"кнопкинапанели")) on_panel << item.Get(u"значение").ToText();
  EXPECT_EQ(on_panel, (QStringList{u"Часы"_s}));  // 90..210 reaches the area from 100; the indicator does not
}

TEST_F(KindSteps, ByNameFindsTheStandardNamesOrLogs) {
  run_.mode = Mode::kByName;
  Row(u"ПолеВвода"_s, {});
  PlaceInputField(run_);
  EXPECT_TRUE(run_.has_input_field);  // the main form's "ГлавноеПолеВвода"
  run_.form.Get(u"элементыформы").Call(u"удалить", Value(Elements()->Find(u"Часы")));
  Row(u"Часы"_s, {});
  PlaceClock(run_);
  EXPECT_FALSE(run_.has_clock);
  EXPECT_THAT(
      stand_->Messages(),
      Contains(u"Журнал: Ошибка: Ошибка чтения параметров из регистра. Не удалось найти элемент «Часы» на "
               u"форме!"_s));
}

TEST_F(KindSteps, ClockAndInputFieldInTheDesigner) {
  Designer();
  Row(u"Часы"_s, {});
  PlaceClock(run_);
  run_.form.Get(u"элементыформы").Call(u"удалить", Value(Elements()->Find(u"ГлавноеПолеВвода")));
  Row(u"ПолеВвода"_s, {{u"ПвВыравниваниеПоШирине"_s, u"Часы"_s}});
  PlaceInputField(run_);
  const auto clock = Elements()->Find(u"Часы");
  EXPECT_EQ(clock->Kind(), u"Надпись");
  EXPECT_EQ(clock->Property(u"Заголовок").ToText(), u"01.01.0001 00:00");
  EXPECT_EQ(EnumName(clock->Property(u"ГоризонтальноеПоложение")), u"Центр");
  const auto field = Elements()->Find(u"ПолеВвода");
  EXPECT_EQ(field->Property(u"Заголовок").ToText(), u"0");
  EXPECT_EQ(EnumName(field->Property(u"ГоризонтальноеПоложение")), u"Право");
  EXPECT_TRUE(run_.form.Get(u"часынаформе").ToBool());
  EXPECT_TRUE(run_.form.Get(u"полевводанаформе").ToBool());
  EXPECT_EQ(RecordAt(1).Get(u"параметры").Get(u"ПвВыравниваниеПоШирине").ToText(), u"Часы");
  EXPECT_FALSE(RecordAt(1).Get(u"параметры").Get(u"ПвПрозрачныйФон").ToBool());
}

TEST_F(KindSteps, PicturesTakeTheFirstFreeNumber) {
  run_.mode = Mode::kMainForm;
  Row(u"Картинка_1"_s, {{u"КарКодКартинки"_s, 5}, {u"КарКартинкаТовара"_s, true}}, 10, 10);
  PlacePicture(run_);
  Row(u"Картинка_1"_s, {{u"КарКодКартинки"_s, 5}, {u"КарРазмерКартинки"_s, u"Растянуть"_s}});
  PlacePicture(run_);
  const auto first = Elements()->Find(u"Картинка_1");
  const auto second = Elements()->Find(u"Картинка_2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Number(u"Ширина"), 40);  // never smaller than a new picture field
  EXPECT_EQ(first->Property(u"Картинка").As<onec::Picture>()->name, u"Логотип");
  EXPECT_EQ(first->Property(u"ТекстНевыбраннойКартинки").ToText(), u"Элемент");
  EXPECT_EQ(EnumName(second->Property(u"РазмерКартинки")), u"Растянуть");
  EXPECT_EQ(run_.form.Get(u"элементыотображениякартинки").Call(u"Количество").ToInt(), 1);

  Row(u"Картинка_1"_s, {});
  PlacePicture(run_);  // 1 and 2 are taken
  EXPECT_TRUE(Elements()->Find(u"Картинка_3"));
  Row(u"Картинка"_s, {{u"КарКодКартинки"_s, -4}, {u"КарРазмерКартинки"_s, u"Мозаика"_s}});
  PlacePicture(run_);
  const auto zero = Elements()->Find(u"Картинка_0");
  ASSERT_TRUE(zero);
  EXPECT_EQ(EnumName(zero->Property(u"РазмерКартинки")), u"АвтоРазмер");
  EXPECT_THAT(
      stand_->Messages(),
      Contains(u"Журнал: Ошибка: Ошибка чтения параметров из регистра. Не удалось найти картинку по коду  "
               u"элемента «Картинка_0»!"_s));
  EXPECT_EQ(Errors(), 3);  // no code for Картинка_3 and Картинка_0, and the size text
}

TEST_F(KindSteps, BackgroundPictureGoesToThePanel) {
  run_.mode = Mode::kMainForm;
  Row(u"Картинка_1"_s,
      {{u"КарКодКартинки"_s, 5}, {u"КарСделатьФоном"_s, true}, {u"КарКартинкаТовара"_s, true}});
  PlacePicture(run_);
  EXPECT_FALSE(Elements()->Find(u"Картинка_1"));
  EXPECT_EQ(Elements()->Find(u"Панель")->Property(u"Картинка").As<onec::Picture>()->name, u"Логотип");
  EXPECT_EQ(run_.form.Get(u"элементыотображениякартинки").Call(u"Количество").ToInt(), 0);

  // In the designer the same row is an invisible field, and a missing picture is logged twice.
  run_.mode = Mode::kDesign;
  Row(u"Картинка_1"_s, {{u"КарКодКартинки"_s, 7}, {u"КарСделатьФоном"_s, true}});
  PlacePicture(run_);
  const auto field = Elements()->Find(u"Картинка_1");
  ASSERT_TRUE(field);
  EXPECT_FALSE(field->Property(u"Видимость").ToBool());
  EXPECT_EQ(Rgb(field->Property(u"ЦветФона")), (std::array{235, 210, 210}));
  EXPECT_EQ(Errors(), 2);
  EXPECT_EQ(RecordAt(0).Get(u"параметры").Get(u"КарКодКартинки").ToInt(), 7);
}

}  // namespace
}  // namespace tillon::cashier::adaptive
