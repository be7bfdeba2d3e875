/*
 * Builds the catalogue items that goods registration reads from the shop file's JSON.
 * GoodsFromJson lays down the defaults, writes the file's plain values over them, then adds the
 * nested parts as value tables and the group as an item of its own. EmptyGoods starts from the
 * same defaults, so both kinds of goods answer to the same default attribute names. The tables go
 * through TableOfRows, which reads each cell with FromJson.
 */
#include "stands/onec/catalog_items.h"

#include "stands/onec/shop.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

// What goods have when the shop file leaves it out.
const std::vector<std::pair<QStringView, Variant>>& GoodsDefaults() {
  // Built once and only read afterwards. Each default also fixes the type that a reader meets when
  // the file is silent: a price is Currency, a flag is false, a text is an empty string.
  static const std::vector<std::pair<QStringView, Variant>> defaults = {
      {u"код", 0},
      {u"наименование", QString()},
      {u"описаниерасширенное", QString()},
      {u"артикул", QString()},
      {u"цена", Currency()},
      {u"мрц", Currency()},
      {u"остаток", 0},
      {u"секция", 0},
      {u"запретпродажи", false},
      {u"типмаркировки", QString()},
      {u"весовойтовар", false},
      {u"разрешитьдробноеколичество", false},
      {u"отключитьконтрольостатка", false},
      {u"этогруппа", false},
      {u"этонабор", false},
      {u"учётподопхарактеристикам", false},
      {u"рецептурный", false},
      {u"группасвязанныхтоваров", 0},
      {u"признакпредметарасчета", 1},
      {u"единицаизмерения", QString()},
  };
  return defaults;
}

// The goods' barcode table: its own barcode first, then the units of the file.
std::shared_ptr<ValueTable> Barcodes(const Json& goods) {
  Json rows = Json::array();
  // Goods with a barcode and two units give three rows, with ЭтоЕдиница false, true, true; goods
  // without a barcode of their own start with the units.
  if (goods.contains("штрихкод")) rows.push_back({{"Штрихкод", goods["штрихкод"]}, {"ЭтоЕдиница", false}});
  // Each unit is a copy, so the mark added to it does not reach the shop file's JSON.
  for (Json unit : goods.value("единицы", Json::array())) {
    unit["ЭтоЕдиница"] = true;
    rows.push_back(unit);
  }
  auto table = TableOfRows(
      {u"Штрихкод", u"ЭтоЕдиница", u"Коэффициент", u"Цена", u"МРЦ", u"Наименование", u"НаименованиеДляКассы"},
      rows);
  for (const auto& row : table->Rows()) {
    for (const QStringView column : {u"Коэффициент", u"Цена", u"МРЦ"}) {
      // The goods' own barcode row carries none of the three, so it gets coefficient 1 and both
      // prices 0.
      if ((*row)[column].IsEmpty()) (*row)[column] = Currency(column == u"Коэффициент" ? 1 : 0);
    }
  }
  return table;
}

std::shared_ptr<ValueTable> Attributes(const Json& goods) {
  Json rows = Json::array();
  // Kept in a variable because items() only refers to the object it walks; a temporary would be
  // gone before the loop ran.
  const Json attributes = goods.value("допреквизиты", Json::object());
  // The keys are codes written as text: {"5": "x"} gives a row with Код 5 and Значение "x". A key
  // that does not begin with a number makes std::stoi throw.
  for (const auto& [code, value] : attributes.items())
    rows.push_back({{"Код", std::stoi(code)}, {"Значение", value}});
  return TableOfRows({u"Код", u"ТипРеквизита", u"ПодтипРеквизита", u"НазваниеДляОтчета", u"Значение"}, rows);
}

}  // namespace

std::shared_ptr<ValueTable> TableOfRows(std::initializer_list<QStringView> columns, const Json& rows) {
  auto table = ValueTable::Make();
  for (const QStringView column : columns) table->AddColumn(column.toString());
  for (const Json& row_json : rows) {
    const auto row = table->AddRow();
    for (const auto& [key, value] : row_json.items()) (*row)[QString::fromStdString(key)] = FromJson(value);
  }
  return table;
}

const MemberTable<CatalogItem>& CatalogItem::Members() {
  using Row = Member<CatalogItem>;
  static const MemberTable<CatalogItem> table{
      Row::Method(1, u"IsEmpty", u"Пустая", [](CatalogItem& self) { return self.empty_; }),
  };
  return table;
}

std::shared_ptr<CatalogItem> GoodsFromJson(const Json& json) {
  auto fields = Structure::Make();
  for (const auto& [name, value] : GoodsDefaults()) fields->Insert(name.toString(), value);
  for (const auto& [key, value] : json.items()) {
    // These four hold nested data, which is converted separately below.
    if (key == "единицы" || key == "допреквизиты" || key == "разрезы" || key == "группа") continue;
    fields->Insert(QString::fromStdString(key), FromJson(value));
  }
  fields->Insert(u"штрихкода"_s, Barcodes(json));
  fields->Insert(u"допреквизиты"_s, Attributes(json));
  fields->Insert(u"разрезыхарактеристик"_s,
                 TableOfRows({u"Код", u"Наименование", u"Цена", u"Остаток", u"Штрихкод"},
                             json.value("разрезы", Json::array())));
  // The shop file is not asked for a set's contents, so this table has its columns but no rows.
  fields->Insert(u"составнабора"_s,
                 TableOfRows({u"Товар", u"КодТовара", u"КодРазрезаХарактеристики"}, Json::array()));
  const Json group = json.value("группа", Json());
  if (group.is_object()) {
    auto group_fields = Structure::Make();
    for (const auto& [key, value] : group.items())
      group_fields->Insert(QString::fromStdString(key), FromJson(value));
    fields->Insert(u"товарнаягруппа"_s,
                   std::make_shared<CatalogItem>(group_fields, false, u"Товарные группы"_s));
  } else {
    fields->Insert(u"товарнаягруппа"_s, EmptyReference(u"Товарные группы"_s));
  }
  // The defaults include наименование, so Find has an entry to give even when the file names none.
  return std::make_shared<CatalogItem>(fields, false, fields->Find(u"наименование")->ToText());
}

std::shared_ptr<CatalogItem> EmptyGoods() {
  auto fields = Structure::Make();
  for (const auto& [name, value] : GoodsDefaults()) fields->Insert(name.toString(), value);
  fields->Insert(u"штрихкода"_s, Barcodes(Json::object()));
  fields->Insert(u"допреквизиты"_s, Attributes(Json::object()));
  fields->Insert(u"разрезыхарактеристик"_s, TableOfRows({u"Код"}, Json::array()));
  fields->Insert(u"составнабора"_s, TableOfRows({u"Товар"}, Json::array()));
  return std::make_shared<CatalogItem>(fields, true, QString());
}

std::shared_ptr<CatalogItem> EmptyReference(const QString& presentation) {
  // It has no attributes at all, unlike EmptyGoods, whose defaults can still be read.
  return std::make_shared<CatalogItem>(Structure::Make(), true, presentation);
}

}  // namespace tillon::onec
