// The engine's lock, shared by the caller's commands and the poll thread that relays the drive's
// messages to the operator.
#pragma once

#include <atomic>
#include <mutex>

namespace tillon::driver {

// A re-entrant lock that the caller's threads take as a mutex, and the poll thread by
// LockAfterCommands for each of its accesses to the drive. A command that waits for the lock is
// served before the poll's next access, however soon the poll comes back for it: a mutex alone lets
// the thread that has just released it take it again before a waiting thread has woken, and a poll
// whose rounds run back to back would then hold the register almost all the time.
class TEngineLock {
 public:
  void lock();
  void unlock() { FMutex.unlock(); }

  // Waits until no command waits for the lock, then takes it. Called by the poll thread with the
  // lock free.
  void LockAfterCommands();
  // A caller's command waits for the lock.
  bool CommandsWaiting() const { return FWaiting.load() != 0; }

 private:
  std::recursive_mutex FMutex;
  std::atomic<int> FWaiting{0};  // the commands waiting in lock()
};

}  // namespace tillon::driver
