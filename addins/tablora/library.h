#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "addins/tablora/connection.h"

namespace tillon::tablora {

// The result of a call on a handle that is not open.
inline constexpr int kStaleHandle = -10001;

// A loaded SQLite library and the connections opened through it, named by handles. Any thread may
// call. Calls on one handle take turns, and one that waits for a busy database holds up no other
// handle.
class CSQLiteLibrary {
 public:
  // Raises LibraryError when the library lacks a function.
  explicit CSQLiteLibrary(const SharedLibrary& library) : sqlite_(library) {}

  // The smallest free handle from 1 up, or SQLite's code negated.
  int Open(const QString& file_name);
  int Close(int handle);

  // Calls `operation` on the handle's connection. A stale handle gives kStaleHandle, or the empty text.
  template <class Result, class... Parameters, class... Arguments>
  Result Call(int handle, Result (CSQLiteConnection::*operation)(Parameters...),
              const Arguments&... arguments) {
    if (const std::shared_ptr<Entry> entry = Find(handle)) {
      const std::lock_guard lock(entry->mutex);
      if (entry->connection.IsOpen()) return std::invoke(operation, entry->connection, arguments...);
    }
    if constexpr (std::is_arithmetic_v<Result>) {
      return kStaleHandle;
    } else {
      return {};
    }
  }

 private:
  struct Entry {
    explicit Entry(const SQLiteFunctions& sqlite) : connection(sqlite) {}

    std::mutex mutex;
    CSQLiteConnection connection;  // closed when another thread's Close came first
  };

  std::shared_ptr<Entry> Find(int handle);
  std::shared_ptr<Entry> Take(int handle);

  const SQLiteFunctions sqlite_;
  std::mutex table_mutex_;
  std::unordered_map<int, std::shared_ptr<Entry>> table_;
};

}  // namespace tillon::tablora
