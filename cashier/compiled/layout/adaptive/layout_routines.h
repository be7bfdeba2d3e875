// The small routines of the adaptive layout: the configuration's numbers as integers, the list of
// the elements that lie on the hot-key panel, and the initial alignment that stretches an element
// to the right or bottom edge of another before anything is placed.
//
// An element row is a row of the layout's parameter table with имя, параметры (a структура),
// лево, верх, ширина and высота. Its parameters may name, under one of six prefixes, the element
// whose right edge ("…ВыравниваниеПоШирине") and bottom edge ("…ВыравниваниеПоВысоте") it ends at.
#pragma once

#include "cashier/runtime/value.h"

namespace tillon::cashier {

// The whole part, toward zero, of the configuration's общчисло(value) and
// округлитьчисло(number, a, b). An answer that is no number raises the conversion error.
int32_t общчисло_инт(const Value& value);
int32_t округлитьчисло_инт(const Value& number, int32_t a, int32_t b);

// Adds the element's имя to the form's кнопкинапанели when its rectangle overlaps or touches the
// hot-key area, whose edges count as inside.
void проверитьналожениегорячихклавиш(const Value& form, const Value& element, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom);

// The first prefix whose two keys the parameters both hold gives the two target names.
bool надовыравнивать(const Value& parameters, Value& width_target, Value& height_target);

// Aligns every row that names targets, in table order; a target that is aligned itself is aligned
// first along its own chain, and the names already visited end a cycle.
void выполнитьпервоначальноевыравнивание(const Value& table);

// One axis of one row: `result` becomes false when nothing was done (a blank name, a name already
// visited, or one that no row holds) and is left as it was otherwise. `visited` is the chain's
// массив of names.
void выровнитьэлементпоширине(const Value& name, const Value& table, const Value& row, const Value& visited,
                              bool& result);
void выровнитьэлементповысоте(const Value& name, const Value& table, const Value& row, const Value& visited,
                              bool& result);

}  // namespace tillon::cashier
