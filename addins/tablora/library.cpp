#include "addins/tablora/library.h"

#include <cstdlib>

namespace tillon::tablora {

int CSQLiteLibrary::Open(const QString& file_name) {
  auto entry = std::make_shared<Entry>(sqlite_);
  if (const int code = entry->connection.Open(file_name); code != SQLITE_OK) return -std::abs(code);

  const std::lock_guard lock(table_mutex_);
  int handle = 1;
  while (table_.contains(handle)) ++handle;
  table_.emplace(handle, std::move(entry));
  return handle;
}

int CSQLiteLibrary::Close(int handle) {
  const std::shared_ptr<Entry> entry = Take(handle);
  if (!entry) return kStaleHandle;
  const std::lock_guard lock(entry->mutex);
  return entry->connection.Close();
}

std::shared_ptr<CSQLiteLibrary::Entry> CSQLiteLibrary::Find(int handle) {
  const std::lock_guard lock(table_mutex_);
  const auto found = table_.find(handle);
  return found == table_.end() ? nullptr : found->second;
}

std::shared_ptr<CSQLiteLibrary::Entry> CSQLiteLibrary::Take(int handle) {
  const std::lock_guard lock(table_mutex_);
  const auto node = table_.extract(handle);
  return node ? node.mapped() : nullptr;
}

}  // namespace tillon::tablora
