// The deli counter's label scale: its goods uploaded through the cashier's component as prices
// change, and read back from the scale's stand.
#include "day/testing/shop_day.h"

#include "day/testing/shop_terms.h"

namespace tillon::day {
namespace {

// The deli counter's goods, weighed and labelled by its scale, at one version of its prices.
struct DeliGoods {
  int plu = 0;
  // A UTF-16 literal: the goods hold only the pointer, so the text must outlive them, as a literal
  // does.
  const char16_t* name;
  int64_t price = 0;  // kopecks a kilogram
};
// Builds the list afresh from the base prices at each call, so the version alone fixes every
// price. UploadScale and CompareScale each call it with prices_ and get equal lists without
// sharing one.
std::vector<DeliGoods> Deli(int prices) {
  // The names carry quotes, a semicolon and the # that the upload's settings name as separator.
  // CompareScale expects each of them back unchanged.
  std::vector<DeliGoods> goods = {{1, u"Сёмга слабосолёная", 189000},
                                  {2, u"Сыр \"Маасдам\"", 119950},
                                  {3, u"Колбаса докторская", 64990},
                                  {4, u"Оливки; зелёные", 45000},
                                  {5, u"Салат #1 \"Оливье\"", 38900}};
  // Version 0 leaves the base prices. Version 1 adds 137 kopecks to goods 1, giving 189137, and
  // 685 to goods 5, giving 39585. The remainder keeps the rise below 20000 kopecks, so a price can
  // drop again: at version 146 goods 1 rises by 2 only.
  for (DeliGoods& item : goods) item.price += (prices * 137 * item.plu) % 20000;
  return goods;
}

}  // namespace

void ShopDay::UploadScale(bool unreachable) {
  const auto make = [&](const std::string& type, const std::string& as) {
    host_->Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {type}}, {"as", as}});
  };
  make("ТаблицаЗначений", "deli");
  host_->Send({{"on", "deli"}, {"get", "Колонки"}, {"as", "deli_columns"}});
  const std::vector<std::string> columns = {"Код",          "PLU",  "Наименование", "Цена",
                                            "СрокХранения", "Тара", "ВесовойТовар", "Секция"};
  for (const std::string& column : columns) host_->Call("deli_columns", "Добавить", {column});
  for (const DeliGoods& item : Deli(prices_)) {
    host_->Send({{"on", "deli"}, {"call", "Добавить"}, {"as", "deli_row"}});
    // In the order of `columns`, since the loop below pairs the two by index: a column added to
    // one list needs its value at the same place in the other.
    const std::vector<Json> values = {100 + item.plu,
                                      item.plu,
                                      QString::fromUtf16(item.name).toStdString(),
                                      {{"currency", Rubles(item.price).toStdString()}},
                                      3,
                                      0,
                                      true,
                                      1};
    for (size_t i = 0; i < columns.size(); ++i) host_->Set("deli_row", columns[i], values[i]);
  }
  make("Структура", "deli_data");
  host_->Call("deli_data", "Вставить", {"ТаблицаТоваров", {{"object", "deli"}}});
  make("Структура", "deli_settings");
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, Json>>{{"Наименование", "Весы гастронома"},
                                                 {"РаботатьАвтономно", false},
                                                 {"IPАдрес", kScaleAddress},
                                                 {"Разделитель", "#"},
                                                 {"ЛогическийНомер", 1},
                                                 {"ПутьФайлаТоваров", ""}})
    host_->Call("deli_settings", "Вставить", {key, value});

  // Out of reach for this one call only: the reach is given back before the result is judged, so
  // that the comparison and the next upload find the scale again.
  if (unreachable) host_->Call("scales", "SetReachable", {1, false});
  const Json loaded = host_->Send(
      {{"on", "till"},
       {"call", "выполнитьзагрузкувесов"},
       {"args",
        {"ВесыAclas", {{"object", "aclas"}}, {{"object", "deli_settings"}}, {{"object", "deli_data"}}, ""}}});
  if (unreachable) host_->Call("scales", "SetReachable", {1, true});
  ++counts_.scale_uploads;
  // An answer without a value counts as a failure.
  const bool done = loaded.value("value", Json()) == true;
  const std::string error =
      loaded["args"][4].is_string() ? loaded["args"][4].get<std::string>() : std::string();
  // Success must come with an empty error and failure with a text. Success with a text and failure
  // without one are both reported.
  if (done != error.empty())
    problems_ << u"the scale's upload is told %1 with the error \"%2\""_s.arg(done ? u"done"_s : u"failed"_s)
                     .arg(QString::fromStdString(error));
  if (done && unreachable) problems_ << u"an upload to a scale out of reach is told done"_s;
  // While this is set, Ring uploads again before the next check and Close once more at the end.
  // The failure alone is no problem of the day.
  scale_behind_ = !done;
  if (!done) {
    ++counts_.scale_failures;
    return;
  }
  if (const QString wrong = CompareScale(); !wrong.isEmpty())
    problems_ << u"the scale's upload is told done, and "_s + wrong;
}

// Returns what differs between the scale and the current prices; UploadScale takes an empty text
// as agreement.
QString ShopDay::CompareScale() {
  QStringList problems;
  if (scale_behind_) problems << u"scale: the last upload failed, and none came after it"_s;
  const std::vector<DeliGoods> deli = Deli(prices_);
  const int count = host_->Call("scales", "PluCount", {1}).get<int>();
  if (count != static_cast<int>(deli.size()))
    problems << u"scale: %1 goods, the deli counter %2"_s.arg(count).arg(deli.size());
  for (const DeliGoods& item : deli) {
    const Json name = host_->Call("scales", "PluField", {1, item.plu, "plu_name"});
    const Json price = host_->Call("scales", "PluField", {1, item.plu, "plu_price"});
    // The object test stands before the price is read, because value() throws on JSON that is no
    // object. Prices are compared as whole kopecks, not as text.
    if (name != QString::fromUtf16(item.name).toStdString() || !price.is_object() ||
        Kopecks(QString::fromStdString(price.value("currency", ""))) != item.price)
      problems << u"scale: goods %1 is %2 at %3, the deli counter's %4 at %5"_s.arg(item.plu)
                      .arg(QString::fromStdString(name.dump()))
                      .arg(QString::fromStdString(price.dump()))
                      .arg(QString::fromUtf16(item.name))
                      .arg(Rubles(item.price));
  }
  return Differences(problems);
}

}  // namespace tillon::day
