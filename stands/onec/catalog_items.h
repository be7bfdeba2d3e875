// The catalogue items that goods registration works on: goods with their barcodes, attributes and
// cuts, and the empty reference.
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/value_table.h"

namespace tillon::onec {

// A catalogue item: its attributes as keys, blind to case, and Пустая() for the empty reference.
// An attribute it lacks raises, as a misspelt one would in 1C.
class CatalogItem final : public KeyedObject<CatalogItem>, public Value1C {
 public:
  static const MemberTable<CatalogItem>& Members();
  CatalogItem(std::shared_ptr<Structure> fields, bool empty, QString presentation)
      : fields_(std::move(fields)), empty_(empty), presentation_(std::move(presentation)) {}
  QString Presentation() const override { return presentation_; }
  Structure& Fields() { return *fields_; }
  bool IsEmptyReference() const { return empty_; }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  std::shared_ptr<Structure> fields_;
  bool empty_;
  QString presentation_;
};

// Goods of the shop file, with every attribute that registration reads given its empty value.
std::shared_ptr<CatalogItem> GoodsFromJson(const nlohmann::ordered_json& json);
// The empty goods reference (код 0), as the catalogue gives for a code it does not know.
std::shared_ptr<CatalogItem> EmptyGoods();
// An empty reference of another catalogue.
std::shared_ptr<CatalogItem> EmptyReference(const QString& presentation);

// A value table of `columns` with a row for each object of `rows`, its values read as the shop
// file's.
std::shared_ptr<ValueTable> TableOfRows(std::initializer_list<QStringView> columns,
                                        const nlohmann::ordered_json& rows);

}  // namespace tillon::onec
