// The working values of one adaptive layout run that its kind steps share, and the rules every
// kind step follows: reading a stored parameter, turning a stored text into a platform value,
// logging a problem of the stored data, the frame of a kind, the design record.
//
// The driver (adaptive_layout.h) walks the stored parameter table and hands each row, its values
// taken, to the kind step.
#pragma once

#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/runtime/value.h"

namespace tillon::cashier::adaptive {

// Режим: what the run does with each element.
enum class Mode {
  kDesign = 0,    // every element created and recorded for the form designer
  kMainForm = 1,  // the main form: its own main elements, the rest created
  kByName = 2,    // a form whose main elements exist under their standard names
};

struct Run {
  Value form;
  Mode mode = Mode::kMainForm;

  int32_t pos_code = 0;     // КодПосТерминала
  Value attribute_map;      // СоответствиеПараметрРеквизит: modes 1 and 2
  Value column_map;         // СоответствиеПараметрКолонка: modes 1 and 2
  Value button_properties;  // СвойстваКнопки
  // The hot-key panel's colours (ОЦветФонаГК, ОЦветТекстаГК) as the last panel read them; the
  // user areas after it take them too, and before any panel they are the panel's defaults.
  Value hot_key_background;
  Value hot_key_text;

  // The enumeration structures: stored texts to platform values.
  Value frame_types;      // ТипыРамок
  Value column_places;    // ПоложенияКолонок
  Value picture_sizes;    // РазмерыКартинок
  Value horizontal;       // ГоризонтальныеПоложения
  Value vertical;         // ВертикальныеПоложения
  Value orientations;     // Ориентации
  Value smoothing_modes;  // РежимыСглаживания

  // The hot-key area, edges inclusive (ГкЛево, ГкВерх, ГкПраво, ГкНиз); 0 outside the main form.
  int32_t hot_left = 0;
  int32_t hot_top = 0;
  int32_t hot_right = 0;
  int32_t hot_bottom = 0;

  // The main element of each kind was placed (main form) or found (by name).
  bool has_check_table = false;  // ЕстьСоставЧека
  bool has_input_field = false;  // ЕстьГлавноеПолеВвода
  bool has_clock = false;        // ЕстьЧасы
  bool has_indicator = false;    // ЕстьИндикаторЗагрузки

  // The row being placed (СтрокаЭлемента) and its values.
  Value row;
  QString row_name;      // the row's имя
  QString element_name;  // ИмяЭлемента
  QString caption;       // НаименованиеЭлемента
  QString composition;   // СоставЭлемента
  Value parameters;      // ПараметрыЭлемента
  int32_t width = 0;     // ШиринаЭлемента
  int32_t height = 0;    // ВысотаЭлемента
  int32_t left = 0;      // ЛевоЭлемента, never below 0
  int32_t top = 0;       // ВерхЭлемента, never below 0

  // Fills the seven enumeration structures from the application object.
  void BuildEnumerations();
  // Takes a row of the parameter table as the walk reads it.
  void TakeRow(const Value& stored_row);

  // ПараметрыЭлемента.свойство(key, Значение): the stored value, or nothing.
  std::optional<Value> Stored(QStringView key) const;
  // The stored value of the kinds' forms, or the default.
  QString StoredText(QStringView key, const QString& otherwise) const;
  bool StoredBoolean(QStringView key, bool otherwise) const;
  Value StoredValue(QStringView key, const Value& otherwise) const;
};

// A stored text looked up in an enumeration structure; Undefined for a text it does not hold.
Value Lookup(const Value& structure, const QString& text);

// "Ошибка чтения параметров из регистра. " + `text`, at the error level.
void LogStoredDataError(const QString& text);

// The frame pattern of the kinds: the type text read and looked up in ТипыРамок (an unknown one is
// logged for `key` and gives "Одинарная"), then the thickness read through общчисло_инт: 0 for
// "БезРамки", and a framed type with a thickness below 1 becomes "БезРамки" with 0, one above 5
// gets 5. Without a stored thickness it is 0 for "БезРамки", else 1.
struct FrameSetting {
  QString type;
  int32_t thickness;
};
FrameSetting ReadFrame(const Run& run, QStringView type_key, QStringView thickness_key);
// Новый Рамка(ТипыРамок[type], thickness), or without a thickness for "БезРамки".
Value NewFrame(const Run& run, const FrameSetting& frame);

// The main elements' size: a stored size of 20 or less gives 20.
int32_t MainSize(int32_t stored);

// The design record: a row of the form's дереворазмещенныхэлементов with the element's имя, the
// row's caption and the effective parameters.
void RecordDesign(const Run& run, const Value& element, const Value& effective);

// The load indicator (rows named "Индик…").
void PlaceLoadIndicator(Run& run);
// The clock (a row named exactly "Часы") and the main input field ("ПолеВ…").
void PlaceClock(Run& run);
void PlaceInputField(Run& run);
// A picture (rows named "Карти…"): a field of its own, or the background of the form.
void PlacePicture(Run& run);
// The check contents table (rows named "Соста…") and its columns from the composition.
void PlaceCheckTable(Run& run);
// An information area ("Облас…"), a user area ("Польз…") or the hot-key panel ("Горяч…"), with the
// attribute or button cells of its grid.
void PlaceArea(Run& run);

}  // namespace tillon::cashier::adaptive
