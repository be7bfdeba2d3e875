#include "cashier/compiled/layout/adaptive/layout_routines.h"

#include <cmath>

#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

// The kinds whose parameters may align an element: areas, the check table, pictures, the input
// field, the clock, the load indicator.
constexpr QStringView kPrefixes[] = {u"О", u"Таб", u"Кар", u"Пв", u"Ч", u"Из"};

// The configuration answers with a number; anything else raises the conversion error.
int32_t WholePart(const Value& answer) {
  return static_cast<int32_t>(std::trunc(GenToFloat(answer).ToDouble()));
}

// The axis of an alignment: the edge a row is stretched to and the size that gets it there.
struct Axis {
  QStringView start;  // лево or верх
  QStringView size;   // ширина or высота
  bool width;
};

constexpr Axis kWidth{u"лево", u"ширина", true};
constexpr Axis kHeight{u"верх", u"высота", false};

void Align(const Axis& axis, const Value& name, const Value& table, const Value& row, const Value& visited,
           bool& result) {
  if (GenIsBlankString(GenString(name)) || !visited.Call(u"найти", name).IsEmpty()) {
    result = false;
    return;
  }
  const Value target = table.Call(u"найти", name);
  if (target.IsEmpty()) {
    result = false;
    return;
  }
  visited.Call(u"добавить", name);
  Value target_width;
  Value target_height;
  if (надовыравнивать(target.Get(u"параметры"), target_width, target_height)) {
    bool ignored = true;
    Align(axis, axis.width ? target_width : target_height, table, target, visited, ignored);
  }
  const int32_t edge = GenToInteger(target.Get(axis.start)) + GenToInteger(target.Get(axis.size));
  const int32_t start = GenToInteger(row.Get(axis.start));
  if (start < edge) row.Set(axis.size, edge - start);
}

}  // namespace

int32_t общчисло_инт(const Value& value) {
  Value argument = value;
  return WholePart(AppDispatch().Call(u"общчисло", ByRef(argument)));
}

int32_t округлитьчисло_инт(const Value& number, int32_t a, int32_t b) {
  Value n = number;
  Value digits = a;
  Value mode = b;
  return WholePart(AppDispatch().Call(u"округлитьчисло", ByRef(n), ByRef(digits), ByRef(mode)));
}

void проверитьналожениегорячихклавиш(const Value& form, const Value& element, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom) {
  const int32_t l = GenToInteger(element.Get(u"лево"));
  const int32_t t = GenToInteger(element.Get(u"верх"));
  const int32_t r = l + GenToInteger(element.Get(u"ширина"));
  const int32_t b = t + GenToInteger(element.Get(u"высота"));
  if (r >= left && b >= top && l <= right && t <= bottom)
    form.Get(u"кнопкинапанели").Call(u"добавить", element.Get(u"имя"));
}

bool надовыравнивать(const Value& parameters, Value& width_target, Value& height_target) {
  for (const QStringView prefix : kPrefixes) {
    if (!GenToBoolean(parameters.Call(u"свойство", prefix + u"ВыравниваниеПоШирине", ByRef(width_target))))
      continue;
    if (GenToBoolean(parameters.Call(u"свойство", prefix + u"ВыравниваниеПоВысоте", ByRef(height_target))))
      return true;
  }
  return false;
}

void выполнитьпервоначальноевыравнивание(const Value& table) {
  for (const Value row : table) {
    Value width_target = QString();
    Value height_target = QString();
    if (!надовыравнивать(row.Get(u"параметры"), width_target, height_target)) continue;
    const Value by_width = NewObject(u"массив");
    by_width.Call(u"добавить", row.Get(u"имя"));
    const Value by_height = NewObject(u"массив");
    by_height.Call(u"добавить", row.Get(u"имя"));
    bool ignored = true;
    выровнитьэлементпоширине(width_target, table, row, by_width, ignored);
    выровнитьэлементповысоте(height_target, table, row, by_height, ignored);
  }
}

void выровнитьэлементпоширине(const Value& name, const Value& table, const Value& row, const Value& visited,
                              bool& result) {
  Align(kWidth, name, table, row, visited, result);
}

void выровнитьэлементповысоте(const Value& name, const Value& table, const Value& row, const Value& visited,
                              bool& result) {
  Align(kHeight, name, table, row, visited, result);
}

}  // namespace tillon::cashier
