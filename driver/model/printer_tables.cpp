#include "driver/model/printer_tables.h"

#include <algorithm>
#include <atomic>

#include "driver/common/resources.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

std::atomic<int32_t> table_counter{0};
std::atomic<int32_t> field_counter{0};

}  // namespace

TField::TField(const TFieldRec& data) : id_(++field_counter), data_(data) {}

QString TField::MaxLen() const {
  return (IsString() ? GetRes(u"Максимальная длина: %d") : GetRes(u"Размер, байт: %d"))
      .replace(u"%d"_s, QString::number(data_.Size));
}

QString TField::GetFieldType() const {
  if (data_.FieldType == 0) return GetRes(u"число");
  if (data_.FieldType == 1) return GetRes(u"строка");
  return {};
}

QString TField::FieldTypeText() const { return GetRes(u"Тип: %s").replace(u"%s"_s, GetFieldType()); }

QString TField::Range() const {
  if (!IsInteger()) return {};
  return GetRes(u"Диапазон:") + QString::number(data_.MinValue) + u".."_s + QString::number(data_.MaxValue);
}

TField& TFields::Add(const TFieldRec& data) {
  list_.push_back(std::make_unique<TField>(data));
  return *list_.back();
}

void TFields::Assign(const TFields& source) {
  if (this == &source) return;
  std::vector<std::unique_ptr<TField>> copy;
  for (const auto& field : source.list_) copy.push_back(std::make_unique<TField>(*field));
  list_ = std::move(copy);
}

TField* TFields::ItemByID(int32_t id) const {
  for (const auto& field : list_) {
    if (field->ID() == id) return field.get();
  }
  return nullptr;
}

TField* TFields::Find(int32_t number, int32_t row) const {
  for (const auto& field : list_) {
    if (field->Data().Number == number && field->Data().Row == row) return field.get();
  }
  return nullptr;
}

int TFields::IndexOf(const TField& field) const {
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].get() == &field) return static_cast<int>(i);
  }
  return -1;
}

TPrinterTable::TPrinterTable(const TPrinterTableRec& data) : id_(++table_counter), data_(data) {}

void TPrinterTable::Assign(const TPrinterTable& source) {
  if (this == &source) return;
  id_ = source.id_;
  data_ = source.data_;
  Selected = source.Selected;
  fields_.Assign(source.fields_);
}

void TPrinterTable::SetFieldValue(TField& field, const QString& text) const {
  if (text == field.Value()) return;
  if (field.IsInteger()) CheckIntRange(field, CheckIntValue(text));
  field.SetValue(text);
}

int64_t TPrinterTable::CheckIntValue(const QString& text) const {
  bool ok = false;
  const int64_t number = text.trimmed().toLongLong(&ok);
  if (!ok) {
    throw Error(u"%1 \"%2\"\r\n\"%3\" %4"_s.arg(GetRes(u"Неверное значение поля"), data_.Name, text,
                                                GetRes(u"не является целым числом")));
  }
  return number;
}

void TPrinterTable::CheckIntRange(const TField& field, int64_t number) {
  const TFieldRec& rec = field.Data();
  if (number < rec.MinValue || number > rec.MaxValue) {
    throw Error(u"%1 \"%2\" (%3).\r\n%4 %5..%6."_s.arg(
        GetRes(u"Неверное значение поля"), rec.Name, QString::number(number), GetRes(u"Допустимые значения"),
        QString::number(rec.MinValue), QString::number(rec.MaxValue)));
  }
}

TPrinterTable& TPrinterTables::Add(const TPrinterTableRec& data) {
  list_.push_back(std::make_unique<TPrinterTable>(data));
  return *list_.back();
}

TPrinterTable* TPrinterTables::ItemByNumber(int32_t number) const {
  for (const auto& table : list_) {
    if (table->Data().Number == number) return table.get();
  }
  return nullptr;
}

bool TPrinterTables::HasSelected() const {
  return std::any_of(list_.begin(), list_.end(), [](const auto& table) { return table->Selected; });
}

int TPrinterTables::GetSelectedCount() const {
  return static_cast<int>(
      std::count_if(list_.begin(), list_.end(), [](const auto& table) { return table->Selected; }));
}

int TPrinterTables::GetSelectedFieldCount() const {
  int result = 0;
  for (const auto& table : list_) {
    if (table->Selected) result += table->Fields().Count();
  }
  return result;
}

}  // namespace tillon::driver
