// The cashier configuration's data: the workplace's settings, rights, user, registers, goods, the
// interface texts, the open check's temporary transactions and the journal. Read from the shop
// file; what the component changes stays for the life of the stand.
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/value_table.h"

namespace tillon::onec {

class Stand;

class Shop {
 public:
  using Json = nlohmann::ordered_json;

  // Raises Error for a part of the file that does not read.
  Shop(Stand& stand, const Json& file);

  // тиллон5_dataaccess. It keeps the stand alive.
  ObjectPtr DataAccess(std::shared_ptr<Stand> stand);

  QString metadata_name;
  QString metadata_version;
  QString connection_string;
  QString launch_parameter;
  // Readable and writable members of the data module, by name blind to case.
  std::shared_ptr<Structure> settings;
  std::map<QString, bool> rights;  // keys in lower case
  std::map<int, QString> language;
  Variant user;
  std::vector<std::shared_ptr<Structure>> registers;  // each with номер and секции
  std::shared_ptr<ValueTable> goods;
  std::shared_ptr<ValueTable> transactions;
  int changing_transactions = 0;  // the depth of начать / закончить
  // The permanent transactions, each with its КодТранзакции, from 1 on.
  std::shared_ptr<ValueTable> journal;
};

// A value of the shop file: null, Booleans, numbers, texts, arrays (Массив), objects (Структура),
// {"currency": "10.50"} and {"date": "2024-02-29T13:05:00"}.
Variant FromJson(const Shop::Json& json);

}  // namespace tillon::onec
