/*
 * Builds a lock known by name from two layers. Within the process, a table gives all live objects
 * of a name one `Shared`, whose mutex and `owner` settle which thread may go on; that thread then
 * takes the lock file against other processes. `depth` counts the holds of all objects together
 * and `taken_` those of one object, so an object gives back just its own.
 */
#include "platform/storage/locks.h"

#include <QCryptographicHash>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon {
namespace {

constexpr Milliseconds kRetryPause = 5ms;
constexpr qsizetype kLongestReadableName = 200;

// The attempt comes before the look at the clock, so a zero timeout still tries once, and a last
// try follows the final, shortened sleep.
template <class Attempt>
bool RetryFor(Milliseconds timeout, Attempt attempt) {
  const Deadline deadline = Deadline::After(timeout);
  while (!attempt()) {
    if (deadline.Passed()) return false;
    Sleep(std::min(kRetryPause, deadline.Remaining()));
  }
  return true;
}

// Percent-encoding leaves no separator in the stem, so "a/b" becomes the single name "a%2Fb.lock".
// A stem over 200 bytes is replaced by its hash of 64 hex digits.
QString LockPath(QStringView name) {
  QByteArray stem = name.toUtf8().toPercentEncoding();
  if (stem.size() > kLongestReadableName)
    stem = QCryptographicHash::hash(stem, QCryptographicHash::Sha256).toHex();
  return JoinPath(StateFolder(), u"locks/" + QString::fromLatin1(stem) + u".lock");
}

}  // namespace

bool FileLock::TryLock(Milliseconds timeout) {
  return RetryFor(timeout, [this] { return TryLockNow(); });
}

// What the objects of one name share within the process. A thread first becomes `owner`, and only
// the owner competes with other processes for `file`.
struct NamedLock::Shared {
  explicit Shared(QStringView path) : file(path) {}

  static std::shared_ptr<Shared> Open(const QString& path) {
    static std::mutex table_mutex;
    static std::map<QString, std::weak_ptr<Shared>> table;
    const std::lock_guard guard(table_mutex);
    std::erase_if(table, [](const auto& row) { return row.second.expired(); });
    // The lookup adds an empty row when there is none; should the making below throw, a later call
    // sweeps that row away as expired.
    if (auto shared = table[path].lock()) return shared;
    MakeFolders(FolderOf(path));
    auto shared = std::make_shared<Shared>(path);
    table[path] = shared;
    return shared;
  }

  // Called with `mutex` held.
  void Release(int times) {
    depth -= times;
    if (depth > 0) return;
    file.Unlock();
    owner = {};
    freed.notify_one();
  }

  FileLock file;
  std::mutex mutex;
  std::condition_variable freed;
  std::thread::id owner;
  int depth = 0;
};

NamedLock::NamedLock(QStringView name) : shared_(Shared::Open(LockPath(name))) {}

NamedLock::~NamedLock() {
  const std::lock_guard guard(shared_->mutex);
  // The owning thread is not asked for, so the holds go back whichever thread destroys the object.
  if (taken_ > 0) shared_->Release(taken_);
}

void NamedLock::Lock() { Acquire(Wait::kForever); }

bool NamedLock::TryLock(Milliseconds timeout) {
  return RetryFor(timeout, [this] { return Acquire(Wait::kNo); });
}

void NamedLock::Unlock() {
  const std::lock_guard guard(shared_->mutex);
  if (taken_ == 0 || shared_->owner != std::this_thread::get_id()) return;
  --taken_;
  shared_->Release(1);
}

bool NamedLock::Acquire(Wait wait) {
  Shared& shared = *shared_;
  std::unique_lock guard(shared.mutex);
  if (shared.owner != std::this_thread::get_id()) {
    const auto is_free = [&] { return shared.owner == std::thread::id(); };
    if (wait == Wait::kNo && !is_free()) return false;
    shared.freed.wait(guard, is_free);
    shared.owner = std::this_thread::get_id();

    // The mutex is let go while the file is waited for, so other threads' tries fail at once
    // instead of blocking; `owner`, already set, keeps them out.
    guard.unlock();
    // Runs on a failed try and on an exception: with `depth` still 0, Release(0) clears `owner`
    // and wakes a waiter.
    ScopeGuard step_down([&] {
      guard.lock();
      shared.Release(0);
    });
    if (wait == Wait::kForever) {
      shared.file.Lock();
    } else if (!shared.file.TryLock()) {
      return false;
    }
    step_down.Dismiss();
    guard.lock();
  }
  ++shared.depth;
  ++taken_;
  return true;
}

}  // namespace tillon
