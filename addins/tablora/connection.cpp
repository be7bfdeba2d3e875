#include "addins/tablora/connection.h"

#include <algorithm>
#include <utility>

#include "platform/core/text.h"
#include "platform/storage/beneath.h"

namespace tillon::tablora {
namespace {

constexpr int kUpToNul = -1;

}  // namespace

CSQLiteConnection::CSQLiteConnection(const SQLiteFunctions& sqlite) : sqlite_(sqlite) {}

CSQLiteConnection::~CSQLiteConnection() { Close(); }

int CSQLiteConnection::Open(const QString& file_name) {
  const int code = sqlite_.opener.Open(file_name, &database_, folder_);
  if (code != SQLITE_OK) return code;
  // A client's threads reach one file through several connections. The pragma asks for no export
  // beyond those in SQLiteFunctions.
  return Exec(u"PRAGMA busy_timeout = 5000"_s);
}

int CSQLiteConnection::Close() {
  FinalizeStatement();
  const int code = sqlite_.close(std::exchange(database_, nullptr));
  // A database that refused to close still names its files beneath the folder's descriptor, which
  // must then never pass to another folder.
  if (code == SQLITE_OK) {
    folder_.reset();
  } else {
    (void)folder_.release();
  }
  return code;
}

int CSQLiteConnection::Exec(const QString& query) {
  return sqlite_.exec(database_, query.toUtf8().constData(), nullptr, nullptr, nullptr);
}

int CSQLiteConnection::PrepareStatement(const QString& query) {
  FinalizeStatement();
  return sqlite_.prepare(database_, query.toUtf8().constData(), kUpToNul, &statement_, nullptr);
}

int CSQLiteConnection::BindText(int parameter, const QString& value) {
  return sqlite_.bind_text(statement_, parameter, value.toUtf8().constData(), kUpToNul, SQLITE_TRANSIENT);
}

int CSQLiteConnection::BindInt64(int parameter, int64_t value) {
  return sqlite_.bind_int64(statement_, parameter, value);
}

int CSQLiteConnection::BindDouble(int parameter, double value) {
  return sqlite_.bind_double(statement_, parameter, value);
}

int CSQLiteConnection::BindNull(int parameter) { return sqlite_.bind_null(statement_, parameter); }

int CSQLiteConnection::BindBlob(int parameter, const QString& hexadecimal) {
  const auto is_hex = [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  if (hexadecimal.size() % 2 != 0 || !std::ranges::all_of(hexadecimal, is_hex)) return SQLITE_MISMATCH;
  // A null pointer would bind NULL, so an empty blob is bound from the empty array's own buffer.
  const QByteArray bytes = QByteArray::fromHex(hexadecimal.toLatin1());
  return sqlite_.bind_blob(statement_, parameter, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

int CSQLiteConnection::Step() { return sqlite_.step(statement_); }

QString CSQLiteConnection::ColumnText(int column) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite_.column_text(statement_, column)));
}

int64_t CSQLiteConnection::ColumnInt64(int column) { return sqlite_.column_int64(statement_, column); }

double CSQLiteConnection::ColumnDouble(int column) { return sqlite_.column_double(statement_, column); }

QString CSQLiteConnection::ColumnBlob(int column) {
  // The pointer is taken before the size, as SQLite asks.
  const auto* bytes = static_cast<const char*>(sqlite_.column_blob(statement_, column));
  const int size = sqlite_.column_bytes(statement_, column);
  return QString::fromLatin1(QByteArray(bytes, bytes ? size : 0).toHex().toUpper());
}

void CSQLiteConnection::FinalizeStatement() { sqlite_.finalize(std::exchange(statement_, nullptr)); }

}  // namespace tillon::tablora
