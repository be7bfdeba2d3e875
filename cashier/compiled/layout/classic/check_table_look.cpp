// The check table's colours and fonts and the look of its storno and return rows: from the
// configuration's check-table parameters in work, from the form's own look while it is edited.

#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/compiled/layout/texts/look_texts.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::classic {
namespace {

// The training banner's warning, its letters spaced out.
constexpr QStringView kTrainingCaption =
    u"В  н  и  м  а  н  и  е  !  !  !            В  к  л  ю  ч  е  н       р  е  ж  и  м        о  б  у  ч  е  н  и  я  !  !  !";

// A colour or font of the look: where it goes, the parameter column that writes it, and its
// default (a colour's components; a font takes the table font).
struct LookRow {
  bool on_form;  // a form attribute rather than a property of the check table
  QStringView target;
  QStringView column;
  bool font;
  int32_t red, green, blue;
};

constexpr LookRow kLook[] = {
    {false, u"цветфонаполя", u"цветполя", false, 238, 238, 238},
    {false, u"цветтекстаполя", u"цветтекста", false, 0, 0, 0},
    {false, u"шрифт", u"шрифт", true, 0, 0, 0},
    {false, u"цветфонашапки", u"цветфонашапки", false, 204, 204, 213},
    {false, u"цветтексташапки", u"цветтексташапки", false, 0, 0, 0},
    {false, u"цветфонавыделения", u"цветфонавыделения", false, 128, 154, 194},
    {false, u"цветтекставыделения", u"цветтекставыделения", false, 255, 255, 255},
    {false, u"шрифтшапки", u"шрифтшапки", true, 0, 0, 0},
    {true, u"цветтекстасторно", u"цветтекстасторно", false, 0, 0, 0},
    {true, u"шрифтсторно", u"шрифтсторно", true, 0, 0, 0},
    {true, u"цветтекставозврата", u"цветтекставозврата", false, 0, 0, 0},
    {true, u"шрифтвозврата", u"шрифтвозврата", true, 0, 0, 0},
};

// The table's look as the layout editor keeps it on the form.
constexpr QStringView kEditedLook[] = {u"цветфонаполя",        u"цветтекстаполя",  u"шрифт",
                                       u"цветфонашапки",       u"цветтексташапки", u"цветфонавыделения",
                                       u"цветтекставыделения", u"шрифтшапки"};
constexpr QStringView kEditedFrom[] = {
    u"цветполя",          u"цветтекста",          u"шрифт",     u"цветфонашапки", u"цветтексташапки",
    u"цветфонавыделения", u"цветтекставыделения", u"шрифтшапки"};

void CopyEditedLook(Run& run) {
  const Value table = run.Element(u"элтсоставчека");
  for (size_t i = 0; i < std::size(kEditedLook); ++i) table.Set(kEditedLook[i], run.form.Get(kEditedFrom[i]));
  if (table.Get(u"колонки").Call(u"найти", u"Наименование").IsEmpty()) return;
  const Value name = table.Get(u"колонки").Get(u"наименование");
  name.Set(u"автовысотаячейки", run.form.Get(u"автовысотаячейки"));
  name.Set(u"высотаячейки", run.form.Get(u"высотаячейки"));
}

}  // namespace

void CheckTableLook(Run& run) {
  if (run.editing) return CopyEditedLook(run);

  run.Element(u"элтнадпись_режимобучения").Set(u"заголовок", kTrainingCaption);
  QString texts[std::size(kLook)];
  run.auto_name_height = false;
  run.name_cell_height = 1;
  const Value row = run.data.CheckTableParameters().Call(u"найти", run.form_mode, u"ГрафическийРежим");
  if (!row.IsEmpty()) {
    for (size_t i = 0; i < std::size(kLook); ++i) texts[i] = GenTrimAll(GenString(row.Get(kLook[i].column)));
    run.form.Set(u"персональныенастройкивозврата", row.Get(u"персональныенастройкивозврата"));
    run.form.Set(u"персональныенастройкисторно", row.Get(u"персональныенастройкисторно"));
    run.auto_name_height = GenToBoolean(row.Get(u"автовысотанаименования"));
    const Value height = row.Get(u"высотаячейкинаименование");
    run.name_cell_height = GenToFloat(height) > Currency() ? height : Value(1);
  } else {
    run.form.Set(u"персональныенастройкивозврата", false);
    run.form.Set(u"персональныенастройкисторно", false);
  }

  const int32_t mode = GenToInteger(run.graphic_mode);
  const int32_t table_font_size = mode == 1 || mode == 2 ? 8 : 10;
  const Value table = run.Element(u"элтсоставчека");
  for (size_t i = 0; i < std::size(kLook); ++i) {
    const LookRow& look = kLook[i];
    const Value value = look.font ? getfontfromstring(texts[i], u"MS Shell Dlg"_s, table_font_size, false,
                                                      false, false, false)
                                  : getrgbfromstring(texts[i], look.red, look.green, look.blue);
    (look.on_form ? run.form : table).Set(look.target, value);
  }
}

}  // namespace tillon::cashier::classic
