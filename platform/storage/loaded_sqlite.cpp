#include "platform/storage/loaded_sqlite.h"

#include <sqlite3.h>

#include <map>
#include <mutex>

#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/held_vfs.h"

namespace tillon {
namespace {

// The held file system over each library's own default one, registered once with that library
// under a name of its own (the system's library, which Database registers its own with, may be
// this very one), and kept for as long as the process runs, as the library is.
const char* HeldVfsOf(sqlite3_vfs* (*vfs_find)(const char*), int (*vfs_register)(sqlite3_vfs*, int)) {
  static std::mutex mutex;
  static std::map<sqlite3_vfs*, std::pair<std::unique_ptr<sqlite3_vfs>, std::string>> registered;
  const std::lock_guard lock(mutex);
  sqlite3_vfs* system = vfs_find(nullptr);
  if (!system) return nullptr;
  auto found = registered.find(system);
  if (found == registered.end()) {
    auto name = "tillon-held-" + std::to_string(registered.size() + 1);
    auto vfs = std::make_unique<sqlite3_vfs>(HeldVfsOver(system, nullptr));
    found = registered.emplace(system, std::pair{std::move(vfs), std::move(name)}).first;
    found->second.first->zName = found->second.second.c_str();
    if (vfs_register(found->second.first.get(), 0) != SQLITE_OK) {
      registered.erase(found);
      return nullptr;
    }
  }
  return found->second.first->zName;
}

}  // namespace

LoadedSqlite::LoadedSqlite(const std::function<void*(const char* name)>& find)
    : open_(reinterpret_cast<decltype(open_)>(find("sqlite3_open_v2"))),
      vfs_(HeldVfsOf(reinterpret_cast<sqlite3_vfs* (*)(const char*)>(find("sqlite3_vfs_find")),
                     reinterpret_cast<int (*)(sqlite3_vfs*, int)>(find("sqlite3_vfs_register")))) {}

int LoadedSqlite::Open(QStringView path, sqlite3** database, std::unique_ptr<HeldFolder>& folder) const {
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  *database = nullptr;
  folder.reset();
  if (path.isEmpty() || path == u":memory:")
    return open_(path.toUtf8().constData(), database, kFlags, nullptr);
  if (!vfs_) return SQLITE_CANTOPEN;
  QByteArray name;
  try {
    QString file;
    folder = HoldFolderOfFile(path, file);
    name = HeldDatabaseName(*folder, file);
  } catch (const std::exception&) {
    folder.reset();
    return SQLITE_CANTOPEN;
  }
  return open_(name.constData(), database, kFlags, vfs_);
}

}  // namespace tillon
