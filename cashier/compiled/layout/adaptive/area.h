// The working values of one area of the adaptive layout that its grid walk shares with the cells:
// the area's effective parameters, its grid metrics and the cursor.
#pragma once

#include "cashier/compiled/layout/adaptive/adaptive_run.h"

namespace tillon::cashier::adaptive {

enum class AreaKind { kInformation, kUser, kHotKeys };

struct Area {
  Run& run;
  AreaKind kind;
  int32_t number = 0;  // НомерОбласти
  int32_t lines = 0;   // СтрокВСоставе
  int32_t cells = 0;   // ЯчеекВСоставе

  // The effective parameters, by their keys.
  int32_t gap = 0;                // ООтступМеждуЭлементами
  int32_t type = 0;               // ОТипОбласти: 0 buttons, 1 attributes
  bool bold = false;              // ОШрифтЖирный
  int32_t font_size = 0;          // ОШрифтРазмер
  int32_t rows = 0;               // ОЭлементовВСтолбце
  int32_t columns = 0;            // ОЭлементовВСтроке
  bool extended_font = false;     // ОРасширенныйШрифт
  Value text_font;                // ОШрифтТекста
  Value name_font;                // ОШрифтТекстаНаименования
  bool common_alignment = false;  // ООбщееВыравниваниеТекста
  QString horizontal;             // ОГоризонтальноеПоложениеТекста
  QString name_horizontal;  // ОГоризонтальноеПоложениеТекстаНаименования
  QString vertical;         // ОВертикальноеПоложениеТекста
  QString name_vertical;  // ОВертикальноеПоложениеТекстаНаименования
  bool transparent = false;  // ОПрозрачныйФонУЭлементов
  QString by_width;          // ОВыравниваниеПоШирине
  QString by_height;         // ОВыравниваниеПоВысоте

  int32_t row_height = 0;    // ВысотаСтроки
  int32_t column_width = 0;  // ШиринаКолонки: button areas
  int32_t current_left = 0;  // ТекущийЛево
  int32_t current_top = 0;   // ТекущийВерх
  int32_t extra_height = 0;  // ДобавкаВысоты
  int32_t extra_width = 0;   // ДобавкаШирины
  QString row_text;          // ТекстСтроки: a cell a line
  Value row_node;            // УзелСтроки: the designer
  int32_t r = 0;
  int32_t c = 0;
  double width_unit = 0;  // ЕдиницаШирины: attribute rows

  bool Stretches(const QString& text) const;
  // A field of a cell description whose fields are lines.
  static QString Field(const QString& description, int32_t n);
  // The cell's line of the row, its ";" turned into line feeds.
  QString Description(int32_t column) const;
  // "<area>_<r>_<c>» области «<name>", the cell in log texts.
  QString Identifier() const;
  // The left and top edges set, the size never below what the new element has.
  void Place(const Value& element, int32_t left, int32_t top, int32_t width, int32_t height) const;
  Value Horizontal(const QString& text) const { return Lookup(run.horizontal, text); }
  Value Vertical(const QString& text) const { return Lookup(run.vertical, text); }
};

// A fraction held with four decimals, as the configuration's numbers are.
double Fixed(double value);
// общчисло of a text, with four decimals.
double ConfigurationNumber(const Value& value);
int32_t Rounded(double value);

void AttributeRow(Area& area);
void AttributeCell(Area& area);
void ButtonCell(Area& area);

}  // namespace tillon::cashier::adaptive
