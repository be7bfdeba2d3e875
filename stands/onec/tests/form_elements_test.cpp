// The main form's element model and the values of its look: what 1C refuses, and the values that
// compare by value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "stands/onec/form_elements.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

class FormElementsTest : public testing::Test {
 protected:
  Variant New(QStringView type, auto&&... args) { return global_.Call(u"NewObject", type, args...); }
  Variant Type(QStringView name) { return global_.Call(u"ПолучитьТипПоИмени", name); }

  // Each initialiser below uses one above it, so the order of declaration is the order of setup:
  // stand, connection, global context, form, elements.
  std::shared_ptr<Stand> stand_ = Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"}})");
  Variant connection_ = stand_->Connection();
  Variant global_ = connection_.Get(u"AppDispatch");
  Variant form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
  Variant elements_ = form_.Get(u"ЭлементыФормы");
};

TEST_F(FormElementsTest, RefusesWhatTheFormRefuses) {
  const Variant label = elements_.Call(u"Добавить", Type(u"Надпись"), u"Метка");
  const Variant other = stand_->SharedObject(u"Регистрация.Форма"_s);
  // The lambdas hold references and run in the loop below, in this order, several of them on the
  // one label. The case that deletes the label therefore stays last, or the cases after it would
  // be refused for the wrong reason. The first case differs from the existing name in case alone.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a name already on the form", [&] { elements_.Call(u"Добавить", Type(u"Надпись"), u"метка"); }},
      {"a name that is none", [&] { elements_.Call(u"Добавить", Type(u"Надпись"), u"1 метка"); }},
      {"a type of no element", [&] { elements_.Call(u"Добавить", Type(u"Массив"), u"Массив1"); }},
      {"a text for a position", [&] { label.Set(u"Лево", u"10"_s); }},
      {"a property of another kind", [&] { label.Set(u"Колонки", 1); }},
      {"a number for a colour", [&] { label.Set(u"ЦветФона", 0); }},
      {"a frame type of another enumeration",
       [&] { New(u"Рамка", global_.Get(u"Ориентация").Get(u"Авто"), 1); }},
      {"a colour component past 255", [&] { New(u"Цвет", 256, 0, 0); }},
      {"a font size that is text", [&] { New(u"Шрифт", u"Arial"_s, u"10"_s); }},
      {"a binding to a border of no border",
       [&] {
         label.Call(u"УстановитьПривязку", global_.Get(u"ГраницаЭлементаУправления").Get(u"Лево"), label,
                    global_.Get(u"Ориентация").Get(u"Авто"));
       }},
      {"the name written", [&] { label.Set(u"Имя", u"Другое"_s); }},
      {"an element deleted twice",
       [&] {
         elements_.Call(u"Удалить", label);
         elements_.Call(u"Удалить", label);
       }},
  };
  for (const auto& [what, call] : cases) EXPECT_THROW(call(), Error) << what;
}

TEST_F(FormElementsTest, ElementsByNameIndexAndKind) {
  // The form comes with elements of its own, so the count taken before the addition is also the
  // index of the added element: with N designed ones at 0 to N - 1, the new one is at N.
  const int designed = elements_.Call(u"Количество").ToInt();
  // The third argument is the visibility, read back as false below.
  const Variant field = elements_.Call(u"Добавить", Type(u"ПолеКартинки"), u"Кнопка1", false);
  EXPECT_EQ(elements_.Call(u"Количество").ToInt(), designed + 1);
  EXPECT_EQ(elements_.Get(u"кнопка1").ToObject(), field.ToObject());
  EXPECT_EQ(elements_.Call(u"Получить", designed).ToObject(), field.ToObject());
  EXPECT_FALSE(field.Get(u"Видимость").ToBool());
  EXPECT_EQ(field.Get(u"Ширина").ToInt(), 40);  // a new picture field's own size
  EXPECT_TRUE(elements_.Call(u"Найти", u"Нет").IsEmpty());
  // Rounded, not cut: 10.6 becomes 11, where cutting would give 10.
  field.Set(u"Лево", 10.6);
  EXPECT_EQ(field.Get(u"Лево").ToInt(), 11);  // pixels are whole

  const Variant columns = elements_.Get(u"СоставЧека").Get(u"Колонки");
  columns.Call(u"Добавить", u"Цена", u"Цена, руб.");
  // A column name that differs from an existing one in case alone is a duplicate too.
  EXPECT_THROW(columns.Call(u"Добавить", u"цена"), Error);
  EXPECT_EQ(columns.Get(u"цена").Get(u"ТекстШапки").ToText(), u"Цена, руб.");
}

TEST_F(FormElementsTest, LookValuesCompareByValue) {
  // Two separate objects are made, so a comparison by identity would call them different.
  EXPECT_TRUE(global_.Call(u"СравнитьДваЗначения", New(u"Цвет", 1, 2, 3), New(u"Цвет", 1, 2, 3)).ToBool());
  const Variant font = New(u"Шрифт", u"Arial"_s, 10, true);
  // A font built from another font: the empty argument keeps what the base has, so the name and
  // the bold stay, while 12 replaces the size 10.
  const Variant larger = New(u"Шрифт", font, Variant(), 12);
  EXPECT_EQ(larger.Get(u"Имя").ToText(), u"Arial");
  EXPECT_TRUE(larger.Get(u"Жирный").ToBool());
  EXPECT_EQ(larger.Get(u"Размер").ToInt(), 12);
  // -1 stands for a size that was not given.
  EXPECT_EQ(New(u"Шрифт", u""_s).Get(u"Размер").ToInt(), -1);
  const Variant raised = global_.Get(u"ТипРамкиЭлементаУправления").Get(u"выпуклая");
  EXPECT_TRUE(
      global_.Call(u"СравнитьДваЗначения", New(u"Рамка", raised, 2), New(u"Рамка", raised, 2)).ToBool());
  // A frame with no border can be made without a thickness, and reports 0.
  EXPECT_EQ(
      New(u"Рамка", global_.Get(u"ТипРамкиЭлементаУправления").Get(u"БезРамки")).Get(u"Толщина").ToInt(), 0);
  const Variant fields = global_.Get(u"Перечисления").Get(u"ПоляФормыРегистрации_Шапка");
  EXPECT_FALSE(fields.IsEmpty());
}

}  // namespace
}  // namespace tillon::onec
