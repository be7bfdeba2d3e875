// The form's picture buttons and the grid of goods-selection keys of the classic layout.

#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::classic {
namespace {

// The grid position of a key as its name carries it: four digits.
constexpr QStringView kPositionFormat = u"ЧЦ=4; ЧДЦ=0; ЧН=0000; ЧВН=; ЧГ=";

constexpr int32_t kMostColumns = 6;  // outside the bar edition
constexpr int32_t kMostRows = 3;

}  // namespace

// Reads the panel's place and grid size into the run. It can turn use_hot_keys off but never on,
// and the two later steps rely on that flag before they use the panel's measures.
void HotKeyPanel(Run& run) {
  const Value row = run.data.HotKeyParameters().Call(u"найти", run.form_mode, u"ГрафическийРежим");
  if (row.IsEmpty()) {
    run.use_hot_keys = false;
    return;
  }
  run.panel_left = GenToInteger(row.Get(u"лево"));
  run.panel_top = GenToInteger(row.Get(u"верх"));
  run.key_columns = GenToInteger(row.Get(u"числоколонок"));
  run.key_rows = GenToInteger(row.Get(u"числострок"));
  if (!run.IsBarEdition()) {
    // The caps come before the sizes are computed, so the panel's area matches the keys that
    // HotKeyGrid will really add.
    run.key_columns = std::min(run.key_columns, kMostColumns);
    run.key_rows = std::min(run.key_rows, kMostRows);
  }
  if (run.key_columns > 0 && run.key_rows > 0) {
    run.key_width = GenToInteger(row.Get(u"ширинакнопки"));
    run.key_height = GenToInteger(row.Get(u"высотакнопки"));
    // Each key takes one unit more than its width as a gap: six columns of 60 make 366.
    run.panel_width = (run.key_width + 1) * run.key_columns;
    run.panel_height = (run.key_height + 1) * run.key_rows;
    run.compact = run.compact_mode;
  } else {
    // An empty grid counts as no panel, which also guarantees HotKeyGrid at least one key when it
    // runs.
    run.use_hot_keys = false;
  }
}

// Adds a picture field for each usable row of the form's buttons and notes which of them lie under
// the key panel. It must run after HotKeyPanel, whose measures it compares with, and before
// HotKeyGrid, which appends its own rows to the same table; those rows carry a name and a size and
// would otherwise get picture fields too.
void PictureButtons(Run& run) {
  const Value on_panel = run.form.Get(u"кнопкинапанели");
  for (const Value row : run.form.Get(u"кнопки")) {
    const Value name = row.Get(u"имя");
    const Value width = row.Get(u"ширина");
    const Value height = row.Get(u"высота");
    // A row without a name or with an empty or zero size is passed over and gets no element
    // number.
    if (width.IsEmpty() || height.IsEmpty() || GenString(name).isEmpty() || GenToFloat(width) == Currency() ||
        GenToFloat(height) == Currency())
      continue;
    const int32_t left = GenToInteger(row.Get(u"лево"));
    const int32_t top = GenToInteger(row.Get(u"верх"));
    const int32_t w = GenToInteger(width);
    const int32_t h = GenToInteger(height);
    // The count before the addition serves as the new element's number: 25 elements give "кн_25".
    row.Set(u"элемент", run.elements.Call(u"количество"));
    const QString element_name = u"кн_" + IndexText(row.Get(u"элемент"));

    bool visible = true;
    // The strict comparisons let a button touch the panel without overlapping it. With a panel
    // from 100 to 466, a button whose left is 466 is outside and one at 465 is inside, if the
    // vertical ranges meet as well.
    if (run.use_hot_keys && !run.editing && top + h > run.panel_top &&
        top < run.panel_top + run.panel_height && left + w > run.panel_left &&
        left < run.panel_left + run.panel_width) {
      on_panel.Call(u"добавить", element_name);
      // A button on the panel's area starts hidden only in compact mode, where the keys start
      // visible; otherwise the keys start hidden and the button shows.
      visible = !run.compact;
    }
    const Value button = run.elements.Call(u"добавить", run.picture_field_type, element_name, visible);
    button.Set(u"лево", left);
    button.Set(u"верх", top);
    // The size that the new field already has acts as a minimum; the row can only enlarge it.
    button.Set(u"ширина", std::max(GenToInteger(button.Get(u"ширина")), w));
    button.Set(u"высота", std::max(GenToInteger(button.Get(u"высота")), h));
    button.Set(u"автоконтекстноеменю", false);
    button.Set(u"контекстноеменю", run.editing ? run.elements.Get(u"км_кнопка") : Value());
    button.Set(u"масштабировать", false);
    button.Set(u"прозрачныйфон", true);
    const Value picture = row.Get(u"картинка");
    if (!picture.IsEmpty()) button.Set(u"картинка", picture);
  }

  const Value font = run.data.HotKeyFont();
  // A size of -1 means that no font is set. The empty value then makes HotKeyGrid derive a font
  // from the key's own.
  run.hot_key_font = GenToFloat(font.Get(u"размер")) == Currency(-1) ? Value() : font;
}

void HotKeyGrid(Run& run) {
  if (!run.use_hot_keys || run.editing) return;
  // An underlay left by an earlier layout is reused, so its fixed name is not added twice.
  Value underlay = run.elements.Call(u"найти", u"гкподложка");
  if (underlay.IsEmpty()) underlay = run.elements.Call(u"добавить", run.label_type, u"гкподложка");
  underlay.Set(u"лево", run.panel_left - 2);
  underlay.Set(u"верх", run.panel_top - 2);
  // The underlay starts two units before the keys and ends with the last gap: for a panel at 100
  // with six columns of 60 it runs from 98 to 466.
  underlay.Set(u"ширина", run.key_columns * (run.key_width + 1) + 2);
  underlay.Set(u"высота", run.key_rows * (run.key_height + 1) + 2);
  underlay.Set(u"видимость", false);

  // Taken after the underlay and before the first key, so that it is the first key's index; moving
  // either step would make the last block change another element.
  const Value first_index = run.elements.Call(u"количество");
  const Value buttons = run.form.Get(u"кнопки");
  const Value centre_h = PlatformEnum(u"горизонтальноеположение").Get(u"центр");
  const Value centre_v = PlatformEnum(u"вертикальноеположение").Get(u"центр");
  const Value picture_top = PlatformEnum(u"положениекартинкинадписи").Get(u"верх");
  for (int32_t i = 0; i < run.key_rows; ++i) {
    for (int32_t j = 0; j < run.key_columns; ++j) {
      const Value row = buttons.Call(u"добавить");
      row.Set(u"элемент", run.elements.Call(u"количество"));
      // The name holds the element number and the position counted along the rows: in a grid of
      // six columns, row 1 and column 2, both from zero, give 8, so element 40 is named
      // "дкл_40_0008".
      const QString name = u"дкл_" + IndexText(row.Get(u"элемент")) + u"_" +
                           FormatNumber(i * run.key_columns + j, kPositionFormat);
      row.Set(u"имя", GenStrReplace(name, u" "_s, u"0"_s));
      const Value key = run.elements.Call(u"добавить", run.label_type, row.Get(u"имя"), run.compact);
      key.Set(u"цветфона", run.form.Get(i % 2 == 0 ? u"цветчетныхгк" : u"цветнечетныхгк"));
      key.Set(u"лево", run.panel_left + j * (run.key_width + 1));
      key.Set(u"верх", run.panel_top + i * (run.key_height + 1));
      key.Set(u"ширина", run.key_width);
      key.Set(u"высота", run.key_height);
      key.Set(u"прозрачныйфон", false);
      key.Set(u"рамка", run.form.Get(u"рамкавыпуклая"));
      key.Set(u"шрифт", !run.hot_key_font.IsEmpty()
                            ? run.hot_key_font
                            : NewObject(u"шрифт", key.Get(u"шрифт"), Value(), 11, true));
      key.Set(u"горизонтальноеположение", centre_h);
      key.Set(u"вертикальноеположение", centre_v);
      key.Set(u"положениекартинкинадписи", picture_top);
      // The bounds are read back from the element, so the button table holds what the form really
      // took.
      for (const QStringView side : {u"лево", u"верх", u"ширина", u"высота"}) row.Set(side, key.Get(side));
    }
  }
  // When the keys start hidden, the first one gets the closing picture and a caption of its own.
  if (!run.compact) {
    const Value first = GenGetItem(run.elements, first_index);
    first.Set(u"картинка", run.form.Get(u"картиказакрытьгк"));
    first.Set(u"заголовок", u"Основные"_s);
  }
}

}  // namespace tillon::cashier::classic
