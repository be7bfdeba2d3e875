// The adaptive layout's routines against the stand: the configuration's numbers, the hot-key list
// of the form, and the initial alignment over a parameter table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

// Calls the layout's helper routines one by one, without laying out a form. The number tests pass
// plain values, the hot-key test adds elements to the stand's form and reads back the list the
// routine fills, and the alignment tests build a small parameter table and compare its sizes
// afterwards. The connection is set before a test body runs, since the form, the new objects and
// the routines are reached through it.
class LayoutRoutines : public testing::Test {
 protected:
  LayoutRoutines() { SetConnection(Value(stand_->Connection())); }
  ~LayoutRoutines() override { SetConnection({}); }

  Value Form() { return stand_->SharedObject(u"Регистрация.Форма"_s); }
  // Names in the order of the list, so a comparison also checks the order in which the elements
  // were added.
  QStringList OnPanel() {
    QStringList names;
    for (const Value item : Form().Get(u"кнопкинапанели")) names << item.Get(u"значение").ToText();
    return names;
  }
  // A parameter table of rows: name, left, top, width, height and "key=target" parameters.
  struct Row {
    QString name;
    int left, top, width, height;
    std::vector<std::pair<QString, QString>> parameters;
  };
  // Holds just the columns that the alignment tests fill, with text targets as parameters. The
  // keys differ in their prefix, such as О, Таб or Ч, and share the ending that names the
  // direction.
  Value Table(const std::vector<Row>& rows) {
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column : {u"Имя", u"Параметры", u"Лево", u"Верх", u"Ширина", u"Высота"})
      table.Get(u"Колонки").Call(u"Добавить", column);
    for (const Row& row : rows) {
      const Value added = table.Call(u"Добавить");
      added.Set(u"Имя", row.name);
      const Value parameters = NewObject(u"структура");
      for (const auto& [key, target] : row.parameters) parameters.Call(u"Вставить", key, target);
      added.Set(u"Параметры", parameters);
      added.Set(u"Лево", row.left);
      added.Set(u"Верх", row.top);
      added.Set(u"Ширина", row.width);
      added.Set(u"Высота", row.height);
    }
    return table;
  }
  // Leaves out the positions: alignment is checked here by the sizes it gives, one pair for each
  // row in table order.
  static std::vector<std::array<int, 2>> Sizes(const Value& table) {
    std::vector<std::array<int, 2>> sizes;
    for (const Value row : table) sizes.push_back({row.Get(u"Ширина").ToInt(), row.Get(u"Высота").ToInt()});
    return sizes;
  }

  std::shared_ptr<onec::Stand> stand_ =
      onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"}})");
};

// Truncation and rounding are set side by side: 7.99 becomes 7 and -2.9 becomes -2, whereas
// rounding takes 2,6 to 3 and -2,6 to -3.
TEST_F(LayoutRoutines, NumbersAreTruncatedTowardZero) {
  const std::pair<Value, int32_t> kCases[] = {{Value(7.99), 7},  {Value(-0.5), 0},     {Value(2.9), 2},
                                              {Value(-2.9), -2}, {Value(u"12"_s), 12}, {Value(true), 1}};
  for (const auto& [value, whole] : kCases) EXPECT_EQ(общчисло_инт(value), whole) << value.ToText();
  EXPECT_EQ(общчисло_инт(u"не число"_s), 0);  // the configuration's own answer for a text that is none
  EXPECT_EQ(округлитьчисло_инт(Currency::Parse(u"2,6"), 0, 0), 3);
  EXPECT_EQ(округлитьчисло_инт(Currency::Parse(u"-2,6"), 0, 0), -3);
}

TEST_F(LayoutRoutines, HotKeyOverlapCountsTouchingEdges) {
  const Value elements = Form().Get(u"элементыформы");
  const Value type = AppDispatch().Call(u"получитьтиппоимени", u"Надпись");
  // Puts a real element on the form and returns it, so that each check can place and test its
  // element in one line.
  const auto place = [&](const QString& name, int left, int top, int width, int height) {
    const Value element = elements.Call(u"добавить", type, name);
    element.Set(u"лево", left);
    element.Set(u"верх", top);
    element.Set(u"ширина", width);
    element.Set(u"высота", height);
    return element;
  };
  // The area 100..200 × 100..150.
  проверитьналожениегорячихклавиш(Form(), place(u"Угол"_s, 60, 70, 40, 30), 100, 100, 200, 150);
  // The four numbers are left, top, right and bottom. This element ends at 60 + 39 = 99, one short
  // of the left edge at 100; Угол ends at exactly 100 in both directions and counts.
  проверитьналожениегорячихклавиш(Form(), place(u"Мимо"_s, 60, 70, 39, 30), 100, 100, 200, 150);
  проверитьналожениегорячихклавиш(Form(), place(u"Справа"_s, 200, 150, 10, 10), 100, 100, 200, 150);
  // An area left at 0, 0, 0, 0.
  проверитьналожениегорячихклавиш(Form(), place(u"Ноль"_s, 0, 0, 10, 10), 0, 0, 0, 0);
  // An area of zeros is still the point 0, 0: an element that starts there touches it, one that
  // starts at 1 does not.
  проверитьналожениегорячихклавиш(Form(), place(u"Один"_s, 1, 0, 10, 10), 0, 0, 0, 0);
  EXPECT_EQ(OnPanel(), (QStringList{u"Угол"_s, u"Справа"_s, u"Ноль"_s}));
}

TEST_F(LayoutRoutines, AlignmentFollowsChainsInTableOrder) {
  // A → B → C for widths, B → C for heights; D only names a width target, E names itself.
  const Value table = Table({
      {u"A"_s, 0, 0, 10, 10, {{u"ОВыравниваниеПоШирине"_s, u"B"_s}, {u"ОВыравниваниеПоВысоте"_s, u""_s}}},
      {u"B"_s,
       5,
       5,
       10,
       10,
       {{u"ТабВыравниваниеПоШирине"_s, u"C"_s}, {u"ТабВыравниваниеПоВысоте"_s, u"C"_s}}},
      {u"C"_s, 50, 40, 50, 60, {}},
      {u"D"_s, 0, 0, 10, 10, {{u"ОВыравниваниеПоШирине"_s, u"C"_s}}},
      {u"E"_s, 0, 0, 10, 10, {{u"ЧВыравниваниеПоШирине"_s, u"E"_s}, {u"ЧВыравниваниеПоВысоте"_s, u"E"_s}}},
      {u"F"_s,
       120,
       0,
       10,
       10,
       {{u"ИзВыравниваниеПоШирине"_s, u"C"_s}, {u"ИзВыравниваниеПоВысоте"_s, u"Нет"_s}}},
  });
  // C ends at 50 + 50 = 100 and 40 + 60 = 100, so B, starting at 5, becomes 95 × 95 and ends at
  // 100. A then grows to 100; taken before B it would have stopped at B's old edge, 15. D keeps
  // its width because the height parameter is missing, while A has that parameter with an empty
  // text.
  выполнитьпервоначальноевыравнивание(table);
  EXPECT_EQ(Sizes(table), (std::vector<std::array<int, 2>>{
                              {100, 10},  // B was stretched to C first, then A to B's new edge
                              {95, 95},
                              {50, 60},
                              {10, 10},
                              {10, 10},
                              {10, 10},  // already past C's right edge; no row named Нет
                          }));
}

TEST_F(LayoutRoutines, AlignmentCycleEndsAtTheFirstRepeat) {
  const Value table = Table({
      {u"A"_s,
       0,
       0,
       10,
       10,
       {{u"КарВыравниваниеПоШирине"_s, u"B"_s}, {u"КарВыравниваниеПоВысоте"_s, u"B"_s}}},
      {u"B"_s,
       0,
       0,
       30,
       40,
       {{u"КарВыравниваниеПоШирине"_s, u"A"_s}, {u"КарВыравниваниеПоВысоте"_s, u"A"_s}}},
  });
  // Starting at A the walk reaches B, whose target A has been visited, so B keeps 30 × 40 and A is
  // stretched to B's edges. When B's turn comes the edges already agree.
  выполнитьпервоначальноевыравнивание(table);
  EXPECT_EQ(Sizes(table), (std::vector<std::array<int, 2>>{{30, 40}, {30, 40}}));

  bool result = true;
  const Value visited = NewObject(u"массив");
  выровнитьэлементпоширине(u"  "_s, table, table.Call(u"получить", 0), visited, result);
  // A target of blanks counts as none and is reported through the last argument.
  EXPECT_FALSE(result);
  // Set back by hand, because the call below is expected not to write it.
  result = true;
  выровнитьэлементпоширине(u"B"_s, table, table.Call(u"получить", 0), visited, result);
  EXPECT_TRUE(result);  // done: left as it was
}

}  // namespace
}  // namespace tillon::cashier
