#include "addins/tablora/functions.h"

namespace tillon::tablora {

SQLiteFunctions::SQLiteFunctions(const SharedLibrary& library)
    : opener([&](const char* name) { return library.Require<void*>(name); }) {
  const auto bind = [&]<class Function>(Function*& function, const char* name) {
    function = library.Require<Function>(name);
  };
  // Required still, so that the libraries refused and loaded are those they always were.
  (void)library.Require<void*>("sqlite3_open");
  bind(close, "sqlite3_close");
  bind(exec, "sqlite3_exec");
  bind(prepare, "sqlite3_prepare");
  bind(bind_text, "sqlite3_bind_text");
  bind(bind_int64, "sqlite3_bind_int64");
  bind(bind_double, "sqlite3_bind_double");
  bind(bind_blob, "sqlite3_bind_blob");
  bind(bind_null, "sqlite3_bind_null");
  bind(step, "sqlite3_step");
  bind(finalize, "sqlite3_finalize");
  bind(column_text, "sqlite3_column_text");
  bind(column_int64, "sqlite3_column_int64");
  bind(column_double, "sqlite3_column_double");
  bind(column_blob, "sqlite3_column_blob");
  bind(column_bytes, "sqlite3_column_bytes");
}

}  // namespace tillon::tablora
