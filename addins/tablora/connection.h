#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "addins/tablora/functions.h"

namespace tillon {
class HeldFolder;
}

namespace tillon::tablora {

// One database and its one current statement, for one thread at a time. An `int` result is SQLite's
// result code. Parameters count from 1 and columns from 0. Text that is not valid Unicode is
// converted with replacement characters.
class CSQLiteConnection {
 public:
  explicit CSQLiteConnection(const SQLiteFunctions& sqlite);
  CSQLiteConnection(const CSQLiteConnection&) = delete;
  CSQLiteConnection& operator=(const CSQLiteConnection&) = delete;
  ~CSQLiteConnection();

  // The file is reached as the platform's door reaches a database: beneath its held folder, never
  // through a link that another account could have put on the way or at its name, nor as a pipe or
  // a device; such a name gives SQLITE_CANTOPEN.
  int Open(const QString& file_name);
  int Close();
  bool IsOpen() const { return database_ != nullptr; }

  int Exec(const QString& query);
  // The previous statement goes even when this one fails.
  int PrepareStatement(const QString& query);

  // With no statement these give SQLITE_MISUSE.
  int BindText(int parameter, const QString& value);
  int BindInt64(int parameter, int64_t value);
  int BindDouble(int parameter, double value);
  int BindNull(int parameter);
  // A blob travels in a text as hexadecimal digits, two to a byte, of either case ("" is a blob of
  // no bytes): the one form that carries every byte both ways. Any other text binds nothing and
  // gives SQLITE_MISMATCH, so that a row is never written with a value silently lost.
  int BindBlob(int parameter, const QString& hexadecimal);
  int Step();

  // Empty or zero for NULL, and when there is no row.
  QString ColumnText(int column);
  int64_t ColumnInt64(int column);
  double ColumnDouble(int column);
  // The column's bytes as upper-case hexadecimal digits, as BindBlob takes them; SQLite's own
  // conversion gives the bytes of a text column as UTF-8 and those of a number as its text.
  QString ColumnBlob(int column);

 private:
  void FinalizeStatement();

  const SQLiteFunctions sqlite_;
  // The database's folder, which its files are reached beneath for as long as it is open.
  std::unique_ptr<HeldFolder> folder_;
  sqlite3* database_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace tillon::tablora
