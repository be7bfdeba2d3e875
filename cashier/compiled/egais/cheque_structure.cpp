// The EGAIS cheque structure of a check's goods rows: sets broken into their excise alcohol
// components, units and packs, and the tests of goods and of the shop's EGAIS requisites.
#include "cashier/compiled/egais/cheque.h"

namespace tillon::cashier {
namespace {

// Requisite `code` of the goods' additional requisites: the found row, or Empty.
Value Requisite(const Value& goods, int32_t code) {
  const Value requisites = goods.Get(u"допреквизиты");
  // Goods without requisites give the same Empty as a code that is not found, so callers need one
  // test.
  if (requisites.IsEmpty()) return {};
  return requisites.Call(u"найти", code, u"Код"_s);
}

// Takes a row that was found; callers test it for Empty first.
bool RequisiteFlag(const Value& row) {
  return GenToBoolean(AppDispatch().Call(u"получитьтипизированноезначениереквизитадокумента",
                                         row.Get(u"Значение"), 4, QString()));
}

// Applied to prices worked out from a set's share. Prices read from goods or barcodes are used as
// they are.
Currency Rounded(const Currency& value) {
  return AppDispatch()
      .Call(u"округлить", value, AppDispatch().Get(u"тиллон5_dataaccess").Get(u"коэффокругленияцены"))
      .ToCurrency();
}

Currency Number(const Value& value) { return GenToFloat(value); }

// The first barcode of the goods that is not a unit barcode, trimmed; "" when there is none.
QString FirstPackBarcode(const Value& goods) {
  for (const Value barcode : goods.Get(u"штрихкода")) {
    if (!GenToBoolean(barcode.Get(u"этоединица"))) return GenTrimAll(GenString(barcode.Get(u"штрихкод")));
  }
  return {};
}

}  // namespace

// A set is not draught itself; its components are judged one by one. Requisite 33 must be present
// and true.
bool товарявляетсяразливнымалкоголем_бул(const Value& goods) {
  if (GenToBoolean(goods.Call(u"пустая")) || GenToBoolean(goods.Get(u"этонабор"))) return false;
  const Value draught = Requisite(goods, 33);
  return !draught.IsEmpty() && RequisiteFlag(draught);
}

// Draught goods are ruled out first. Then requisite 22 must hold a value, and a true requisite 24
// excludes the goods: 22 filled with 24 missing gives true.
bool этоакцизныйалкогольныйтовар_бул(const Value& goods) {
  if (товарявляетсяразливнымалкоголем_бул(goods)) return false;
  const Value kind = Requisite(goods, 22);
  if (kind.IsEmpty() || GenTrimAll(GenString(kind.Get(u"Значение"))).isEmpty()) return false;
  const Value not_excise = Requisite(goods, 24);
  return not_excise.IsEmpty() || !RequisiteFlag(not_excise);
}

// A value that is already a structure is returned itself, not copied, and `fields` is ignored.
// Anything else must be a table row, since the column names come from its owner.
Value преобразоватьвструктуру(const Value& value, Value fields) {
  const Value global = AppDispatch();
  if (egais::SameValues(global.Call(u"получитьтипзначенияпеременной", value),
                        global.Call(u"получитьтиппоимени", u"Структура"_s)))
    return value;
  const Value structure = NewObject(u"структура");
  if (fields.IsEmpty()) fields = NewObject(u"соответствие");
  const bool listed = GenToInteger(fields.Call(u"количество")) > 0;
  for (const Value column : value.Call(u"владелец").Get(u"колонки")) {
    const QString name = GenString(column.Get(u"имя"));
    // The lookup tests the stored value, so each name in `fields` needs a non-empty value such as
    // true.
    if (listed && fields.Call(u"получить", name).IsEmpty()) continue;
    structure.Call(u"вставить", name, GenGetItem(value, name));
  }
  return structure;
}

bool проверкареквизитовегаис_бул(const Value& processing) {
  constexpr std::pair<QStringView, QStringView> kRequisites[] = {{u"host", u"Хост УТМ"},
                                                                 {u"inn", u"ИНН"},
                                                                 {u"address", u"Адрес"},
                                                                 {u"name", u"Наименование магазина"},
                                                                 {u"kassa", u"Номер ККМ"}};
  QString list;
  for (const auto& [requisite, label] : kRequisites) {
    // A requisite of spaces counts as missing. All labels are gathered before one message is
    // shown, and the cut there drops the last ", ".
    if (GenTrimAll(GenString(processing.Get(requisite))).isEmpty()) list += label.toString() + u", ";
  }
  if (list.isEmpty()) return true;
  AppDispatch().Call(u"интерфошибка", u"Не заполнены реквизиты для работы с ЕГАИС:" + GenChar(10) +
                                          GenLeft(list, list.size() - 2));
  return false;
}

// Works in two steps for each row: it lists the row's sources, one for plain goods or one for each
// excise component of a set, then turns every source into a position. Plain rows get no excise
// test here, so the caller must choose them. Prices end up per bottle and quantities in bottles,
// as сформироватьфайлдляотправки needs.
Value создатьструктуручека(const Value& rows, const Value& kkm, bool sale, const DateTime& check_date,
                           int32_t kind, const Value& processing) {
  const Value global = AppDispatch();
  DateTime date = check_date;
  // The fixed date keeps the cheque the same from one automatic test to the next; otherwise an
  // unfilled date becomes the current one.
  if (GenToBoolean(global.Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования"))) {
    date = GenTextToDate(u"00010101"_s);
  } else if (!GenValueIsFilled(date)) {
    date = получитьтекущуюдату_дат();
  }
  const Value number = kkm.Get(u"номер");
  // The numbers are formatted without digit grouping, so 1234 has no separator inside the XML
  // attribute. A check number of 0 is written as 1.
  const Value header = egais::NewStructure({
      {u"НомерСмены",
       global.Call(u"глформат", processing.Call(u"получитьномерсмены", number), u"ЧН=; ЧГ="_s)},
      {u"НомерЧека", global.Call(u"глформат", kkm.Get(u"номерчека"), u"ЧН=1; ЧГ="_s)},
      {u"ДатаЧека", date},
      {u"ТипЧека_Продажа", sale},
      {u"Отмена", false},
      {u"ТипЧекаЕГАИС", kind},
      {u"НомерККМ", number},
  });
  const Value positions = NewObject(u"таблицазначений");
  for (const QStringView column :
       {u"Код", u"Тип", u"Товар", u"Цена", u"КоличествоСостава", u"Штрихкод", u"ПоправкаСкидки",
        u"КоличествоШтукВУпаковке", u"Коэффициент", u"ЭтоЕдиница"})
    positions.Get(u"колонки").Call(u"добавить", column.toString());
  const Value sources = NewObject(u"таблицазначений");
  for (const QStringView column : {u"Товар", u"Количество", u"ШтрихкодОсновной", u"ШтрихкодЕдиницы",
                                   u"Коэффициент", u"ПроцентСтоимости"})
    sources.Get(u"колонки").Call(u"добавить", column.toString());
  const Value fields = NewObject(u"соответствие");
  // The requisites are all that Товар needs to carry: VolumeText and the capacity lookup below
  // read them.
  fields.Call(u"вставить", u"ДопРеквизиты"_s, true);

  for (const Value row : rows) {
    // The table is reused, so it must be emptied or the previous row's sources would be counted
    // again.
    sources.Call(u"очистить");
    // The quantity of each source's goods in one set, in the sources' order: a component's share
    // of the row's unit price is spread over the bottles of one set, not of the whole row.
    std::vector<Currency> per_set;
    const Value goods = row.Get(u"товар");
    // Each call must be paired with one push to `per_set`, because the loop over the sources
    // matches the two by index.
    const auto add_source = [&](const Value& item, const Currency& quantity, const QString& main,
                                const Value& unit, const Value& ratio, const Value& share) {
      const Value source = sources.Call(u"добавить");
      egais::Put(source, u"Товар", item);
      egais::Put(source, u"Количество", quantity);
      egais::Put(source, u"ШтрихкодОсновной", main);
      egais::Put(source, u"ШтрихкодЕдиницы", unit);
      egais::Put(source, u"Коэффициент", ratio);
      egais::Put(source, u"ПроцентСтоимости", share);
    };
    if (GenToBoolean(goods.Get(u"этонабор"))) {
      const Value components = goods.Get(u"составнабора");
      // An empty товар in the first component shows that the set's contents are not loaded yet.
      // The list is read again after the loading.
      if (GenToInteger(components.Call(u"количество")) > 0 &&
          components.Call(u"получить", 0).Get(u"товар").IsEmpty())
        global.Get(u"тиллон5_dataaccess").Call(u"заполнитьсоставнаборатовара", goods);
      for (const Value component : goods.Get(u"составнабора")) {
        const Value item = component.Get(u"товар");
        if (!этоакцизныйалкогольныйтовар_бул(item)) continue;
        const QString unit = GenTrimAll(GenString(component.Get(u"штрихкодединицы")));
        QString main = unit;
        // Zero marks a ratio still to be found: with a unit barcode, the loop takes the
        // coefficient of the matching barcode, and a stored 0 counts as 1. Without one the ratio
        // is 1, and the loop looks for the first pack barcode.
        Currency ratio = unit.isEmpty() ? Currency(1) : Currency();
        for (const Value barcode : item.Get(u"штрихкода")) {
          if (main.isEmpty() && !GenToBoolean(barcode.Get(u"этоединица")))
            main = GenTrimAll(GenString(barcode.Get(u"штрихкод")));
          if (GenTrimAll(GenString(barcode.Get(u"штрихкод"))) == unit) {
            ratio = Number(barcode.Get(u"коэффициент"));
            if (ratio == Currency()) ratio = Currency(1);
          }
          if (!main.isEmpty() && ratio != Currency()) break;
        }
        // Two sets with three bottles each give 6. The absolute value is taken because the
        // direction is carried by Тип and the sale flag, not by the quantity.
        const Currency quantity = global.Call(u"абс", row.Get(u"количествосостава"))
                                      .ToCurrency()
                                      .Times(Number(component.Get(u"количество")), Rounding::kHalfAway);
        add_source(item, quantity, main, component.Get(u"штрихкодединицы"), ratio,
                   component.Get(u"процентстоимости"));
        // The quantity in one set, 3 in that case and not 6, because the row's price is the price
        // of one set.
        per_set.push_back(Number(component.Get(u"количество")));
      }
    } else {
      const QString barcode = GenTrimAll(GenString(row.Get(u"штрихкод")));
      // Plain goods have no share, so their price comes from the goods or the row. The unit
      // barcode is filled just for a unit sale, which is how the next loop recognises one.
      add_source(goods, global.Call(u"абс", row.Get(u"количествосостава")).ToCurrency(), barcode,
                 GenToBoolean(row.Get(u"этоединица")) ? barcode : QString(), row.Get(u"оригкоэф"), 0);
      per_set.push_back(Currency(1));
    }

    size_t index = 0;
    for (const Value source : sources) {
      const Currency in_set = per_set[index++];
      const Value item = source.Get(u"Товар");
      const Value position = positions.Call(u"добавить");
      const Currency share = Number(source.Get(u"ПроцентСтоимости"));
      Currency quantity = Number(source.Get(u"Количество"));
      egais::Put(position, u"Код", item.Get(u"код"));
      egais::Put(position, u"Тип", row.Get(u"тип"));
      const Value as_structure = преобразоватьвструктуру(item, fields);
      egais::Put(position, u"Товар", as_structure);
      egais::Put(position, u"КоличествоСостава", quantity);
      egais::Put(position, u"Штрихкод", source.Get(u"ШтрихкодОсновной"));
      int32_t pieces = 1;
      Currency coefficient = Currency(1);
      bool unit_sale = false;
      Currency price;
      // A set at 1000 with a share of 60 percent and three bottles gives 1000 * 60 / 100 = 600,
      // then 600 / 3 = 200 a bottle. If this comes to 0, the component's own price is used.
      if (share > Currency()) {
        // A component counted 0 times in its set has no share to take: the fallback price holds.
        if (in_set != Currency())
          price = Rounded(Number(row.Get(u"цена"))
                              .MulDiv(share, Currency(100), Rounding::kHalfAway)
                              .DividedBy(in_set, Rounding::kHalfAway));
        if (price == Currency()) price = Number(item.Get(u"цена"));
      } else {
        // Here the goods' own price comes first, and the row's price is used when that is 0.
        price = Number(item.Get(u"цена"));
        if (price == Currency()) price = Number(row.Get(u"цена"));
      }
      QString barcode = GenString(source.Get(u"ШтрихкодОсновной"));
      const QString unit = GenString(source.Get(u"ШтрихкодЕдиницы"));
      if (!unit.isEmpty()) {
        unit_sale = true;
        coefficient = Number(source.Get(u"Коэффициент"));
        const Value filter = NewObject(u"структура", u"ЭтоЕдиница, Штрихкод"_s, true, unit);
        const Value found = item.Get(u"штрихкода").Call(u"найтистроки", filter);
        if (GenToInteger(found.Call(u"количество")) > 0) {
          const Value first = found.Call(u"получить", 0);
          const int32_t in_pack = GenToInteger(first.Get(u"количествоштуквупаковке"));
          // `pieces` stays 1 for a count of 0 or 1, which skips the pack handling below.
          if (in_pack > 1) pieces = in_pack;
          // A price worked out from a share is kept; in other cases the unit barcode's price
          // replaces the one chosen above.
          if (!(share != Currency() && price != Currency())) price = Number(first.Get(u"цена"));
        }
      }
      if (pieces > 1) {
        const Value capacity_row = Requisite(as_structure, 23);
        Currency capacity = capacity_row.IsEmpty()
                                ? Currency(1)
                                : global.Call(u"общчисло", capacity_row.Get(u"Значение"), 1).ToCurrency();
        // A capacity of 0 would leave the ratio 0 / 0: it counts as 1, as a missing one does.
        if (capacity == Currency()) capacity = Currency(1);
        // Compares one piece with the full bottle. With capacity 0.5 and 6 pieces, coefficient 6
        // gives 0.5 and ratio 1, a full bottle; coefficient 3 gives 0.25 and ratio 0.5, a part of
        // one.
        const Currency unit_volume = capacity.MulDiv(coefficient, Currency(pieces), Rounding::kHalfAway);
        const Currency ratio = unit_volume.DividedBy(capacity, Rounding::kHalfAway, 3);
        if (egais::SameValues(ratio, 1)) {
          // Each piece is an ordinary bottle, so the position stops being a unit sale and its
          // marks are looked up under the blank key. A share price of 600 for 6 pieces becomes 100
          // each.
          unit_sale = false;
          coefficient = Currency(1);
          price = share > Currency() ? Rounded(price.DividedBy(Currency(pieces), Rounding::kHalfAway))
                                     : Number(item.Get(u"цена"));
          barcode = FirstPackBarcode(item);
        } else {
          // The last matching pack barcode names the pack; the unit price is the pack's price
          // shared once over its pieces, however many barcodes match.
          Value matched;
          for (const Value pack : goods.Get(u"штрихкода")) {
            // Rounded to three places like `ratio`, or equal fractions would differ: a stored
            // 0.3333 must match 0.333.
            const Currency pack_ratio = Number(pack.Get(u"коэффициент")).Round(3, Rounding::kHalfAway);
            if (pack_ratio == ratio) matched = pack;
          }
          if (!matched.IsEmpty()) {
            // The position remains a unit sale, so its marks are looked up by the barcode set
            // here. With no match the unit's own barcode, coefficient and price stay.
            coefficient = Number(matched.Get(u"коэффициент"));
            barcode = GenTrimAll(GenString(matched.Get(u"штрихкод")));
            price = share > Currency() ? Rounded(price.DividedBy(Currency(pieces), Rounding::kHalfAway))
                                       : Number(matched.Get(u"цена"));
          }
        }
      }
      egais::Put(position, u"Цена", price);
      egais::Put(position, u"Штрихкод", barcode);
      egais::Put(position, u"Коэффициент", coefficient);
      egais::Put(position, u"ЭтоЕдиница", unit_sale);
      egais::Put(position, u"КоличествоШтукВУпаковке", pieces);
      // Replaces the quantity put in earlier, once `pieces` is known: 2 packs of 6 become 12, the
      // number of Bottle elements to write.
      egais::Put(position, u"КоличествоСостава", quantity * pieces);
      egais::Put(position, u"ПоправкаСкидки", 0);
    }
  }
  return egais::NewStructure({{u"ШапкаЧека", header}, {u"СоставЧека", positions}});
}

}  // namespace tillon::cashier
