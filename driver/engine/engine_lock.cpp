#include "driver/engine/engine_lock.h"

namespace tillon::driver {

void TEngineLock::lock() {
  if (FMutex.try_lock()) return;
  FWaiting.fetch_add(1);
  FMutex.lock();
  if (FWaiting.fetch_sub(1) == 1) FWaiting.notify_all();
}

void TEngineLock::LockAfterCommands() {
  // The count reaches 0 only by a notifying decrement, so a wait that saw another count wakes.
  for (int waiting = FWaiting.load(); waiting != 0; waiting = FWaiting.load()) FWaiting.wait(waiting);
  FMutex.lock();
}

}  // namespace tillon::driver
