// Reading a received EDO Lite document into the goods, identification codes and VAT sums that the
// configuration's document takes.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Item(const Value& collection, const QString& key) { return GenGetItem(collection, key); }
void Put(const Value& map, const QString& key, const Value& value) { map.Call(u"вставить", key, value); }

// A value table with columns typed by type names.
Value Table(std::initializer_list<std::pair<QStringView, QStringView>> columns) {
  const Value table = NewObject(u"таблицазначений");
  for (const auto& [name, type] : columns)
    table.Get(u"колонки").Call(u"добавить", name.toString(), NewObject(u"описаниетипов", type.toString()));
  return table;
}

struct Tables {
  Value goods, codes, sums;
};

Value CommonNumber(const Value& value) { return AppDispatch().Call(u"общчисло", value, Value()); }
Currency Amount(const Value& value) { return value.IsEmpty() ? Currency(0) : GenToFloat(value); }

QString VatRate(const Value& rate) {
  const QString text = GenString(rate);
  if (text == u"10%") return u"10"_s;
  if (text == u"0%") return u"0"_s;
  if (text.toUpper() == u"БЕЗ НДС") return u"БезНДС"_s;
  return u"20"_s;
}

void обработатьвложенныекодыидентификации_эдоlite(const Value& list, int32_t line, const QString& package,
                                                  const Value& codes, int32_t& counter) {
  if (list.IsEmpty()) return;
  for (const Value element : list) {
    const QString text = GenString(element);
    if (GenIsBlankString(text) || GenStrLen(text) < 14) continue;
    const Value row = codes.Call(u"добавить");
    row.Set(u"ИдентификаторСтрокиТовара", line);
    row.Set(u"КодИдентификации", element);
    if (!package.isEmpty()) row.Set(u"КодИдентификацииРодитель", package);
    row.Set(u"КоличествоУпаковок", 1);
    ++counter;
  }
}

void обработатькодидентификации_эдоlite(const Value& code, int32_t line, const Value& codes) {
  QString package;
  const Value id = Item(code, u"id"_s);
  if (!id.IsEmpty()) package = привестикодидентификатораупаковкикsscc_стр(GenString(id));
  int32_t counter = 0;
  обработатьвложенныекодыидентификации_эдоlite(Item(code, u"cis"_s), line, package, codes, counter);
  обработатьвложенныекодыидентификации_эдоlite(Item(code, u"pack_num"_s), line, package, codes, counter);
  if (package.isEmpty()) return;
  const Value row = codes.Call(u"добавить");
  row.Set(u"ИдентификаторСтрокиТовара", line);
  row.Set(u"КодИдентификации", package);
  row.Set(u"КоличествоУпаковок", counter);
}

void добавитьпродукцию_эдоlite(const Value& product, int32_t line, const Tables& tables) {
  const QString rate = GenString(Item(product, u"СтавкаНДС"_s));
  const Currency vat = Amount(Item(product, u"СуммаНДС"_s));
  const Currency without_vat = Amount(Item(product, u"СуммаБезНДС"_s));
  Currency line_sum = without_vat;
  if (line_sum == Currency(0)) {
    line_sum = Amount(Item(product, u"Сумма"_s));
    if (vat != Currency(0)) line_sum = line_sum - vat;
  }
  const Value row = tables.goods.Call(u"добавить");
  row.Set(u"ИдентификаторСтрокиТовара", line);
  for (const QStringView key : {u"КодТовара", u"НаименованиеТовара", u"ЕдиницаИзмерения",
                                u"НаименованиеЕдиницы", u"Цена", u"Количество"})
    row.Set(key, Item(product, key.toString()));
  row.Set(u"Сумма", line_sum);
  row.Set(u"СтавкаНДС", rate);
  row.Set(u"СуммаНДС", vat);
  const Value identification = Item(product, u"КодыИдентификации"_s);
  if (identification.IsEmpty()) return;
  if (ЭтоТипа(identification, u"Массив")) {
    for (const Value code : identification) обработатькодидентификации_эдоlite(code, line, tables.codes);
  } else {
    обработатькодидентификации_эдоlite(identification, line, tables.codes);
  }
  const Value sums = tables.sums.Call(u"добавить");
  sums.Set(u"СуммаБезНДС", without_vat);
  sums.Set(u"СтавкаНДС", rate);
  sums.Set(u"СуммаНДС", vat);
}

// The product of a UPD, whose values are plain, or of a UKD, whose values may each be the pair
// current and previous.
void ReadProduct(const Value& source, int32_t line, const Tables& tables, bool correction) {
  const auto value = [&](const QString& key) {
    const Value given = Item(source, key);
    return correction ? получитьзначениесвойствапродукцииукд_вар(given) : given;
  };
  const Value product = получитьпустыеданныепродукта_вар();
  Put(product, u"КодТовара"_s, GenString(value(u"code"_s)));
  Put(product, u"НаименованиеТовара"_s, GenString(value(u"name"_s)));
  Put(product, u"КодыИдентификации"_s, value(u"good_identification_numbers"_s));
  Put(product, u"Цена"_s, CommonNumber(value(u"price_per_unit"_s)));
  Put(product, u"Количество"_s, CommonNumber(value(u"quantity"_s)));
  Put(product, u"Сумма"_s, CommonNumber(value(u"price"_s)));
  Put(product, u"СуммаБезНДС"_s, CommonNumber(value(u"price_without_vat"_s)));
  Put(product, u"СуммаНДС"_s, CommonNumber(value(u"vat_amount"_s)));
  const Value unit = value(u"unit"_s);
  if (!unit.IsEmpty()) {
    Put(product, u"ЕдиницаИзмерения"_s,
        correction ? Item(unit, u"id"_s) : Value(GenString(Item(unit, u"id"_s))));
    Put(product, u"НаименованиеЕдиницы"_s,
        correction ? Item(unit, u"name"_s) : Value(GenString(Item(unit, u"name"_s))));
  }
  Put(product, u"СтавкаНДС"_s, VatRate(value(u"vat_rate"_s)));
  добавитьпродукцию_эдоlite(product, line, tables);
}

}  // namespace

void обработатьпродукциюупд_эдоlite(const Value& product, int32_t line, const Value& goods,
                                    const Value& codes, const Value& sums) {
  ReadProduct(product, line, {goods, codes, sums}, false);
}

void обработатьпродукциюукд_эдоlite(const Value& product, int32_t line, const Value& goods,
                                    const Value& codes, const Value& sums) {
  ReadProduct(product, line, {goods, codes, sums}, true);
}

Value прочитатьполученныйдокумент_эдоlite_вар(const Value& fetched) {
  const Value result = получитьбазовыйвозвратфункции_вар();
  const QString failure = u"Не удалось прочитать документ ЭДО"_s;
  const Value body = Item(fetched, u"ТелоДокумента"_s);
  if (body.IsEmpty()) {
    Put(result, u"ОписаниеОшибки"_s, failure);
    Put(result, u"ПолноеОписаниеОшибки"_s, failure + u". В документе отсутствует свойство \"content\""_s);
    return result;
  }
  const Value products = Item(body, u"products"_s);
  if (products.IsEmpty()) {
    Put(result, u"ОписаниеОшибки"_s, failure);
    Put(result, u"ПолноеОписаниеОшибки"_s, failure + u". В документе ЭДО не указана продукция"_s);
    return result;
  }
  const Tables tables{
      Table({{u"ИдентификаторСтрокиТовара", u"Число"},
             {u"КодТовара", u"Строка"},
             {u"НаименованиеТовара", u"Строка"},
             {u"ЕдиницаИзмерения", u"Строка"},
             {u"НаименованиеЕдиницы", u"Строка"},
             {u"GTIN", u"Строка"},
             {u"Цена", u"Число"},
             {u"Количество", u"Число"},
             {u"КоличествоУпаковок", u"Число"},
             {u"Сумма", u"Число"},
             {u"СтавкаНДС", u"Строка"},
             {u"СуммаНДС", u"Число"}}),
      Table({{u"ИдентификаторСтрокиТовара", u"Число"},
             {u"КоличествоУпаковок", u"Число"},
             {u"КодИдентификации", u"Строка"},
             {u"КодИдентификацииРодитель", u"Строка"},
             {u"КодМаркировки", u"Строка"},
             {u"КодМаркировкиРодитель", u"Строка"},
             {u"ТипУпаковки", u"Число"}}),
      Table({{u"СтавкаНДС", u"Строка"}, {u"СуммаБезНДС", u"Число"}, {u"СуммаНДС", u"Число"}})};
  const Value global = AppDispatch();
  const Value header = NewObject(u"соответствие");
  Put(header, u"ТекстДокумента"_s, Item(fetched, u"ТекстДокумента"_s));
  Put(header, u"СтатусДокумента"_s, Item(fetched, u"СтатусДокумента"_s));
  Put(header, u"ДатаДокумента"_s,
      global.Get(u"тиллон5_dataaccess")
          .Call(u"преобразоватьуниверсальнуюдатуксеанса",
                global.Call(u"преобразоватьдатуизформатаunix", Item(body, u"date"_s))));
  Put(header, u"НомерДокумента"_s, Item(fetched, u"ВходящийНомер"_s));
  Put(header, u"Сумма"_s, Item(body, u"total_price"_s));
  Put(header, u"СуммаБезНДС"_s, Item(body, u"total_price_without_vat"_s));
  Put(header, u"Товары"_s, tables.goods);
  Put(header, u"КодыМаркировки"_s, tables.codes);
  Put(header, u"Суммы"_s, tables.sums);
  const int32_t type = GenToInteger(Item(fetched, u"ТипДокумента"_s));
  const bool transfer = (type >= 500 && type <= 599) || (type >= 800 && type <= 899);
  int32_t line = 0;
  for (const Value product : products) {
    ++line;
    if (transfer) {
      обработатьпродукциюупд_эдоlite(product, line, tables.goods, tables.codes, tables.sums);
    } else {
      обработатьпродукциюукд_эдоlite(product, line, tables.goods, tables.codes, tables.sums);
    }
  }
  Put(result, u"Результат"_s, header);
  return result;
}

}  // namespace tillon::cashier
