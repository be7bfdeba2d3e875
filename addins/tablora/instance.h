#pragma once

#include <memory>
#include <mutex>

#include "addins/tablora/library.h"
#include "addins/tablora/log.h"

namespace tillon::tablora {

// What all SQLite3 objects of a process share: the log and the library with its handles. Made at
// first use and destroyed at exit. Any thread may call.
class CSQLiteInstance {
 public:
  static CSQLiteInstance& Get();

  // Loads the library beside the module or, when there is none, the system's. A failure is logged,
  // and the next call tries again.
  void LoadSqliteLibrary();

  // Null while the library is not loaded. Once loaded it stays.
  CSQLiteLibrary* Library();
  spdlog::logger& Log() { return log_; }

 private:
  CSQLiteInstance();
  ~CSQLiteInstance();

  const QString module_path_;
  const LogSettings log_settings_;
  spdlog::logger module_log_;
  spdlog::logger log_;
  std::mutex library_mutex_;
  std::unique_ptr<CSQLiteLibrary> library_;
};

}  // namespace tillon::tablora
