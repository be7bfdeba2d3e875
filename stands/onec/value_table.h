// ТаблицаЗначений with its columns and live rows. A row knows its place, so Индекс is one step
// however long the table; inserting or deleting renumbers the rows behind.
#pragma once

#include "stands/onec/values.h"

namespace tillon::onec {

class ValueTable;

class ValueTableColumn final : public Automated<ValueTableColumn>, public Value1C {
 public:
  static const MemberTable<ValueTableColumn>& Members();
  QString Presentation() const override { return name; }
  QString TypeName() const override { return u"КолонкаТаблицыЗначений"_s; }

  QString name;
  QString title;
  // What a new row holds in the column: the empty value of the column's type (0 for a number, false
  // for a Boolean), Undefined for a column of no type.
  Variant blank;
};

class ValueTableColumns final : public Automated<ValueTableColumns>, public Value1C {
 public:
  static const MemberTable<ValueTableColumns>& Members();
  explicit ValueTableColumns(std::weak_ptr<ValueTable> table) : table_(std::move(table)) {}
  QString Presentation() const override { return u"КоллекцияКолонокТаблицыЗначений"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

 private:
  // Raises once the table is gone.
  std::shared_ptr<ValueTable> Table() const;

  std::weak_ptr<ValueTable> table_;
};

class ValueTableRow final : public KeyedObject<ValueTableRow>, public Value1C {
 public:
  static const MemberTable<ValueTableRow>& Members();
  QString Presentation() const override { return u"СтрокаТаблицыЗначений"_s; }

  // Raises 1C's refusal for a column that the table lacks.
  Variant& operator[](QStringView column);
  // False once the row is deleted or its table cleared.
  bool InTable() const { return !owner_.expired(); }

 private:
  friend class ValueTable;
  friend class ValueTableColumns;
  std::optional<int> FindKey(QStringView name) override;
  QString KeyName(int key) override;
  Variant GetKey(int key) override { return values_[key]; }
  void SetKey(int key, const Variant& value) override { values_[key] = value; }
  Variant& At(const Variant& index);

  std::weak_ptr<ValueTable> owner_;  // expired once the row is deleted
  size_t place_ = 0;
  VariantArray values_;
};

class ValueTable final : public Automated<ValueTable>, public Value1C {
 public:
  static const MemberTable<ValueTable>& Members();
  static std::shared_ptr<ValueTable> Make();

  void AddColumn(const QString& name, const QString& title = {}, const Variant& blank = {});
  // The column's index, or nothing.
  std::optional<int> ColumnIndex(QStringView name) const;
  std::shared_ptr<ValueTableRow> AddRow();
  int Count() const { return static_cast<int>(rows_.size()); }
  const std::vector<std::shared_ptr<ValueTableRow>>& Rows() const { return rows_; }
  // -1 for a row of another table or a deleted one.
  int IndexOf(const ValueTableRow& row) const;
  void DeleteRow(int place);
  QString Presentation() const override { return u"ТаблицаЗначений"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

 private:
  friend class ValueTableColumns;
  friend class ValueTableRow;
  std::shared_ptr<ValueTableRow> InsertRow(int place);
  int RowPlace(const Variant& row_or_index) const;
  int ColumnPlace(const Variant& column) const;
  void Renumber(size_t from);

  std::vector<std::shared_ptr<ValueTableColumn>> columns_;
  std::vector<std::shared_ptr<ValueTableRow>> rows_;
  std::shared_ptr<ValueTableColumns> column_list_;
};

}  // namespace tillon::onec
