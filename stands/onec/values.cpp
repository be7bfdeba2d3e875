#include "stands/onec/values.h"

#include "platform/core/text.h"
#include "stands/onec/global_functions.h"

namespace tillon::onec {
namespace {

// 1C's keys of a structure are names: a letter or "_", then letters, digits and "_".
bool IsName(QStringView key) {
  if (key.isEmpty() || key[0].isDigit()) return false;
  return std::all_of(key.begin(), key.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

int IndexWithin(const Variant& index, int count) {
  const int i = index.To<int32_t>();
  if (i < 0 || i >= count) Raise(u"Индекс находится за границами диапазона");
  return i;
}

}  // namespace

void Raise(QStringView description) { throw Error(description); }

bool Value1C::SameAs(const Variant& other) const {
  return other.IsObject() && other.ToObject().get() == dynamic_cast<const Unknown*>(this);
}

QString PresentationOf(const Variant& value) {
  if (const auto object = value.As<Value1C>()) return object->Presentation();
  if (value.IsObject()) return {};
  if (value.IsBool()) return value.ToBool() ? u"Да"_s : u"Нет"_s;
  // As Строка() gives them: grouped by threes, and a zero that Формат would leave empty.
  if (value.IsNumber() && value.ToCurrency() == 0) return u"0"_s;
  if (value.IsNumber() || value.IsDate()) return FormatValue(value, {});
  return value.ToText();
}

bool SameValue(const Variant& a, const Variant& b) {
  if (const auto object = a.As<Value1C>()) return object->SameAs(b);
  if (a.IsObject() || b.IsObject()) return a.IsObject() && b.IsObject() && a.ToObject() == b.ToObject();
  return a == b;
}

// Структура

const MemberTable<Structure>& Structure::Members() {
  using Row = Member<Structure>;
  static const MemberTable<Structure> table{
      Row::Method(1, u"Insert", u"Вставить",
                  [](Structure& self, const QString& key, const std::optional<Variant>& value) {
                    self.Insert(key, value.value_or(Variant()));
                  }),
      Row::Method(2, u"Property", u"Свойство",
                  [](Structure& self, Args args) {
                    if (args.empty() || args.size() > 2) return CallResult::Refused(hr::kBadParamCount);
                    const std::optional<Variant> found = self.Find(args[0].To<QString>());
                    if (args.size() == 2) args[1] = found.value_or(Variant());
                    return CallResult(found.has_value());
                  }),
      Row::Method(3, u"Count", u"Количество", [](Structure& self) { return self.Count(); }),
      Row::Method(4, u"Delete", u"Удалить",
                  [](Structure& self, const QString& key) {
                    std::erase_if(self.items_, [&](const auto& item) { return SameText(item.first, key); });
                  }),
      Row::Method(5, u"Clear", u"Очистить", [](Structure& self) { self.items_.clear(); }),
  };
  return table;
}

std::shared_ptr<Structure> Structure::Make(const QString& keys, std::span<const Variant> values) {
  auto structure = std::make_shared<Structure>();
  if (Trim(keys).isEmpty()) return structure;
  QStringList names = keys.split(u',');
  // A list that ends with a comma has no key after it.
  if (names.size() > 1 && Trim(names.back()).isEmpty()) names.removeLast();
  for (qsizetype i = 0; i < names.size(); ++i) {
    structure->Insert(Trim(names[i]), size_t(i) < values.size() ? values[i] : Variant());
  }
  return structure;
}

void Structure::Insert(const QString& key, const Variant& value) {
  if (!IsName(key)) Raise(Format(u"Задано неправильное имя атрибута структуры: '%s'", key));
  if (const auto at = KeyIndex(key)) {
    items_[*at].second = value;
  } else {
    items_.emplace_back(key, value);
  }
}

std::optional<Variant> Structure::Find(QStringView key) const {
  for (const auto& [name, value] : items_) {
    if (SameText(name, key)) return value;
  }
  return std::nullopt;
}

std::optional<int> Structure::KeyIndex(QStringView name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (SameText(items_[i].first, name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::unique_ptr<Enumerator> Structure::NewEnum() {
  VariantArray items;
  for (const auto& [key, value] : items_) items.push_back(Variant(std::make_shared<KeyAndValue>(key, value)));
  return EnumerateItems(std::move(items));
}

// КлючИЗначение

const MemberTable<KeyAndValue>& KeyAndValue::Members() {
  using Row = Member<KeyAndValue>;
  static const MemberTable<KeyAndValue> table{
      Row::ReadOnly(1, u"Key", u"Ключ", &KeyAndValue::key_),
      Row::ReadOnly(2, u"Value", u"Значение", &KeyAndValue::value_),
  };
  return table;
}

// Соответствие

const MemberTable<Map>& Map::Members() {
  using Row = Member<Map>;
  static const MemberTable<Map> table{
      Row::Method(1, u"Insert", u"Вставить",
                  [](Map& self, const Variant& key, const std::optional<Variant>& value) {
                    self.Insert(key, value.value_or(Variant()));
                  }),
      Row::Method(2, u"Get", u"Получить", [](Map& self, const Variant& key) { return self.Get(key); }),
      Row::Method(3, u"Count", u"Количество", [](Map& self) { return static_cast<int>(self.items_.size()); }),
      Row::Method(4, u"Delete", u"Удалить",
                  [](Map& self, const Variant& key) {
                    if (const auto at = self.Locate(key); at != self.items_.end()) self.items_.erase(at);
                  }),
      Row::Method(5, u"Clear", u"Очистить", [](Map& self) { self.items_.clear(); }),
  };
  return table;
}

std::vector<std::pair<Variant, Variant>>::iterator Map::Locate(const Variant& key) {
  return std::find_if(items_.begin(), items_.end(),
                      [&](const auto& item) { return SameValue(item.first, key); });
}

void Map::Insert(const Variant& key, const Variant& value) {
  if (const auto at = Locate(key); at != items_.end()) {
    at->second = value;
  } else {
    items_.emplace_back(key, value);
  }
}

Variant Map::Get(const Variant& key) const {
  const auto at = const_cast<Map*>(this)->Locate(key);
  return at == items_.end() ? Variant() : at->second;
}

std::unique_ptr<Enumerator> Map::NewEnum() {
  VariantArray items;
  for (const auto& [key, value] : items_) items.push_back(Variant(std::make_shared<KeyAndValue>(key, value)));
  return EnumerateItems(std::move(items));
}

// Массив

const MemberTable<Array>& Array::Members() {
  using Row = Member<Array>;
  static const MemberTable<Array> table{
      Row::Method(1, u"Add", u"Добавить",
                  [](Array& self, const Variant& item) { self.items_.push_back(item); }),
      Row::Method(2, u"Insert", u"Вставить",
                  [](Array& self, int index, const std::optional<Variant>& item) {
                    if (index < 0 || size_t(index) > self.items_.size())
                      Raise(u"Индекс находится за границами диапазона");
                    self.items_.insert(self.items_.begin() + index, item.value_or(Variant()));
                  }),
      Row::Method(3, u"Count", u"Количество",
                  [](Array& self) { return static_cast<int>(self.items_.size()); }),
      Row::Method(4, u"UBound", u"ВГраница",
                  [](Array& self) { return static_cast<int>(self.items_.size()) - 1; }),
      Row::Method(5, u"Get", u"Получить",
                  [](Array& self, const Variant& index) { return self.At(index.To<int>()); }),
      Row::Method(
          6, u"Set", u"Установить",
          [](Array& self, const Variant& index, const Variant& item) { self.At(index.To<int>()) = item; }),
      Row::Method(7, u"Find", u"Найти",
                  [](Array& self, const Variant& item) {
                    for (size_t i = 0; i < self.items_.size(); ++i) {
                      if (SameValue(self.items_[i], item)) return Variant(static_cast<int>(i));
                    }
                    return Variant();
                  }),
      Row::Method(8, u"Delete", u"Удалить",
                  [](Array& self, const Variant& index) {
                    const int i = IndexWithin(index, static_cast<int>(self.items_.size()));
                    self.items_.erase(self.items_.begin() + i);
                  }),
      Row::Method(9, u"Clear", u"Очистить", [](Array& self) { self.items_.clear(); }),
      // The index under which a key reaches an item: for an array, the key itself.
      Row::Method(10, u"IndexOf", u"IndexOf",
                  [](Array& self, const Variant& key) {
                    return IndexWithin(key, static_cast<int>(self.items_.size()));
                  }),
  };
  return table;
}

std::shared_ptr<Array> Array::Make(VariantArray items) {
  auto array = std::make_shared<Array>();
  array->items_ = std::move(items);
  return array;
}

Variant& Array::At(int index) { return items_[IndexWithin(index, static_cast<int>(items_.size()))]; }

// СписокЗначений

const MemberTable<ValueListItem>& ValueListItem::Members() {
  using Row = Member<ValueListItem>;
  static const MemberTable<ValueListItem> table{
      Row::Property(1, u"Value", u"Значение", &ValueListItem::value),
      Row::Property(2, u"Presentation", u"Представление", &ValueListItem::presentation),
      Row::Property(3, u"Check", u"Пометка", &ValueListItem::mark),
  };
  return table;
}

QString ValueListItem::Presentation() const {
  return presentation.isEmpty() ? PresentationOf(value) : presentation;
}

const MemberTable<ValueList>& ValueList::Members() {
  using Row = Member<ValueList>;
  static const MemberTable<ValueList> table{
      Row::Method(1, u"Add", u"Добавить",
                  [](ValueList& self, const Variant& value, const std::optional<QString>& presentation,
                     const std::optional<bool>& mark) {
                    return self.Add(value, presentation.value_or(QString()), mark.value_or(false));
                  }),
      Row::Method(2, u"Insert", u"Вставить",
                  [](ValueList& self, int index, const Variant& value,
                     const std::optional<QString>& presentation, const std::optional<bool>& mark) {
                    if (index < 0 || index > self.Count()) Raise(u"Индекс находится за границами диапазона");
                    auto item = std::make_shared<ValueListItem>();
                    item->value = value;
                    item->presentation = presentation.value_or(QString());
                    item->mark = mark.value_or(false);
                    self.items_.insert(self.items_.begin() + index, item);
                    return item;
                  }),
      Row::Method(3, u"Count", u"Количество", [](ValueList& self) { return self.Count(); }),
      Row::Method(4, u"Get", u"Получить",
                  [](ValueList& self, const Variant& index) {
                    return self.items_[IndexWithin(index, self.Count())];
                  }),
      Row::Method(5, u"FindByValue", u"НайтиПоЗначению",
                  [](ValueList& self, const Variant& value) {
                    for (const auto& item : self.items_) {
                      if (SameValue(item->value, value)) return Variant(item);
                    }
                    return Variant();
                  }),
      Row::Method(6, u"IndexOf", u"Индекс",
                  [](ValueList& self, const Variant& item) {
                    const auto it =
                        std::find(self.items_.begin(), self.items_.end(), item.As<ValueListItem>());
                    return it == self.items_.end() ? -1 : static_cast<int>(it - self.items_.begin());
                  }),
      Row::Method(7, u"Delete", u"Удалить",
                  [](ValueList& self, const Variant& item_or_index) {
                    self.items_.erase(self.items_.begin() + self.IndexOf(item_or_index));
                  }),
      Row::Method(8, u"Clear", u"Очистить", [](ValueList& self) { self.items_.clear(); }),
      Row::Method(9, u"UnloadValues", u"ВыгрузитьЗначения",
                  [](ValueList& self) {
                    VariantArray values;
                    for (const auto& item : self.items_) values.push_back(item->value);
                    return Array::Make(std::move(values));
                  }),
  };
  return table;
}

std::shared_ptr<ValueListItem> ValueList::Add(const Variant& value, const QString& presentation, bool mark) {
  auto item = std::make_shared<ValueListItem>();
  item->value = value;
  item->presentation = presentation;
  item->mark = mark;
  items_.push_back(item);
  return item;
}

int ValueList::IndexOf(const Variant& item_or_index) const {
  if (const auto item = item_or_index.As<ValueListItem>()) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) Raise(u"Элемент не принадлежит списку значений");
    return static_cast<int>(it - items_.begin());
  }
  return IndexWithin(item_or_index, Count());
}

std::unique_ptr<Enumerator> ValueList::NewEnum() {
  VariantArray items(items_.begin(), items_.end());
  return EnumerateItems(std::move(items));
}

}  // namespace tillon::onec
