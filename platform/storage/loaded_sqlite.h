// The opening of databases by a SQLite library that a module loads at run time and calls by name
// itself, as Database opens one of the system's.
#pragma once

#include <QStringView>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_vfs;

namespace tillon {

class HeldFolder;

class LoadedSqlite {
 public:
  // The library's exports, each found by `find` by its name, which raises when it has none: opening
  // needs "sqlite3_open_v2", "sqlite3_vfs_find" and "sqlite3_vfs_register". Copied freely; the
  // library stays loaded for as long as any copy is used.
  explicit LoadedSqlite(const std::function<void*(const char* name)>& find);

  // Opens the database at `path` (either separator) for reading and writing, made when missing, as
  // the library's sqlite3_open does, and returns SQLite's result code. The file and its journals are
  // reached beneath their folder, held in `folder` until the caller has closed the database (with
  // the library's own sqlite3_close, which `database` needs even after a failure when it is set),
  // and only as the regular files looked at there: never through a link that another account could
  // have put on the way or at their names, nor as a pipe or a device. A path refused so gives
  // SQLITE_CANTOPEN, with no database. An empty path and ":memory:" are the library's temporary
  // databases, as they are to sqlite3_open.
  int Open(QStringView path, sqlite3** database, std::unique_ptr<HeldFolder>& folder) const;

 private:
  int (*open_)(const char*, sqlite3**, int, const char*);
  const char* vfs_;  // the held file system's name, registered with that library
};

}  // namespace tillon
