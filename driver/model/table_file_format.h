// Table files: device tables saved to a file and loaded back into the tables of a device, so that
// an engineer can keep, compare and copy a register's settings.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "driver/model/printer_tables.h"

namespace tillon::driver {

// The most that a file of tables to load may hold: every field of the register's 255 tables, many
// times over. A larger file raises SystemError of a file too large.
inline constexpr qsizetype kMostTableFile = 16 * 1024 * 1024;

class TPrinterTableFormat {
 public:
  virtual ~TPrinterTableFormat() = default;
  virtual QString Extension() const = 0;
  // A file-dialog filter: a description, the mask and a closing bar.
  virtual QString FilterString() const = 0;
  virtual void SaveToFile(const QString& file_name, const TPrinterTables& tables) const = 0;
  virtual void LoadFromFile(const QString& file_name, TPrinterTables& tables) const = 0;
};

class TPrinterTableFormats {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
  // Raises "Неверный индекс формата файла" for an invalid index.
  TPrinterTableFormat& Items(int index) const;
  TPrinterTableFormat& Add(std::unique_ptr<TPrinterTableFormat> format);
  void Clear() { list_.clear(); }

 private:
  std::vector<std::unique_ptr<TPrinterTableFormat>> list_;
};

// Comma-separated lines in the ANSI code page: "/// " header lines, then for each selected table a
// title and a column comment and one line per cell:
//   table,row,field,size,type,min,max,'name','value'
// A name or value holding an apostrophe has each of them doubled inside its apostrophes, which
// reads back whole here and in any CSV reader told that the quote character is the apostrophe.
class TCsvPrinterTableFormat : public TPrinterTableFormat {
 public:
  QString Extension() const override;
  QString FilterString() const override;
  // Replaces the file in one step, making missing folders of its path.
  void SaveToFile(const QString& file_name, const TPrinterTables& tables) const override;
  // Into the tables the collection holds: a missing file changes nothing; otherwise every table
  // loses its cells and is unselected, and each row of a known table adds a cell to it and
  // selects it. A row whose number column is no integer raises after the rows before it.
  void LoadFromFile(const QString& file_name, TPrinterTables& tables) const override;
};

// The n-th field of a line, counted from 1, without its quotes; the whole line when it has fewer.
QString GetCsvString(QStringView line, int n);

}  // namespace tillon::driver
