// The local values that the steps of one putelements call share. Made anew for every call.
#pragma once

#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/runtime/value.h"

namespace tillon::cashier::classic {

// Positions and sizes that the header steps use, by resolution branch.
struct LayoutValues {
  int32_t group1_top;           // ВерхГруппы1
  int32_t group2_top;           // ВерхГруппы2
  int32_t group3_default_top;   // ВерхГруппы3ПоУмолчанию
  int32_t field_height;         // ВысотаПолей
  int32_t group3_field_height;  // ВысотаПолейГруппы3
  int32_t group4_default_top;   // ВерхГруппы4ПоУмолчанию
  int32_t group5_default_top;   // ВерхГруппы5ПоУмолчанию
  int32_t label_height;         // ВысотаНадписей
  int32_t group6_top;           // ВерхГруппы6
  int32_t picture_size;         // НомерРазмераКартинок
  int32_t caption_font_size;    // РазмерШрифтаЗаголовков
  int32_t label_font_size;      // РазмерШрифтаНадписей: also the width of a character
};

struct Run {
  Value form;
  bool editing = false;  // РежимНастройки: the layout editor runs
  LayoutData data;

  Value header_fields;   // ПоляШапки: field name -> caption
  Value content_fields;  // ПоляСостава
  int32_t resolution = 0;
  Value form_mode;            // РежимФормы
  bool compact_mode = false;  // РежимФормы 10 or more
  bool extended = false;
  Value elements;
  Value graphic_mode;
  Value picture_field_type;   // ТипПолеКартинки
  Value label_type;           // ТипНадпись
  bool use_hot_keys = false;  // ИспользоватьГорячиеКлавиши

  // The hot-key panel.
  int32_t panel_left = 0;    // ЛевоПанелиГК
  int32_t panel_top = 0;     // ВерхПанелиГК
  int32_t panel_width = 0;   // ШиринаПанелиГК
  int32_t panel_height = 0;  // ВысотаПанелиГК
  int32_t key_columns = 0;   // ЧислоКолонокГК
  int32_t key_rows = 0;      // ЧислоСтрокГК
  int32_t key_width = 0;     // ШиринаКнопкиГК
  int32_t key_height = 0;    // ВысотаКнопкиГК
  bool compact = false;      // КомпактныйРежим of the panel
  Value hot_key_font;  // ШрифтГорячихКлавиш; Undefined when the configuration sets none

  LayoutValues layout{};
  bool auto_name_height = false;  // АвтоВысотаНаименования
  Value name_cell_height = 1;     // ВысотаЯчейкиНаименования

  Value indicator_settings;                  // НастройкиИндикаторов
  Value numeric_fields;                      // ЧисловыеПоляСостава
  bool separator_added = false;              // РазделительДобавлен
  int32_t group_counters[4] = {0, 0, 0, 0};  // СчетчикГруппы3, СчетчикГруппы4, СчетчикГруппы5, СчетчикГруппы6

  // The coordinates row being walked.
  bool is_indicator = false;       // ЭтоИндикатор
  QString indicator_name;          // ИмяИндикатора
  QString indicator_presentation;  // ПредставлениеИндикатора
  QString original_name;           // ИсходноеИмя

  Value Element(QStringView name) const { return form.Get(name); }
  bool IsBarEdition() const { return data.ProgramType() == u"Велтар"; }
};

// The steps of putelements in their order.
void CheckTableLook(Run& run);                              // step 7
void HotKeyPanel(Run& run);                                 // step 10
void PictureButtons(Run& run);                              // steps 11 and 11a
void HotKeyGrid(Run& run);                                  // step 12
void WalkCoordinates(Run& run);                             // step 13: the header rows
void HeaderArea(Run& run, const Value& row, int32_t area);  // rows 31 to 69
void CheckColumnsAndFinish(Run& run);                       // the columns and the end

// The steps that every header label shares.
// N: the row's имяэлемента gets "_" and the number of the form's elements; the old name stays in
// original_name. Gives the new name.
QString Rename(Run& run, const Value& row);
// D: in work, a label that is no indicator shows the form attribute "Печ" + the field's name.
void AttachData(Run& run, const Value& label);
// C: the caption of the header field, or the row's own name for it.
Value HeaderCaption(Run& run, const Value& row);
// P: the field's picture for the resolution, when the configuration has one.
void AttachPicture(Run& run, const Value& label, bool four_arguments);
// S: in work, an indicator's label is refreshed by the indicator manager.
void Subscribe(Run& run, const Value& row);

// The binding X.установитьпривязку(ГЭУ.border, target, ГЭУ.target_border).
void Bind(const Value& element, QStringView border, const Value& target, QStringView target_border);
// The same typeface at `size`, bold or not: Новый Шрифт(font, font.имя, size, bold).
Value SizedFont(const Value& element, int32_t size, bool bold);
// An element index as the names of created elements carry it.
QString IndexText(const Value& number);

}  // namespace tillon::cashier::classic
