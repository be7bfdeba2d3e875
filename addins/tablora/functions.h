#pragma once

#include <sqlite3.h>

#include "platform/io/library.h"
#include "platform/storage/loaded_sqlite.h"

namespace tillon::tablora {

// The functions that a library must export to be used. Nothing here is linked against SQLite: its
// header only gives the signatures. A database is opened through the platform's door, which opens
// it with the library's own functions beneath its held folder.
struct SQLiteFunctions {
  // Raises LibraryError when one of them is missing.
  explicit SQLiteFunctions(const SharedLibrary& library);

  LoadedSqlite opener;
  decltype(&sqlite3_close) close;
  decltype(&sqlite3_exec) exec;
  decltype(&sqlite3_prepare) prepare;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_bind_double) bind_double;
  decltype(&sqlite3_bind_blob) bind_blob;
  decltype(&sqlite3_bind_null) bind_null;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_column_double) column_double;
  decltype(&sqlite3_column_blob) column_blob;
  decltype(&sqlite3_column_bytes) column_bytes;
};

}  // namespace tillon::tablora
