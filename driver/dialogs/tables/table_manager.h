// The engine of the device-table windows, with no widget of its own: it finds the register's tables,
// reads and writes whole tables, the selected ones or single cells, resets them, and keeps them in
// CSV and INI table files. Long operations step a progress that its host supplies and ask the user
// after a failed step; fields that the register refused are kept in a write report.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "driver/automation/fiskora49_members.h"
#include "driver/automation/table_writer.h"
#include "driver/model/table_file_format.h"

namespace tillon::driver::dialogs {

// The progress window of a long operation, as the manager sees it.
class TableProgress {
 public:
  virtual ~TableProgress() = default;
  virtual void StartProgress(QStringView caption, int max) = 0;
  // Advances the bar and lets the user's click on the stop button through.
  virtual void StepProgress() = 0;
  virtual void StopProgress() = 0;
  virtual bool StopFlag() const = 0;
  virtual void ClearStopFlag() = 0;
};

struct TTableReportItem {
  int32_t TableNumber = 0;
  int32_t RowNumber = 0;
  int32_t FieldNumber = 0;
  QString CurrentValue;
  QString NewValue;
  QString ErrorText;
};

class TTableReport {
 public:
  void Add(TTableReportItem item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  const TTableReportItem& GetItem(int index) const { return items_.at(index); }
  // Fixed-width columns in the ANSI code page; the file is replaced whole.
  void SaveToFile(const QString& file_name) const;
  QString Text() const;

 private:
  std::vector<TTableReportItem> items_;
};

// A private-profile file: a section per table by its number, a key "row.field" per value, strings
// in double quotes, and the section "Структура" with the names and limits, which loading ignores.
class TIniPrinterTableFormat : public TPrinterTableFormat {
 public:
  QString Extension() const override { return u".txt"_s; }
  QString FilterString() const override { return u"Файлы таблиц (*.txt)|*.txt|"_s; }
  // Replaces the file only when the whole of it is written.
  void SaveToFile(const QString& file_name, const TPrinterTables& tables) const override;
  void LoadFromFile(const QString& file_name, TPrinterTables& tables) const override;
};

class TTableManager {
 public:
  // `version` is the driver module's file version, for the header of table files.
  TTableManager(ITableWriter& driver, QString version);

  // The progress window; none in test mode.
  void SetProgress(TableProgress* progress) { progress_ = progress; }

  // False when the user stopped.
  bool ReadTableDefs();
  bool ReadTable(TPrinterTable& table);
  bool ReadSelected();
  bool WriteSelected();

  // One cell, or the register's table reset; a failure raises the driver's error. A number field
  // is written only with a whole number: any other text raises before anything is sent.
  void ReadField(TField& field);
  void WriteField(TField& field, const QString& text);
  void InitTables();

  void LoadFromFile(const QString& file_name, int format);
  void SaveToFile(const QString& file_name, int format);
  // The filters of the formats joined, CSV first.
  QString GetFileFilter() const;
  QString GetExtension(int format) const;

  bool GetIsEmpty() const;
  void ClearFields();
  // Reads the model and status; the four lines of a file's header, each written ended by CR LF. Sets FileName
  // to the name offered for a save.
  QStringList ReadTablesHeader();
  int GetSelectedStepCount() const;

  TPrinterTables& Tables() { return tables_; }
  TTableReport& TableReport() { return report_; }
  QString FileName;
  // No progress, and a failed step raises instead of asking.
  bool TestMode = false;

 private:
  bool CheckStopFlag();
  // Whether to go on after a failed step.
  bool ShowError();
  void Check(int code);
  bool ReadFields(TPrinterTable& table);
  bool WriteFields(TPrinterTable& table);
  // The field's error when its value is no whole number, to be reported in place of a write.
  std::optional<QString> NoWholeNumber(const TField& field) const;
  // Runs `body` with the progress window `caption` of `max` steps shown, hidden again however
  // `body` ends.
  bool WithProgress(QStringView caption, int max, const std::function<bool()>& body);
  // `each` on every selected table, in order, under the progress window; false at the first that
  // did not go through.
  bool EachSelected(QStringView caption, bool (TTableManager::*each)(TPrinterTable&));
  void Step();

  ITableWriter& driver_;
  QString version_;
  TableProgress* progress_ = nullptr;
  TPrinterTables tables_;
  TPrinterTableFormats formats_;
  TTableReport report_;
};

// A table or field name as the register reports it: trimmed, cut at a NUL, and in lower case with
// its first letter capital.
QString NormalizeName(const QString& name);

// The object's own members behind the table interface, for a module that holds only its dispatch.
class DriverTableWriter : public ITableWriter {
 public:
  explicit DriverTableWriter(IFiskora49 driver) : d_(std::move(driver)) {}

  int32_t GetTableNumber() override { return d_.Get(fiskora::TableNumber); }
  void SetTableNumber(int32_t value) override { d_.Set(fiskora::TableNumber, value); }
  int32_t GetFieldNumber() override { return d_.Get(fiskora::FieldNumber); }
  void SetFieldNumber(int32_t value) override { d_.Set(fiskora::FieldNumber, value); }
  int32_t GetRowNumber() override { return d_.Get(fiskora::RowNumber); }
  void SetRowNumber(int32_t value) override { d_.Set(fiskora::RowNumber, value); }
  int32_t GetResultCode() override { return d_.Get(fiskora::ResultCode); }
  QString GetResultCodeDescription() override { return d_.Get(fiskora::ResultCodeDescription); }
  QString GetTableName() override { return d_.Get(fiskora::TableName); }
  QString GetFieldName() override { return d_.Get(fiskora::FieldName); }
  int32_t GetFieldSize() override { return d_.Get(fiskora::FieldSize); }
  bool GetFieldType() override { return d_.Get(fiskora::FieldType); }
  int32_t GetMAXValueOfField() override { return d_.Get(fiskora::MAXValueOfField); }
  int32_t GetMINValueOfField() override { return d_.Get(fiskora::MINValueOfField); }
  int32_t GetValueOfFieldInteger() override { return d_.Get(fiskora::ValueOfFieldInteger); }
  void SetValueOfFieldInteger(int32_t value) override { d_.Set(fiskora::ValueOfFieldInteger, value); }
  QString GetValueOfFieldString() override { return d_.Get(fiskora::ValueOfFieldString); }
  void SetValueOfFieldString(const QString& value) override { d_.Set(fiskora::ValueOfFieldString, value); }
  QString GetSerialNumber() override { return d_.Get(fiskora::SerialNumber); }
  void SetSerialNumber(const QString& value) override { d_.Set(fiskora::SerialNumber, value); }
  DateTime GetECRSoftDate() override { return d_.Get(fiskora::ECRSoftDate); }
  QString GetECRSoftVersion() override { return d_.Get(fiskora::ECRSoftVersion); }
  int32_t GetECRBuild() override { return d_.Get(fiskora::ECRBuild); }
  QString GetUDescription() override { return d_.Get(fiskora::UDescription); }
  int32_t ReadTable() override { return d_.Call(fiskora::ReadTable); }
  int32_t WriteTable() override { return d_.Call(fiskora::WriteTable); }
  int32_t GetTableStruct() override { return d_.Call(fiskora::GetTableStruct); }
  int32_t InitTable() override { return d_.Call(fiskora::InitTable); }
  int32_t GetECRStatus() override { return d_.Call(fiskora::GetECRStatus); }
  int32_t GetDeviceMetrics() override { return d_.Call(fiskora::GetDeviceMetrics); }

 private:
  IFiskora49 d_;
};

}  // namespace tillon::driver::dialogs
