/*
 * Finds or creates the mutex for a name under a briefly held map lock, then runs the body under
 * that mutex alone.
 */
#include "platform/core/process_lock.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tillon {

void WithProcessLock(std::string_view name, const std::function<void()>& body) {
  static std::mutex names_lock;
  static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks;
  std::mutex* lock = nullptr;
  {
    const std::scoped_lock guard(names_lock);
    auto found = locks.find(name);
    if (found == locks.end()) found = locks.emplace(std::string(name), std::make_unique<std::mutex>()).first;
    // Entries are never erased, so the pointer outlives the guard.
    lock = found->second.get();
  }
  const std::scoped_lock guard(*lock);
  body();
}

}  // namespace tillon
