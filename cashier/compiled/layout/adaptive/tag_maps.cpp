// The tag maps of the compositions: what a column or an attribute shows, by its upper-case tag.

#include "cashier/compiled/layout/adaptive/adaptive_layout.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier {
namespace {

struct Pair {
  QStringView tag;
  QStringView data;
};

// The check's row data: the column map holds them all, the attribute map all but the picture.
constexpr Pair kRowData[] = {
    {u"КАРТИНКА", u"Картинка"},
    {u"НОМЕР", u"СтрокиНомер"},
    {u"КОД", u"Код"},
    {u"ШК", u"Штрихкод"},
    {u"НАИМЕНОВАНИЕ", u"Наименование"},
    {u"КОЛИЧЕСТВО", u"КоличествоСостава"},
    {u"ЦЕНА", u"ЦенаСостава"},
    {u"ИТОГ", u"СуммаПокупкиСостава"},
    {u"СЕКЦИЯ", u"Секция"},
    {u"ОСТАТОК", u"Остаток"},
    {u"СУММА_СКИДКИ", u"СуммаСкидки"},
    {u"ПРОЦЕНТ_СКИДКИ", u"ПроцентСкидки"},
    {u"ПРОДАВЕЦ", u"Продавец"},
    {u"АРТИКУЛ", u"Артикул"},
    {u"СУММА_СО_СКИДКОЙ", u"СуммаСоСкидкой"},
    {u"ЕДИНИЦА_ИЗМЕРЕНИЯ", u"ЕдиницаИзмерения"},
};

// The check as a whole.
constexpr Pair kCheckData[] = {
    {u"ЧЕК_РЕЖИМ", u"ПечРежим"},
    {u"ЧЕК_НОМЕР", u"ПечНомерЧека"},
    {u"ЧЕК_ПРОЦЕНТ_СКИДКИ", u"ПечСкидкаСЧекаВПроцентах"},
    {u"ЧЕК_ПРОМИТОГ", u"ПечПромежуточныйИтог"},
    {u"ЧЕК_КОЛИЧЕСТВО_ТОВАРА", u"ПечКоличествоТовараВЧеке"},
    {u"ЧЕК_КОЛИЧЕСТВО", u"ПечКоличествоШапки"},
    {u"ЧЕК_ВЕС", u"ПечМасса"},
    {u"ЧЕК_СУММА_СКИДКИ", u"ПечСкидкаСЧекаВДеньгах"},
    {u"ЧЕК_СУММА_БЕЗСКИДКИ", u"ПечСуммаБезСкидки"},
    {u"ЧЕК_КАССИР", u"ПечКассир"},
    {u"ЧЕК_ДИСККАРТА", u"ПечДисконтнаяКарта"},
    {u"ЧЕК_СООБЩЕНИЕ", u"ПечСообщение"},
    {u"ЧЕК_АВАНС", u"ПечАванс"},
    {u"ЧЕК_ПРОМИТОГ_САВАНСОМ", u"ПечПромИтогСАвансом"},
    {u"ЧЕК_ПЛАТКАРТА", u"ПечПлатежнаяКарта"},
    {u"ЧЕК_ОРГАНИЗАЦИЯ", u"ПечОрганизация"},
    {u"ЧЕК_СУММА_БОНУСОВ", u"ПечСуммаБонусов"},
    {u"ЧЕК_КОД_ДК", u"ПечКодДК"},
    {u"ЧЕК_СУММА_СДАЧИ", u"ПечСуммаСдачи"},
};

}  // namespace

Value получитьсоответствиепараметр_колонка() {
  const Value map = NewObject(u"соответствие");
  for (const Pair& pair : kRowData) map.Call(u"вставить", pair.tag, pair.data);
  return map;
}

Value получитьсоответствиепараметр_реквизит() {
  const Value map = NewObject(u"соответствие");
  for (const Pair& pair : std::span(kRowData).subspan(1)) map.Call(u"вставить", pair.tag, u"Печ" + pair.data);
  for (const Pair& pair : kCheckData) map.Call(u"вставить", pair.tag, pair.data);
  return map;
}

}  // namespace tillon::cashier
