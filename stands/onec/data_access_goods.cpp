// The data module's goods: by code, article, group and barcode, their taxes and caches, the GS1
// identifiers, and the changes of a price or a stock.

#include "platform/core/text.h"
#include "stands/onec/data_access.h"

namespace tillon::onec {

// Builds the table through which scripts reach the goods, each entry pairing an English and a
// Russian name with a lambda that answers from the shop. Lookups walk goods_items in order and
// either return the item found or copy its fields into a new table or array, so an answer reflects
// the shop at the moment of the call. The search cache is a single flag that the barcode lookup
// demands, so CreateSearchCache has to run before GetBarcodes. ChangePriceOrStock writes a new
// price into goods_items but takes stock off the separate goods table.
std::vector<Member<DataAccessObject>> DataAccessObject::GoodsMembers() {
  using Row = Member<DataAccessObject>;
  // The lambdas capture nothing: whatever has to last between calls is kept in the shop or the
  // stand reached through self.
  return {
      Row::ReadOnly(13, u"Goods", u"товары", [](DataAccessObject& self) { return self.GetShop().goods; }),
      // Goods by code (compared as numbers, so "00001" is 1) or by article; the empty reference when
      // none has it.
      Row::Method(128, u"GetGoods", u"получитьтовар",
                  [](DataAccessObject& self, const Variant& key, const QString& kind) -> Variant {
                    // Checked before the search, so an unknown kind raises even when the shop has
                    // no goods, and the else branch below can only mean an article.
                    if (kind != u"Код" && kind != u"Артикул") Raise(u"Неизвестный вид поиска: " + kind);
                    for (const auto& goods : self.GetShop().goods_items) {
                      if (kind == u"Код") {
                        const auto code = TryStrToInt(goods->Fields().Find(u"код")->ToText());
                        // Both codes must parse as numbers. With a key such as "abc" no goods
                        // match by code, and the search ends at the empty reference instead of
                        // raising.
                        const auto wanted = TryStrToInt(key.ToText());
                        if (code && wanted && *code == *wanted) return goods;
                      } else if (goods->Fields().Find(u"артикул")->ToText() == key.ToText()) {
                        return goods;
                      }
                    }
                    return EmptyGoods();
                  }),
      Row::Method(129, u"GoodsGroupFromCache", u"получитьтоварнуюгруппуизкэша",
                  [](DataAccessObject&, const Variant& goods) {
                    // The group is read from the goods item passed in, with no cache consulted; an
                    // item without the field gives Undefined.
                    return ObjectOf<CatalogItem>(goods, u"СправочникСсылка.Товары")
                        ->Fields()
                        .Find(u"товарнаягруппа")
                        .value_or(Variant());
                  }),
      // The taxes that apply to the goods in the section: a table of tax rows, none in this shop.
      Row::Method(130, u"TaxGroup", u"получитьналоговуюгруппу",
                  [](DataAccessObject&, const Variant&, Variant&) {
                    // The columns are set up even though no row follows, so a caller can loop over
                    // the result or name its columns without a special case.
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"КодНалога", u"КодНалоговойГруппы", u"Ставка",
                                                     u"НалогВККМ", u"НаименованиеНалога", u"ТекстДляЧека"})
                      table->AddColumn(column.toString());
                    return Variant(table);
                  }),
      Row::Method(131, u"ClearDiscountCache", u"очиститьглобальныйкэшскидок",
                  [](DataAccessObject& self) { self.GetStand().Record(u"ОчиститьГлобальныйКэшСкидок"_s); }),
      Row::Method(132, u"WeightBarcodes", u"получитьвесовыештрихкода",
                  [](DataAccessObject& self) { return FromJson(self.GetShop().weight_barcodes); }),
      Row::Method(
          133, u"GetOrganisation", u"получитьорганизацию",
          [](DataAccessObject&, const Variant&) { return Variant(EmptyReference(u"Организации"_s)); }),
      Row::Method(137, u"GoodsOfGroup", u"получитьтоварысгруппой",
                  [](DataAccessObject& self, const Variant& group) {
                    auto found = Array::Make();
                    for (const auto& goods : self.GetShop().goods_items) {
                      // The field is dereferenced untested, so every item in goods_items must
                      // carry it, even if its value is empty.
                      if (SameValue(*goods->Fields().Find(u"группасвязанныхтоваров"), group))
                        found->Add(goods);
                    }
                    return Variant(found);
                  }),
      // The barcode table of the goods that carry the barcode, a row a barcode, in the shop's order.
      Row::Method(138, u"GetBarcodes", u"получитьштрихкода",
                  [](DataAccessObject& self, const Variant& barcode) {
                    // Only the flag is tested. The search below reads goods_items directly, so a
                    // price changed after the cache was created shows in the next answer.
                    if (!self.GetShop().search_cache) Raise(u"Кэш товаров для поиска не создан");
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"Код", u"Наименование", u"НаименованиеДляКассы",
                                                     u"Цена", u"Коэффициент", u"ЭтоЕдиница"})
                      table->AddColumn(column.toString());
                    for (const auto& goods : self.GetShop().goods_items) {
                      const Structure& fields = goods->Fields();
                      // Held in a local so that the rows stay alive while the loop walks them.
                      const Variant barcodes = *fields.Find(u"штрихкода");
                      for (const Variant& row : barcodes) {
                        // Compared as text, so leading zeros count: "0460" does not find "460".
                        // The loop goes on after a match, and goods that list the barcode twice
                        // give two rows.
                        if (row.Get(u"Штрихкод").ToText() != barcode.ToText()) continue;
                        // A unit's barcode brings its own names, price and coefficient; a plain
                        // one takes those of the goods with coefficient 1. For goods at 50 with a
                        // pack of 10 at 450, the pack's barcode gives 450 and 10, the plain one 50
                        // and 1.
                        const bool unit = row.Get(u"ЭтоЕдиница").ToBool();
                        const auto added = table->AddRow();
                        (*added)[u"Код"] = *fields.Find(u"код");
                        (*added)[u"Наименование"] =
                            unit ? row.Get(u"Наименование") : *fields.Find(u"наименование");
                        (*added)[u"НаименованиеДляКассы"] =
                            unit ? row.Get(u"НаименованиеДляКассы") : *fields.Find(u"наименование");
                        (*added)[u"Цена"] = unit ? row.Get(u"Цена") : *fields.Find(u"цена");
                        (*added)[u"Коэффициент"] = unit ? row.Get(u"Коэффициент") : Variant(Currency(1));
                        (*added)[u"ЭтоЕдиница"] = unit;
                      }
                    }
                    return Variant(table);
                  }),
      Row::Method(139, u"CreateSearchCache", u"создатькэштоваровдляпоиска",
                  [](DataAccessObject& self) { self.GetShop().search_cache = true; }),
      Row::Method(140, u"ClearSearchCache", u"очиститькэштоваровдляпоиска",
                  [](DataAccessObject& self) { self.GetShop().search_cache = false; }),
      // The goods of an article (the configuration's name has its misspelling), in the shop's order.
      Row::Method(143, u"GoodsOfArticle", u"получитьтоварыпоартиулу",
                  [](DataAccessObject& self, const Variant& article) {
                    auto table = ValueTable::Make();
                    for (const QStringView column : {u"Код", u"Наименование", u"Цена", u"Остаток"})
                      table->AddColumn(column.toString());
                    for (const auto& goods : self.GetShop().goods_items) {
                      const Structure& fields = goods->Fields();
                      // An exact text match, unlike the numeric comparison of codes in GetGoods;
                      // an empty article selects the goods whose article is empty.
                      if (fields.Find(u"артикул")->ToText() != article.ToText()) continue;
                      const auto row = table->AddRow();
                      // Each column name is also the field name looked up in the goods, so a
                      // column added here needs a field of that name in every item.
                      for (const QStringView column : {u"Код", u"Наименование", u"Цена", u"Остаток"})
                        (*row)[column] = *fields.Find(column);
                    }
                    return Variant(table);
                  }),
      Row::Method(144, u"Gs1Identifiers", u"получитьтаблицуописанияип",
                  [](DataAccessObject& self) { return Variant(self.GetShop().gs1_identifiers); }),
      // The shop has no overrides of the identifiers' description.
      Row::Method(145, u"Gs1Overrides", u"получитьмассивтаблицпереопределенияописанияип",
                  [](DataAccessObject&) { return Variant(); }),
      // The stock of goods `code` (by its number) goes down by the quantity; with a price code the
      // price change is only recorded, and a price in the fifth argument becomes the goods' price. A
      // code the shop lacks changes nothing.
      Row::Method(
          63, u"ChangePriceOrStock", u"изменитьценуилиостатоктовара",
          [](DataAccessObject& self, Variant& code, const QString& price_code, const Variant& quantity,
             const std::optional<Variant>&, const std::optional<Variant>& price) {
            // A code given as text, even "15", raises here, before anything is changed or
            // recorded.
            if (!code.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
            const qint64 number = code.To<int64_t>();
            // A price takes precedence: the price code and the quantity are then ignored, and the
            // stock stays as it was.
            if (price && !price->IsEmpty()) {
              // Codes are compared as numbers, so 15 finds "00015", and the loop does not stop at
              // the first match.
              for (const auto& goods : self.GetShop().goods_items)
                if (goods->Fields().Find(u"код")->ToText().toLongLong() == number)
                  goods->Fields().Insert(u"цена"_s, price->ToCurrency());
              // Recorded whether or not any goods had the code.
              self.GetStand().Record(Format(u"ЦенаТовара: %d %s", number, price->ToText()));
              return;
            }
            // With a price code the quantity is not used either; this return keeps the stock
            // untouched.
            if (!price_code.isEmpty()) {
              self.GetStand().Record(Format(u"ИзменениеЦены: %d %s", number, price_code));
              return;
            }
            // Reached only with neither a price nor a price code. A stock of 10 less a quantity of
            // 3 leaves 7, while a quantity of -2 raises it to 12. Unlike the two branches above,
            // this one records nothing with the stand.
            for (const auto& row : self.GetShop().goods->Rows()) {
              if ((*row)[u"код"].ToText().toLongLong() != number) continue;
              (*row)[u"остаток"] = Variant((*row)[u"остаток"].ToCurrency() - quantity.ToCurrency());
            }
          }),
  };
}

}  // namespace tillon::onec
