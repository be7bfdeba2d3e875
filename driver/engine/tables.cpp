// The device's settings tables: structure, reading and writing one field, the typed shortcuts of
// the other operations, and the export of all tables to a file and their import back.
#include <memory>

#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/common/frame_masking.h"
#include "driver/common/resources.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/table_file_format.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

constexpr int kTableNotDefined = 93;
constexpr int kFileNotFound = -40;

// A value that the import's log must not show: the field names a password.
bool IsSecretField(const TFieldRec& field) {
  return field.Name.contains(u"пароль", Qt::CaseInsensitive) ||
         field.Name.contains(u"password", Qt::CaseInsensitive) || IsPasswordField(field.Table, field.Number);
}

}  // namespace

int64_t TFiscalPrinter::GetValueOfFieldInteger64() const {
  QStringView text = QStringView(ValueOfFieldString).trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text = text.mid(1);
  }
  int base = 10;
  if (text.startsWith(u'$')) {
    base = 16;
    text = text.mid(1);
  } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text = text.mid(2);
  }
  uint64_t value = 0;
  for (const QChar c : text) {
    const int digit =
        c.isDigit() ? c.digitValue() : (base == 16 && c.isLetter() ? c.toLower().unicode() - u'a' + 10 : -1);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

void TFiscalPrinter::SetValueOfFieldInteger(int64_t Value) {
  ValueOfFieldString = QString::number(Value);
  ValueOfFieldInteger = Value;
}

int TFiscalPrinter::GetTableStruct() {
  return Guarded([&] { return Send(Frame(0x2D).Password().Byte(GetTableNumber())); });
}

int TFiscalPrinter::GetFieldStruct() {
  return Guarded([&] { return Send(Frame(0x2E).Password().Byte(GetTableNumber()).Byte(GetFieldNumber())); });
}

int TFiscalPrinter::ReadFieldStruct() {
  ClearResult();
  if (FIsStructKnown && XTableNumber == TableNumber && XFieldNumber == FieldNumber) return 0;
  return GetFieldStruct();
}

int TFiscalPrinter::ReadTable() {
  return Guarded([&] {
    const int result = ReadFieldStruct();
    if (result != 0) return result;
    return ReadTable2();
  });
}

int TFiscalPrinter::ReadTable2() {
  return Guarded([&] {
    const int result =
        Send(Frame(0x1F).Password().Byte(GetTableNumber()).Word(GetRowNumber()).Byte(FieldNumber & 0xFF));
    if (result == 0) ValueOfFieldInteger = GetValueOfFieldInteger64();
    return result;
  });
}

int TFiscalPrinter::SendWriteTable() {
  if (!FieldType) ValueOfFieldInteger = GetValueOfFieldInteger64();
  const int result = Send(Frame(0x1E)
                              .Password()
                              .Byte(GetTableNumber())
                              .Word(GetRowNumber())
                              .Byte(GetFieldNumber())
                              .Bytes(GetFieldValue()));
  if (result == 0) UpdatePassword();
  return result;
}

int TFiscalPrinter::WriteTable() {
  return Guarded([&] {
    const int result = ReadFieldStruct();
    if (result != 0) return result;
    return SendWriteTable();
  });
}

int TFiscalPrinter::WriteTable2() {
  return Guarded([&] { return SendWriteTable(); });
}

int32_t TFiscalPrinter::CorrectTableNumber(int32_t Number) {
  if (Number != 18 && Number != 19) return Number;
  const int32_t number = ModelParamNumber;
  const Variant value = ModelParamValue;
  ModelParamNumber = Number == 18 ? 72 : 73;
  int32_t result = Number;
  if (ReadModelParamValue() == 0) result = ModelParamValue.To<int32_t>();
  ModelParamNumber = number;
  ModelParamValue = value;
  return result;
}

int64_t TFiscalPrinter::ReadTableInt(int32_t Table, int32_t Row, int32_t Field) {
  TableNumber = CorrectTableNumber(Table);
  RowNumber = Row;
  FieldNumber = Field;
  Check(ReadTable());
  return GetValueOfFieldInteger64();
}

QString TFiscalPrinter::ReadTableStr(int32_t Table, int32_t Row, int32_t Field) {
  TableNumber = CorrectTableNumber(Table);
  RowNumber = Row;
  FieldNumber = Field;
  Check(ReadTable());
  return ValueOfFieldString;
}

void TFiscalPrinter::WriteTableInt(int32_t Table, int32_t Row, int64_t Value, int32_t Field) {
  TableNumber = CorrectTableNumber(Table);
  RowNumber = Row;
  FieldNumber = Field;
  Check(GetFieldStruct());
  SetValueOfFieldInteger(Value);
  Check(WriteTable());
}

void TFiscalPrinter::WriteTableStr(int32_t Table, int32_t Row, const QString& Value, int32_t Field) {
  TableNumber = CorrectTableNumber(Table);
  RowNumber = Row;
  FieldNumber = Field;
  ValueOfFieldString = Value;
  Check(WriteTable());
}

void TFiscalPrinter::EnumTables(TPrinterTables& Tables) {
  ClearResult();
  for (int32_t number = 1; number <= 255; ++number) {
    TableNumber = number;
    const int result = GetTableStruct();
    if (result == kTableNotDefined) break;
    Check(result);
    Tables.Add({.Name = GetTableName(TableName),
                .Number = number,
                .RowCount = RowNumber,
                .FieldCount = FieldNumber});
  }
  ClearResult();
}

int TFiscalPrinter::ExportTables() {
  return Guarded([&] {
    TPrinterTables tables;
    EnumTables(tables);
    for (int t = 0; t < tables.Count(); ++t) {
      TPrinterTable& table = tables.Items(t);
      for (int32_t field = 1; field <= table.Data().FieldCount; ++field) {
        for (int32_t row = 1; row <= table.Data().RowCount; ++row) {
          TableNumber = table.Data().Number;
          RowNumber = row;
          FieldNumber = field;
          FLogger.Debug(Format(u"ReadTable %d %d %d", TableNumber, RowNumber, FieldNumber));
          Check(ReadTable());
          TField& cell = table.Fields().Add({.Table = TableNumber,
                                             .Row = row,
                                             .Number = field,
                                             .Name = GetTableName(FieldName),
                                             .Size = FieldSize,
                                             .FieldType = FieldType ? 1 : 0,
                                             .MinValue = MinValueOfField,
                                             .MaxValue = MaxValueOfField});
          cell.SetValue(ValueOfFieldString);
        }
      }
    }
    TCsvPrinterTableFormat().SaveToFile(FileName, tables);
    return ClearResult();
  });
}

int TFiscalPrinter::WriteFields(const TPrinterTable& Table) {
  const TFields& fields = Table.Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    const TField& field = fields.Items(i);
    TableNumber = field.Data().Table;
    RowNumber = field.Data().Row;
    FieldNumber = field.Data().Number;
    const int read = ReadTable();
    if (read < 0) return read;
    const QString current = read > 0
                                ? Format(u"%s %d %s", GetRes(u"Ошибка чтения"), read, ResultCodeDescription)
                                : ValueOfFieldString;
    if (field.Value() == current) continue;
    ValueOfFieldString = field.Value();
    ValueOfFieldInteger = GetValueOfFieldInteger64();
    if (IsSecretField(field.Data())) {
      FLogger.Debug(Format(u"WriteTable %d, %d, %d, ****, ****", TableNumber, RowNumber, FieldNumber));
    } else {
      FLogger.Debug(Format(u"WriteTable %d, %d, %d, %d, %s", TableNumber, RowNumber, FieldNumber,
                           ValueOfFieldInteger, ValueOfFieldString));
    }
    const int written = WriteTable();
    if (written == kNoHardware) return written;
    if (written != 0) {
      FLogger.Error(u"Error writing table "_s + QString::number(written) + u", "_s + ResultCodeDescription);
    }
  }
  return 0;
}

int TFiscalPrinter::ImportTables() {
  return Guarded([&] {
    TPrinterTables tables;
    EnumTables(tables);
    FLogger.Debug(u"Import tables from "_s + FileName);
    if (!FileExists(FileName)) RaiseError(kFileNotFound, GetRes(u"Файл не найден"));
    TCsvPrinterTableFormat().LoadFromFile(FileName, tables);
    FLogger.Debug(u"Tables count = "_s + QString::number(tables.Count()));
    for (int t = 0; t < tables.Count(); ++t) {
      const TPrinterTable& table = tables.Items(t);
      if (!table.Selected) continue;
      const int result = WriteFields(table);
      // A lost link ends the import with its code: the tables after it were not written.
      if (result < 0) return result;
    }
    return ClearResult();
  });
}

}  // namespace tillon::driver
