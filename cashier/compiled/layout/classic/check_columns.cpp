// The check table's columns with their number formats, and the end of the classic layout: the
// goods name's cell height, the training banner under the table and the load indicator.

#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::classic {
namespace {

struct Formats {
  QString money;     // ФорматСуммы
  QString whole;     // ФорматЦелого
  QString quantity;  // ФорматКоличества
};

Formats NumberFormats(const LayoutData& data) {
  const QString grouping = data.GroupsTriads() ? u"3,0"_s : u"0,0"_s;
  Formats formats;
  formats.money = GenToFloat(data.PointPosition()) == Currency() ? u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=" + grouping
                                                                 : u"ЧДЦ=0; ЧН=0; ЧГ=" + grouping;
  formats.whole = u"ЧДЦ=0; ЧН=0; ЧГ=" + grouping;
  formats.quantity = u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=" + grouping;
  return formats;
}

QString FormatOf(const Formats& formats, const QString& column) {
  for (const QStringView name : {u"ЦенаСостава", u"СуммаПокупкиСостава", u"СуммаСкидки", u"ПроцентСкидки"})
    if (column == name) return formats.money;
  for (const QStringView name : {u"СтрокиНомер", u"Код", u"Секция"})
    if (column == name) return formats.whole;
  for (const QStringView name : {u"КоличествоСостава", u"Остаток"})
    if (column == name) return formats.quantity;
  return {};
}

}  // namespace

void CheckColumnsAndFinish(Run& run) {
  const Formats formats = NumberFormats(run.data);
  const Value table = run.Element(u"элтсоставчека");
  table.Set(u"данные", u"СоставЧека"_s);
  const Value columns = table.Get(u"колонки");
  for (const Value row : run.form.Get(u"колонкисоставачека")) {
    const QString name = GenString(row.Get(u"имяэлемента"));
    const Value column = columns.Call(u"добавить", name, row.Get(u"наименование"));
    column.Set(u"доступность", run.extended);
    column.Set(u"ширина", row.Get(u"ширина"));
    if (name != u"Картинка") {
      column.Set(u"данные", name);
    } else {
      column.Set(u"текстшапки", QString());
    }
    column.Set(u"формат", FormatOf(formats, name));
  }
  if (run.editing) return;

  if (!columns.Call(u"найти", u"Наименование").IsEmpty()) {
    const Value name = columns.Get(u"наименование");
    name.Set(u"автовысотаячейки", run.auto_name_height);
    name.Set(u"высотаячейки", run.name_cell_height);
  }
  const Value banner = run.Element(u"элтнадпись_режимобучения");
  if (!run.data.TrainingMode()) {
    banner.Set(u"видимость", false);
  } else {
    banner.Set(u"лево", table.Get(u"лево"));
    banner.Set(u"ширина", table.Get(u"ширина"));
    table.Set(u"высота", GenToInteger(table.Get(u"высота")) - GenToInteger(banner.Get(u"высота")));
    banner.Set(u"верх", GenToInteger(table.Get(u"верх")) + GenToInteger(table.Get(u"высота")));
    banner.Set(u"видимость", true);
  }
  run.Element(u"элтиндикаторзагрузки").Set(u"доступность", true);
}

}  // namespace tillon::cashier::classic
