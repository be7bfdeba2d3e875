#include "platform/storage/sqlite.h"

#include <sqlite3.h>

#include "platform/core/text.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

void Require(sqlite3* database, int code) {
  if (code != SQLITE_OK) throw SqliteError(QString::fromUtf8(sqlite3_errmsg(database)), code);
}

int OpenFlags(Database::Mode mode) {
  if (mode == Database::Mode::kReadOnly) return SQLITE_OPEN_READONLY;
  return SQLITE_OPEN_READWRITE | (mode == Database::Mode::kCreate ? SQLITE_OPEN_CREATE : 0);
}

}  // namespace

SqliteError::SqliteError(QStringView message, int code) : Error(message), code_(code) {}
SqliteError::~SqliteError() = default;

Statement::Statement(sqlite3_stmt* handle) : handle_(handle, sqlite3_finalize) {}

void Statement::Check(int code) const { Require(sqlite3_db_handle(handle_.get()), code); }

void Statement::Bind(int index, std::nullptr_t) { Check(sqlite3_bind_null(handle_.get(), index)); }
void Statement::Bind(int index, int64_t value) { Check(sqlite3_bind_int64(handle_.get(), index, value)); }
void Statement::Bind(int index, double value) { Check(sqlite3_bind_double(handle_.get(), index, value)); }

void Statement::Bind(int index, QStringView value) {
  const QByteArray text = value.toUtf8();
  Check(sqlite3_bind_text64(handle_.get(), index, text.constData(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void Statement::Bind(int index, const QByteArray& value) {
  Check(sqlite3_bind_blob64(handle_.get(), index, value.constData(), value.size(), SQLITE_TRANSIENT));
}

bool Statement::Step() {
  const int code = sqlite3_step(handle_.get());
  if (code != SQLITE_ROW && code != SQLITE_DONE) Check(code);
  return code == SQLITE_ROW;
}

// What sqlite3_reset returns is the last step's failure, which Step has raised already.
void Statement::Reset() {
  sqlite3_reset(handle_.get());
  sqlite3_clear_bindings(handle_.get());
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL; }
int64_t Statement::Integer(int column) const { return sqlite3_column_int64(handle_.get(), column); }
double Statement::Double(int column) const { return sqlite3_column_double(handle_.get(), column); }

QString Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
  return QString::fromUtf8(text, sqlite3_column_bytes(handle_.get(), column));
}

QByteArray Statement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_.get(), column));
  return QByteArray(bytes, sqlite3_column_bytes(handle_.get(), column));
}

Database::Database(QStringView path, Mode mode, Milliseconds busy_timeout)
    : handle_(nullptr, sqlite3_close_v2) {
  // SQLite would take the empty name for a temporary database and lose all that is written to it.
  if (path.isEmpty()) throw SqliteError(u"The database file is not named", SQLITE_CANTOPEN);
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(NativePath(path).toUtf8().constData(), &handle, OpenFlags(mode), nullptr);
  handle_.reset(handle);
  Require(handle, code);
  sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
}

Statement Database::Compile(QStringView sql) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* handle = nullptr;
  const char* rest = nullptr;
  Require(handle_.get(), sqlite3_prepare_v2(handle_.get(), text.constData(), -1, &handle, &rest));
  Statement statement(handle);
  if (!handle || !QByteArray(rest).trimmed().isEmpty()) {
    throw SqliteError(u"Exactly one SQL statement is expected", SQLITE_MISUSE);
  }
  return statement;
}

void Database::ExecuteScript(QStringView sql) {
  Require(handle_.get(), sqlite3_exec(handle_.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

int Database::Changes() const { return sqlite3_changes(handle_.get()); }

Transaction::Transaction(Database& database) : database_(database) { database_.Execute(u"BEGIN IMMEDIATE"); }

// After some errors SQLite has rolled back by itself, so a failure here means nothing.
Transaction::~Transaction() {
  if (!committed_) sqlite3_exec(database_.handle_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  database_.Execute(u"COMMIT");
  committed_ = true;
}

}  // namespace tillon
