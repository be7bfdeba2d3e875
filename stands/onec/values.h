// The 1C values of the stand, made as 1C's Новый makes them. Each is strict as 1C is: an unknown
// member, a wrong number of arguments or an argument of the wrong type raises.
#pragma once

#include <vector>

#include "stands/onec/stand_object.h"

namespace tillon::onec {

// What every value of the stand can tell of itself.
class Value1C : public virtual Unknown {
 public:
  // The type's name, as 1C presents a value of it.
  virtual QString Presentation() const = 0;
  // The name of its type, as ТипЗнч gives it; that of its presentation unless the two differ.
  virtual QString TypeName() const { return Presentation(); }
  // СравнитьДваЗначения: the same object, unless the type compares by value.
  virtual bool SameAs(const Variant& other) const;
};

// Новый by type name, blind to case, with the constructor's arguments. 1C's refusal for a type that
// it does not know.
Variant NewValue(QStringView type, Args arguments);

// глПредставлениеОбъекта: an object's type, or a value as 1C's Строка() gives it ("1 234,5", "Да").
QString PresentationOf(const Variant& value);
// СравнитьДваЗначения: variants by value, objects by identity or their own rule.
bool SameValue(const Variant& a, const Variant& b);

// Структура: keys that are names, in the order added, found blind to case.
class Structure final : public KeyedObject<Structure>, public Value1C {
 public:
  static const MemberTable<Structure>& Members();
  // `keys` is "a, b, c"; the values follow in order, missing ones Empty.
  static std::shared_ptr<Structure> Make(const QString& keys = {}, std::span<const Variant> values = {});

  void Insert(const QString& key, const Variant& value);
  // Nothing when the structure has no such key.
  std::optional<Variant> Find(QStringView key) const;
  int Count() const { return static_cast<int>(items_.size()); }
  std::optional<int> KeyIndex(QStringView key) const;
  Variant& ValueAt(int index) { return items_[index].second; }
  const QString& KeyAt(int index) const { return items_[index].first; }
  QString Presentation() const override { return u"Структура"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

 private:
  std::optional<int> FindKey(QStringView name) override { return KeyIndex(name); }
  QString KeyName(int key) override { return KeyAt(key); }
  Variant GetKey(int key) override { return items_[key].second; }
  void SetKey(int key, const Variant& value) override { items_[key].second = value; }

  std::vector<std::pair<QString, Variant>> items_;
};

// Соответствие: any keys, compared as 1C compares values.
class Map final : public Automated<Map>, public Value1C {
 public:
  static const MemberTable<Map>& Members();

  void Insert(const Variant& key, const Variant& value);
  // Empty when the map has no such key.
  Variant Get(const Variant& key) const;
  QString Presentation() const override { return u"Соответствие"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

 private:
  std::vector<std::pair<Variant, Variant>>::iterator Locate(const Variant& key);
  std::vector<std::pair<Variant, Variant>> items_;
};

// Массив.
class Array final : public Automated<Array>, public Value1C {
 public:
  static const MemberTable<Array>& Members();
  static std::shared_ptr<Array> Make(VariantArray items = {});

  const VariantArray& Items() const { return items_; }
  void Add(const Variant& item) { items_.push_back(item); }
  // Raises 1C's refusal outside 0 .. Count() - 1.
  Variant& At(int index);
  QString Presentation() const override { return u"Массив"_s; }
  std::unique_ptr<Enumerator> NewEnum() override { return EnumerateItems(items_); }

 private:
  VariantArray items_;
};

// КлючИЗначение, as a structure or a map gives its items.
class KeyAndValue final : public Automated<KeyAndValue>, public Value1C {
 public:
  static const MemberTable<KeyAndValue>& Members();
  KeyAndValue(Variant key, Variant value) : key_(std::move(key)), value_(std::move(value)) {}
  QString Presentation() const override { return u"КлючИЗначение"_s; }

 private:
  Variant key_;
  Variant value_;
};

// ЭлементСпискаЗначений.
class ValueListItem final : public Automated<ValueListItem>, public Value1C {
 public:
  static const MemberTable<ValueListItem>& Members();
  QString Presentation() const override;

  Variant value;
  QString presentation;
  bool mark = false;
};

// СписокЗначений.
class ValueList final : public Automated<ValueList>, public Value1C {
 public:
  static const MemberTable<ValueList>& Members();

  std::shared_ptr<ValueListItem> Add(const Variant& value, const QString& presentation = {},
                                     bool mark = false);
  int Count() const { return static_cast<int>(items_.size()); }
  QString Presentation() const override { return u"СписокЗначений"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

 private:
  int IndexOf(const Variant& item_or_index) const;
  std::vector<std::shared_ptr<ValueListItem>> items_;
};

}  // namespace tillon::onec
