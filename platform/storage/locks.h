// Exclusion between processes and threads. A crash releases whatever the process held.
#pragma once

#include <QString>
#include <memory>

#include "platform/core/clock.h"

namespace tillon {

// An exclusive advisory lock on a file, which is created when missing and never changed. Two
// objects exclude each other even in one thread. One thread at a time uses an object, but it need
// not be the same one throughout. Destruction releases the lock.
class FileLock {
 public:
  // Opens the file without locking it. Raises SystemError.
  explicit FileLock(QStringView path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  void Lock();
  // False when another still holds the lock after `timeout`.
  [[nodiscard]] bool TryLock(Milliseconds timeout = 0ms);
  void Unlock();
  // Removes the file, which must be locked through this object, and then releases the lock. A
  // taker waiting on the removed file takes the lock again on the file of that name made afresh, so
  // two takers never both hold it.
  void UnlockAndRemove();

 private:
  bool TryLockNow();
  bool Took();

  QString path_;
  int descriptor_;
};

// A mutex known by its name to every thread and process that shares the state folder. The thread
// that holds it may take it again, through any object of that name, and unlocks as many times.
// Threads may share an object. Destruction releases what was taken through it.
class NamedLock {
 public:
  // Any text will do as a name; case matters.
  explicit NamedLock(QStringView name);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  void Lock();
  // False when another thread or process still holds the lock after `timeout`.
  [[nodiscard]] bool TryLock(Milliseconds timeout = 0ms);
  // Does nothing unless this thread took the lock through this object.
  void Unlock();

 private:
  struct Shared;
  enum class Wait { kNo, kForever };

  bool Acquire(Wait wait);

  std::shared_ptr<Shared> shared_;
  int taken_ = 0;  // guarded by the mutex of `shared_`
};

// Holds a NamedLock for a scope, waiting for it without limit.
class [[nodiscard]] NamedLockGuard {
 public:
  explicit NamedLockGuard(QStringView name) : lock_(name) { lock_.Lock(); }

 private:
  NamedLock lock_;
};

}  // namespace tillon
