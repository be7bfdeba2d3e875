// The adaptive layout's driver: the prologue, the walk over the element rows by kind, and the
// visibility of the main elements at the end; and the corrections of the first designer version.

#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/compiled/layout/adaptive/adaptive_run.h"
#include "cashier/compiled/layout/adaptive/layout_routines.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

using adaptive::Mode;
using adaptive::Run;

// The kind of a row by the first five characters of its name; "Часы" matches only itself.
struct KindRow {
  // Compared for equality with the first five characters of the row name, so a longer prefix would
  // match nothing, and a shorter one matches only a name of exactly that length.
  QStringView prefix;
  // Receives no row: the routine reads the current one from the Run, where Walk has put it.
  void (*place)(Run&);
};

// The prefixes are all different, so at most one entry matches and the order of the table does not
// matter.
constexpr KindRow kKinds[] = {
    {u"Облас", &adaptive::PlaceArea},    {u"Горяч", &adaptive::PlaceArea},
    {u"Польз", &adaptive::PlaceArea},    {u"Соста", &adaptive::PlaceCheckTable},
    {u"Карти", &adaptive::PlacePicture}, {u"ПолеВ", &adaptive::PlaceInputField},
    {u"Часы", &adaptive::PlaceClock},    {u"Индик", &adaptive::PlaceLoadIndicator},
};

// For a main form with nothing to lay out. The indicator is made unavailable rather than
// invisible, as in the closing steps.
void HideMainElements(const Value& form) {
  for (const QStringView reference : {u"элтсоставчека", u"элтглавноеполеввода", u"элтчасы"})
    form.Get(reference).Set(u"видимость", false);
  form.Get(u"элтиндикаторзагрузки").Set(u"доступность", false);
}

// The prologue's alignment and hot-key area of the working modes.
void PrepareWorkingModes(Run& run, const Value& table) {
  // Runs before the panel is looked up, so the hot-key area is measured on the aligned table.
  выполнитьпервоначальноевыравнивание(table);
  if (run.mode == Mode::kMainForm) {
    const Value panel = table.Call(u"найти", u"ГорячиеКлавиши", u"Имя");
    // Without a panel row the area keeps its initial values. That is also the case when the driver
    // has removed the row because hot keys are not in use.
    if (!panel.IsEmpty()) {
      run.hot_left = GenToInteger(panel.Get(u"лево"));
      run.hot_top = GenToInteger(panel.Get(u"верх"));
      // The area is kept as edges, not sizes: left 10 and width 200 give right 210.
      run.hot_right = run.hot_left + GenToInteger(panel.Get(u"ширина"));
      run.hot_bottom = run.hot_top + GenToInteger(panel.Get(u"высота"));
    }
    run.form.Set(u"рамкавыпуклая", run.button_properties.Get(u"рамка"));
    run.form.Set(u"рамкавогнутая", run.button_properties.Get(u"рамка_н"));
  } else {
    // Done before the walk, so that it cannot undo anything an indicator row sets up later.
    IndicatorManager::Get().Unsubscribe(run.form);
  }
}

// One Run passes through all the rows: TakeRow replaces the row's values, while the has_ flags
// gather and are read by the closing steps.
void Walk(Run& run, const Value& table) {
  for (const Value row : table) {
    run.TakeRow(row);
    const QString prefix = GenLeft(run.row_name, 5);
    const KindRow* kind = nullptr;
    for (const KindRow& candidate : kKinds)
      if (prefix == candidate.prefix) kind = &candidate;
    // A name of unknown kind costs only its own row: it is logged twice, as a data error and as a
    // warning, and the walk goes on.
    if (!kind) {
      adaptive::LogStoredDataError(u"Имя элемента «" + run.row_name + u"» написано с ошибкой!");
      WriteLayoutLog(u"Параметры элемента «" + run.row_name + u"» не будут загружены!", LogLevel::kWarning);
      continue;
    }
    kind->place(run);
  }
}

// The main elements exist on the form whether or not the layout has a row for them, so those whose
// flag was not raised are hidden here, and the indicator is made unavailable.
void CloseMainForm(const Run& run) {
  const Value& form = run.form;
  const Value table = form.Get(u"элтсоставчека");
  table.Set(u"видимость", run.has_check_table);
  form.Get(u"элтглавноеполеввода").Set(u"видимость", run.has_input_field);
  form.Get(u"элтчасы").Set(u"видимость", run.has_clock);
  form.Get(u"элтиндикаторзагрузки").Set(u"доступность", run.has_indicator);
  const Value label = form.Get(u"элтнадпись_режимобучения");
  if (!LayoutData::Get().TrainingMode()) {
    label.Set(u"видимость", false);
    return;
  }
  label.Set(u"ширина", table.Get(u"ширина"));
  label.Set(u"лево", table.Get(u"лево"));
  // The label takes its room from the bottom of the table, so the table must shrink before the
  // label's top is worked out. With top 100, height 400 and a label 30 high, the table becomes 370
  // high and the label starts at 470, ending at the old edge of 500.
  table.Set(u"высота", GenToInteger(table.Get(u"высота")) - GenToInteger(label.Get(u"высота")));
  label.Set(u"верх", GenToInteger(table.Get(u"верх")) + GenToInteger(table.Get(u"высота")));
  label.Set(u"заголовок", u"Внимание!!! Включен режим обучения!!!"_s);
  label.Set(u"видимость", true);
}

void CloseByName(const Run& run) {
  const Value elements = run.form.Get(u"элементыформы");
  const struct {
    QStringView name;
    QStringView property;
    bool flag;
  } kMain[] = {{u"СоставЧека", u"видимость", run.has_check_table},
               {u"ГлавноеПолеВвода", u"видимость", run.has_input_field},
               {u"Часы", u"видимость", run.has_clock},
               {u"ИндикаторЗагрузки", u"доступность", run.has_indicator}};
  for (const auto& main : kMain) {
    const Value element = elements.Call(u"найти", main.name);
    // A by-name form need not have all four elements; those it lacks are passed over silently.
    if (!element.IsEmpty()) element.Set(main.property, main.flag);
  }
}

// The priority of a row of the first version: the higher, the earlier it is placed.
int32_t Priority(const Value& row, const QString& prefix, int32_t& counter, int32_t start) {
  if (prefix == u"Горяч") return 0;
  if (prefix == u"Карти") {
    const Value parameters = row.Get(u"параметры");
    Value stored;
    // The property's value comes back through the reference argument; a picture that has none
    // keeps its parameters and gets 1.
    if (!GenToBoolean(parameters.Call(u"свойство", u"КарРасположение", ByRef(stored)))) return 1;
    const int32_t place = общчисло_инт(stored);
    // The structure is the stored one, which the copies of its table share: the row gets a
    // changed copy of its own.
    const Value changed = NewObject(u"структура");
    for (const Value item : parameters) changed.Call(u"вставить", item.Get(u"ключ"), item.Get(u"значение"));
    changed.Call(u"удалить", u"КарРасположение");
    // The old placement number is replaced by a yes-or-no key, true only for 0. Placements 0 and 2
    // still share the low priority 1, while the others get start + 1, ahead of every other row.
    changed.Call(u"вставить", u"КарСделатьФоном", place == 0);
    row.Set(u"параметры", changed);
    return place == 0 || place == 2 ? 1 : start + 1;
  }
  if (prefix == u"Часы") return 2;
  if (prefix == u"ПолеВ") return 3;
  if (prefix == u"Соста") return 4;
  // Counting down gives each remaining row a lower number than the one before, so these rows keep
  // their order among themselves after the descending sort.
  return counter--;
}

}  // namespace

// Versions other than 0 get a plain copy. For version 0 the result is emptied but keeps its
// columns, and is filled again with the corrected rows in order of priority.
void сделатькоррективынаосновеверсии(int32_t version, const Value& table, Value& result) {
  result = table.Call(u"скопировать");
  if (version != 0) return;
  result.Call(u"очистить");
  // The corrections are made on rows of a copy, so that the caller's table, and the stored
  // parameters that its rows share, come out of every run as they went in.
  const Value rows = table.Call(u"скопировать");
  const Value priorities = NewObject(u"таблицазначений");
  priorities.Get(u"колонки").Call(u"добавить", u"Имя");
  priorities.Get(u"колонки").Call(u"добавить", u"Приоритет");
  // The row itself: names may repeat (any number of pictures), so a row is never found again by
  // its name.
  priorities.Get(u"колонки").Call(u"добавить", u"Строка");
  int32_t counter = GenToInteger(table.Call(u"количество"));
  // Keeps the counted priorities of a small table above the fixed 0 to 4: three rows start at 8
  // and can take 8, 7 and 6.
  if (counter <= 5) counter += 5;
  const int32_t start = counter;
  for (const Value row : rows) {
    const QString prefix = GenLeft(GenString(row.Get(u"имя")), 5);
    if (prefix == u"Облас" || prefix == u"Горяч" || prefix == u"Польз") {
      // Leaves a margin of 5 on each side with the centre unmoved: left 100 and width 200 become
      // 105 and 190, so the right edge goes from 300 to 295.
      row.Set(u"ширина", GenToInteger(row.Get(u"ширина")) - 10);
      row.Set(u"высота", GenToInteger(row.Get(u"высота")) - 10);
      row.Set(u"лево", GenToInteger(row.Get(u"лево")) + 5);
      row.Set(u"верх", GenToInteger(row.Get(u"верх")) + 5);
    }
    const int32_t priority = Priority(row, prefix, counter, start);
    const Value entry = priorities.Call(u"добавить");
    entry.Set(u"имя", row.Get(u"имя"));
    entry.Set(u"приоритет", priority);
    // Priority may have given the row new parameters; since the entry holds the row itself, the
    // copy below picks them up.
    entry.Set(u"строка", row);
  }
  priorities.Call(u"сортировать", u"Приоритет Убыв");
  const Value columns = result.Get(u"колонки");
  for (const Value entry : priorities) {
    const Value source = entry.Get(u"строка");
    const Value copy = result.Call(u"добавить");
    for (const Value column : columns) {
      const Value name = column.Get(u"имя");
      Value written;
      GenSetItem(name, copy, GenGetItem(source, name), written);
    }
  }
}

void расположитьэлементынаформеаи(const Value& form, int32_t mode, const Value& parameters, int32_t version) {
  // Checked before the cast, which would turn any number into a Mode without complaint.
  if (mode < 0 || mode > 2) throw Error(u"The adaptive layout has no mode " + QString::number(mode));
  Run run;
  run.form = form;
  run.mode = static_cast<Mode>(mode);
  const LayoutData data = LayoutData::Get();
  run.pos_code = data.PosTerminalCode();

  Value table;
  if (!parameters.IsEmpty()) {
    // A negative version skips the corrections. Either way the work is done on a copy, so removing
    // the panel or aligning the rows does not touch the caller's table.
    if (version <= -1) {
      table = parameters.Call(u"скопировать");
    } else {
      сделатькоррективынаосновеверсии(version, parameters.Call(u"скопировать"), table);
    }
    if (run.mode == Mode::kMainForm) {
      const Value panel = table.Call(u"найти", u"ГорячиеКлавиши", u"Имя");
      // With hot keys off the panel is neither placed nor measured for the overlap check.
      if (!panel.IsEmpty() && !data.UsesHotKeys()) table.Call(u"удалить", panel);
    }
  }
  if (table.IsEmpty()) {
    // Only the main form has elements of its own to hide; the other modes leave the form as it is.
    if (run.mode == Mode::kMainForm) HideMainElements(form);
    return;
  }
  // The designer does without these maps, as it works with tags instead of data paths.
  if (run.mode != Mode::kDesign) {
    run.column_map = получитьсоответствиепараметр_колонка();
    run.attribute_map = получитьсоответствиепараметр_реквизит();
  }
  run.BuildEnumerations();
  // Has to precede PrepareWorkingModes, which hands two of these frames to the main form.
  run.button_properties =
      ButtonProperties(run.mode == Mode::kDesign ? form.Get(u"структурасвойствкнопки") : Value());
  run.hot_key_background = NewObject(u"цвет", 188, 188, 188);
  run.hot_key_text = NewObject(u"цвет", 0, 0, 0);
  if (run.mode != Mode::kDesign) PrepareWorkingModes(run, table);

  Walk(run, table);

  // The closing steps need the complete flags, so they follow the whole walk; the designer has
  // none.
  if (run.mode == Mode::kMainForm) CloseMainForm(run);
  if (run.mode == Mode::kByName) CloseByName(run);
}

}  // namespace tillon::cashier
