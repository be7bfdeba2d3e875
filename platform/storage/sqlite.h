// The system's SQLite. Every failure raises SqliteError. One thread at a time uses a Database and
// its statements.
#pragma once

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstdint>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tillon {

class SqliteError : public Error {
 public:
  SqliteError(QStringView message, int code);
  ~SqliteError() override;

  // SQLite's primary result code.
  int Code() const { return code_; }

 private:
  int code_;
};

class Statement {
 public:
  // Parameters count from 1. A text is never bound as NULL, nor is a byte string, which is a blob.
  void Bind(int index, std::nullptr_t);
  void Bind(int index, int64_t value);
  void Bind(int index, std::integral auto value) { Bind(index, static_cast<int64_t>(value)); }
  void Bind(int index, double value);
  void Bind(int index, QStringView value);
  void Bind(int index, const QByteArray& value);

  // Rewinds the statement and binds its parameters in order.
  template <class... Values>
  Statement& BindAll(const Values&... values) {
    Reset();
    [[maybe_unused]] int index = 0;
    (Bind(++index, values), ...);
    return *this;
  }

  // True when a row is ready, false when the statement has run to its end.
  bool Step();
  // Rewinds the statement and sets its parameters to NULL.
  void Reset();

  // Columns count from 0. NULL reads as 0 or empty.
  bool IsNull(int column) const;
  int64_t Integer(int column) const;
  double Double(int column) const;
  QString Text(int column) const;
  QByteArray Blob(int column) const;

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* handle);
  void Check(int code) const;

  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> handle_;
};

class HeldFolder;

class Database {
 public:
  enum class Mode { kCreate, kExisting, kReadOnly };

  // `path` takes either separator, or is ":memory:". A statement waits up to `busy_timeout` of real
  // time for another connection's lock.
  // The file and its journal are reached beneath its folder, held as the platform's file calls hold
  // one, and only when they are regular files: never through a link that another account could have
  // put on the way or at their names, nor a pipe.
  explicit Database(QStringView path, Mode mode = Mode::kCreate, Milliseconds busy_timeout = 10s);
  ~Database();
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;

  // One statement with `values` bound to its parameters, ready for Step.
  template <class... Values>
  Statement Prepare(QStringView sql, const Values&... values) {
    Statement statement = Compile(sql);
    statement.BindAll(values...);
    return statement;
  }

  // Runs one statement to its end.
  template <class... Values>
  void Execute(QStringView sql, const Values&... values) {
    Statement statement = Prepare(sql, values...);
    while (statement.Step()) {
    }
  }

  // Runs any number of statements that have no parameters.
  void ExecuteScript(QStringView sql);

  // The rows that the last INSERT, UPDATE or DELETE touched.
  int Changes() const;

 private:
  friend class Transaction;
  Statement Compile(QStringView sql);

  // The database's folder, which its files are reached beneath for as long as it is open. Declared
  // first, so that it is closed after the connection.
  std::unique_ptr<HeldFolder> folder_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle_;
};

// Takes the write lock at once, and rolls back unless committed. Transactions do not nest.
class [[nodiscard]] Transaction {
 public:
  explicit Transaction(Database& database);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void Commit();

 private:
  Database& database_;
  bool committed_ = false;
};

}  // namespace tillon
