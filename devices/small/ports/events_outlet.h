// One add-in object's events interface as the monitors and the commutator that it started raise
// to it from their threads. The monitors and the commutator are the process's and outlive the
// object's Done, which closes its outlet: Close waits for a raise in flight, and every later raise
// goes nowhere, so that nothing reaches 1C's interface once Done has returned.
#pragma once

#include <memory>
#include <mutex>

#include "platform/automation/addin.h"

namespace tillon::portavo {

class TEventsOutlet {
 public:
  // `events` may be null: an object without the interface sends nothing.
  explicit TEventsOutlet(std::shared_ptr<IAsyncEvent> events) : events_(std::move(events)) {}

  // Any thread. What 1C answers is not the raiser's concern.
  void Raise(QStringView source, QStringView message, QStringView data) {
    const std::lock_guard lock(mutex_);
    if (events_) events_->ExternalEvent(source, message, data);
  }
  void Close() {
    const std::lock_guard lock(mutex_);
    events_.reset();
  }

 private:
  std::mutex mutex_;  // held through each raise
  std::shared_ptr<IAsyncEvent> events_;
};

}  // namespace tillon::portavo
