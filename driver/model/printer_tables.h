// An in-memory copy of a register's settings tables: the tables, and for each the cells read
// from it (a field number in a row) with their type, size, range and value. Nothing here talks to
// the device.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace tillon::driver {

struct TPrinterTableRec {
  QString Name;
  int32_t Number = 0;
  int32_t RowCount = 0;
  int32_t FieldCount = 0;
};

struct TFieldRec {
  int32_t Table = 0;
  int32_t Row = 0;
  int32_t Number = 0;
  QString Name;
  int32_t Size = 0;
  int32_t FieldType = 0;  // 0 a number, 1 a string
  int64_t MinValue = 0;
  int64_t MaxValue = 0;
};

// One cell. Its identity is unique in the process; a copy keeps its source's.
class TField {
 public:
  explicit TField(const TFieldRec& data);

  int32_t ID() const { return id_; }
  const TFieldRec& Data() const { return data_; }
  const QString& Value() const { return value_; }
  void SetValue(const QString& value) { value_ = value; }

  bool IsString() const { return data_.FieldType == 1; }
  bool IsInteger() const { return data_.FieldType == 0; }
  // Texts of the table editor: "Максимальная длина: 40", "Тип: число", "Диапазон:0..255".
  QString MaxLen() const;
  QString GetFieldType() const;
  QString FieldTypeText() const;
  QString Range() const;

 private:
  int32_t id_;
  QString value_;
  TFieldRec data_;
};

class TFields {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  TField& Items(int index) const { return *list_.at(static_cast<size_t>(index)); }
  TField& Add(const TFieldRec& data);
  // Copies with the same identities.
  void Assign(const TFields& source);
  void Clear() { list_.clear(); }
  TField* ItemByID(int32_t id) const;
  TField* Find(int32_t number, int32_t row) const;
  // The field's position, or -1.
  int IndexOf(const TField& field) const;

 private:
  std::vector<std::unique_ptr<TField>> list_;
};

class TPrinterTable {
 public:
  explicit TPrinterTable(const TPrinterTableRec& data);

  int32_t ID() const { return id_; }
  const TPrinterTableRec& Data() const { return data_; }
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  bool Selected = true;

  // Copies the identity, the record and the fields.
  void Assign(const TPrinterTable& source);
  // Nothing when the text is the field's already. An integer field takes only a whole number
  // within its range; a refusal raises and leaves the old value.
  void SetFieldValue(TField& field, const QString& text) const;
  // The number an integer field's text stands for; any other text, the empty one too, raises the
  // error that names this table.
  int64_t CheckIntValue(const QString& text) const;
  // Raises the error that names the field unless the number lies within its range.
  static void CheckIntRange(const TField& field, int64_t number);

 private:
  int32_t id_;
  TFields fields_;
  TPrinterTableRec data_;
};

class TPrinterTables {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  TPrinterTable& Items(int index) const { return *list_.at(static_cast<size_t>(index)); }
  TPrinterTable& Add(const TPrinterTableRec& data);
  void Clear() { list_.clear(); }
  TPrinterTable* ItemByNumber(int32_t number) const;
  bool HasSelected() const;
  int GetSelectedCount() const;
  // The cells of the selected tables.
  int GetSelectedFieldCount() const;

  QStringList& Header() { return header_; }
  const QStringList& Header() const { return header_; }
  QString ECRID;

 private:
  std::vector<std::unique_ptr<TPrinterTable>> list_;
  QStringList header_;
};

}  // namespace tillon::driver
