// The goods registration's time to add a line to a long check, by code, on the stand in the same
// process: the figure holds the stand's own answers too, so the component's share is below it.
#include <nlohmann/json.hpp>

#include "bench/figure.h"
#include "cashier/compiled/goods/goods.h"
#include "platform/storage/files.h"
#include "stands/onec/stand.h"

namespace tillon::bench {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kLines = 500;

double AddLineToA500LineCheck() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["registers"] = Json::array({{{"номер", 1}, {"наименование", "ККМ 1"}, {"секции", {1}}}});
  shop["settings"]["ПечататьКаждуюСтроку"] = 2;
  Json goods = Json::array();
  for (int code = 1; code <= kLines + 2 * kDefaultRuns; ++code) {
    goods.push_back({{"код", std::to_string(code)},
                     {"наименование", "Товар " + std::to_string(code)},
                     {"цена", {{"currency", "10.00"}}},
                     {"штрихкод", "46" + std::to_string(1000000000 + code)},
                     {"остаток", 100},
                     {"секция", 1}});
  }
  shop["goods"] = goods;
  const auto stand = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
  cashier::SetConnection(cashier::Value(ObjectPtr(stand->Connection())));
  const cashier::Value form = stand->SharedObject(u"Регистрация.Форма"_s);
  int next = 1;
  const auto add = [&] {
    if (!cashier::addbycode(QString::number(next++), u"Код"_s, QString(), Currency(-1), true, form, 0,
                            QString()))
      throw Error(u"a line was refused"_s);
  };
  while (next <= kLines) add();
  const double time = Milliseconds(BestTime(add));
  cashier::SetConnection({});
  return time;
}

TILLON_FIGURE("cashier.add-line-500-line-check", AtMost(10), "ms", AddLineToA500LineCheck);

}  // namespace
}  // namespace tillon::bench
