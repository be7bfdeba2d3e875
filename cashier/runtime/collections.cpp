#include "cashier/runtime/library.h"

namespace tillon::cashier {

Value GenGetParam(Args params, int index) {
  if (index < 0 || static_cast<size_t>(index) >= params.size()) return {};
  return params[index];
}

void GenPutParam(Args params, int index, const Value& value) {
  if (index < 0 || static_cast<size_t>(index) >= params.size()) return;
  params[index] = value;
}

int32_t GenIndexOfKey(const Value& collection, const Value& key) {
  Value sought = key;
  try {
    return collection.Call(u"IndexOf", ByRef(sought)).ToInt();
  } catch (const Error&) {
  }
  try {
    const Value columns = collection.Call(u"Владелец").Get(u"Колонки");
    return columns.Call(u"Индекс", columns.Call(u"Найти", key)).ToInt();
  } catch (const Error&) {
  }
  return -1;
}

Value GenGetItem(const Value& collection, const Value& key) {
  try {
    return collection.Call(u"Get", key);
  } catch (const Error&) {
  }
  try {
    Value item;
    if (collection.Call(u"Свойство", key, ByRef(item)).ToBool()) return item;
  } catch (const Error&) {
  }
  try {
    return collection.Call(u"Получить", GenIndexOfKey(collection, key));
  } catch (const Error&) {
  }
  return {};
}

void GenSetItem(const Value& key, const Value& collection, const Value& value, Value& result) {
  try {
    Value index = GenIndexOfKey(collection, key);
    Value item = value;
    collection.Call(u"Set", ByRef(index), ByRef(item));
    return;
  } catch (const Error&) {
  }
  try {
    collection.Call(u"Вставить", key, value);
    return;
  } catch (const Error&) {
  }
  result = Value();
}

}  // namespace tillon::cashier
