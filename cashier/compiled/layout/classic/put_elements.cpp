// putelements: the field maps, the early refusals, the main elements by resolution branch and the
// order of the later steps.

#include "cashier/compiled/layout/classic/classic_layout.h"
#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace classic {
namespace {

// A zero in any field means that the element keeps its present value, because modifyformelement
// skips it.
struct Placement {
  int32_t left, top, width, height, font_size;
};

// A resolution branch: its layout values and where it puts the five main elements.
struct Branch {
  LayoutValues values;
  Placement clock, table, input, indicator, banner;
  bool extended_order;  // D and E: the clock and the indicator first
  int32_t short_table;  // the table's height without the banner (A to C), 0 where not changed
};

// A: resolution 0; B: 1 with the extended mode; C: 1 without; D: 2 with; E: 2 without.
constexpr Branch kBranches[] = {
    {{22, 54, 131, 28, 53, 391, 414, 17, 458, 1, 14, 9},
     {515, 457, 120, 18, 10},
     {8, 178, 624, 191, 0},
     {146, 21, 472, 63, 40},
     {450, 458, 0, 16, 0},
     {8, 345, 624, 26, 14},
     false,
     193},
    {{22, 54, 131, 28, 53, 391, 414, 17, 578, 2, 14, 9},
     {653, 576, 140, 0, 11},
     {8, 178, 624, 191, 0},
     {146, 21, 472, 63, 40},
     {580, 580, 0, 16, 0},
     {8, 345, 624, 26, 14},
     false,
     193},
    {{28, 69, 161, 36, 53, 492, 521, 22, 573, 3, 18, 12},
     {653, 576, 140, 0, 11},
     {10, 227, 780, 237, 0},
     {182, 26, 590, 79, 50},
     {580, 580, 0, 16, 0},
     {10, 431, 780, 32, 18},
     false,
     237},
    {{28, 69, 168, 36, 59, 500, 530, 22, 743, 4, 18, 12},
     {840, 740, 166, 0, 14},
     {10, 230, 800, 245, 0},
     {187, 27, 604, 80, 50},
     {760, 743, 0, 21, 0},
     {10, 450, 800, 32, 18},
     true,
     0},
    {{28, 69, 168, 36, 59, 657, 687, 22, 743, 4, 18, 12},
     {840, 740, 166, 0, 14},
     {10, 230, 1005, 390, 0},
     {187, 27, 809, 80, 50},
     {760, 743, 0, 21, 0},
     {10, 595, 1005, 32, 18},
     true,
     0},
};

// The compact rows of D and E, and the layout values they override.
constexpr Placement kCompactTable{10, 10, 500, 147, 0};
constexpr Placement kCompactInput{530, 10, 270, 77, 24};
constexpr Placement kCompactBanner{10, 122, 500, 32, 18};
// These replace values in the run's copy of the layout; the table of branches stays constant.
constexpr int32_t kCompactGroup1Top = 80;
constexpr int32_t kCompactGroup2Top = 110;
constexpr int32_t kCompactGroup5DefaultTop = 180;

void Place(const Value& element, const Placement& at) {
  modifyformelement(element, at.left, at.top, at.width, at.height, at.font_size);
}

// name of an enumeration value -> the caption that the form's list holds for that field.
Value FieldMap(const Value& captions, QStringView enumeration) {
  const Value map = NewObject(u"соответствие");
  // The enumeration's metadata supplies the names, which the values themselves are not asked for
  // here.
  const Value metadata_values =
      AppDispatch().Get(u"метаданные").Get(u"перечисления").Get(enumeration).Get(u"значенияперечисления");
  const Value values = AppDispatch().Get(u"перечисления").Get(enumeration);
  for (const Value value : values) {
    const Value caption = captions.Call(u"получить", value);
    // A value without a caption is left out of the map, so a later lookup comes back empty and the
    // caller can choose its own text.
    if (caption.IsEmpty()) continue;
    // The value's position in the enumeration is used as the index into its metadata, so both must
    // list the values in the same order.
    const Value name = GenGetItem(metadata_values, values.Call(u"индекс", value)).Get(u"имя");
    map.Call(u"вставить", name, caption);
  }
  return map;
}

// Places the main elements by the chosen branch, with the compact rows in place of the table, the
// input and the banner for D and E. It needs run.layout filled beforehand, because compact mode
// overrides three of its values.
void PlaceMainElements(Run& run, const Branch& branch) {
  const bool compact = branch.extended_order && run.compact_mode;
  const Value table = run.Element(u"элтсоставчека");
  const Value banner = run.Element(u"элтнадпись_режимобучения");
  Place(run.Element(u"элтчасы"), branch.clock);
  // The indicator is placed either here or after the input field, depending on the branch, but
  // never twice.
  if (branch.extended_order) Place(run.Element(u"элтиндикаторзагрузки"), branch.indicator);
  Place(table, compact ? kCompactTable : branch.table);
  if (compact) {
    run.layout.group1_top = kCompactGroup1Top;
    run.layout.group2_top = kCompactGroup2Top;
    run.layout.group5_default_top = kCompactGroup5DefaultTop;
  }
  Place(run.Element(u"элтглавноеполеввода"), compact ? kCompactInput : branch.input);
  if (!branch.extended_order) Place(run.Element(u"элтиндикаторзагрузки"), branch.indicator);
  // In editing the banner is neither moved nor shown or hidden, and the table keeps the height
  // from the branch.
  if (run.editing) return;
  Place(banner, compact ? kCompactBanner : branch.banner);
  // D and E leave the banner's visibility and the table's height as they are, so their zero
  // short_table is never written.
  if (branch.extended_order) return;
  if (run.data.TrainingMode()) {
    banner.Set(u"видимость", true);
  } else {
    // Without training the banner is hidden and the table gets its other height: 193 instead of
    // 191 in A.
    table.Set(u"высота", branch.short_table);
    banner.Set(u"видимость", false);
  }
}

}  // namespace

// Both borders are given by name and looked up in the same platform enumeration, so a name must be
// one of its values.
void Bind(const Value& element, QStringView border, const Value& target, QStringView target_border) {
  const Value edges = PlatformEnum(u"границаэлементауправления");
  element.Call(u"установитьпривязку", edges.Get(border), target, edges.Get(target_border));
}

Value SizedFont(const Value& element, int32_t size, bool bold) {
  // The element's present font is the base, so its face is kept while size and weight are
  // replaced.
  const Value font = element.Get(u"шрифт");
  return NewObject(u"шрифт", font, font.Get(u"имя"), size, bold);
}

// The format leaves out digit grouping and writes zero as "0", since the result becomes part of
// element names: 1234 must not gain a separator.
QString IndexText(const Value& number) { return FormatNumber(number, u"ЧДЦ=0; ЧН=0; ЧГ="); }

}  // namespace classic

// Sets only the values above zero, so one call can change part of an element. For the clock of B,
// {653, 576, 140, 0, 11}, the height stays as it was while the place, width and font size change.
void modifyformelement(const Value& element, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t font_size) {
  if (left > 0) element.Set(u"лево", left);
  if (top > 0) element.Set(u"верх", top);
  if (width > 0) element.Set(u"ширина", width);
  if (height > 0) element.Set(u"высота", height);
  if (font_size > 0) element.Set(u"шрифт", NewObject(u"шрифт", element.Get(u"шрифт"), Value(), font_size));
}

// Gathers the settings into a Run, picks a branch and then runs the steps on that shared state. It
// returns false for a compact form outside the bar edition and for a resolution other than 0, 1 or
// 2. By then no element has been placed, but the form's list of buttons on the panel is already
// cleared.
bool putelements(const Value& form, bool editing) {
  classic::Run run;
  run.form = form;
  run.editing = editing;
  run.data = LayoutData::Get();

  run.header_fields = classic::FieldMap(form.Get(u"списокполейшапки"), u"поляформырегистрации_шапка");
  run.content_fields = classic::FieldMap(form.Get(u"списокполейсостава"), u"поляформырегистрации_состав");

  run.resolution = run.data.ScreenResolution();
  run.form_mode = form.Get(u"режим");
  // Form modes from 10 upwards are the compact ones: 9 is not, 10 is.
  run.compact_mode = GenToFloat(run.form_mode) >= Currency(10);
  run.extended = run.data.UsesExtendedMode();
  run.elements = form.Get(u"элементыформы");
  run.graphic_mode = run.data.GraphicMode();
  // PictureButtons only appends to this list, so names from an earlier layout would remain without
  // the clearing.
  form.Get(u"кнопкинапанели").Call(u"очистить");
  run.picture_field_type = TypeByName(u"ПолеКартинки");
  run.label_type = TypeByName(u"Надпись");
  run.use_hot_keys = run.data.UsesHotKeys();

  if (run.compact_mode && !run.IsBarEdition()) return false;
  int branch = 0;
  switch (run.resolution) {
    case 0: branch = 0; break;
    case 1: branch = run.extended ? 1 : 2; break;
    case 2: branch = run.extended ? 3 : 4; break;
    default: return false;
  }
  // Copied before the elements are placed, because PlaceMainElements may change the group tops in
  // the copy; assigning later would undo the compact values.
  run.layout = classic::kBranches[branch].values;
  classic::PlaceMainElements(run, classic::kBranches[branch]);

  classic::CheckTableLook(run);

  const IndicatorManager indicators = IndicatorManager::Get();
  // Old subscriptions are dropped before the walk adds new ones; a repeated layout would otherwise
  // keep those for labels it made earlier.
  indicators.Unsubscribe(form);
  // FindIndicator reads this list for the header rows, so it must be filled before
  // WalkCoordinates.
  run.indicator_settings = indicators.Settings();

  run.numeric_fields = NewObject(u"списокзначений");
  for (const QStringView field :
       {u"КоличествоСостава", u"ЦенаСостава", u"СуммаПокупкиСостава", u"Остаток", u"СуммаСкидки"})
    run.numeric_fields.Call(u"добавить", field);

  // The order is fixed: the panel's measures serve the buttons, and the buttons' step prepares the
  // font for the grid.
  if (run.extended) {
    classic::HotKeyPanel(run);
    classic::PictureButtons(run);
    classic::HotKeyGrid(run);
  }
  // Runs after the main elements are placed, so rows 1 and 2 of the coordinates override the
  // branch's table and input field.
  classic::WalkCoordinates(run);
  classic::CheckColumnsAndFinish(run);
  return true;
}

}  // namespace tillon::cashier
