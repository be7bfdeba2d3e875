#include "devices/scanners/core/events.h"

#include <algorithm>

namespace tillon::scanners {

int TScanerEvents::ScanerDataEvent(const TEventRec& event) {
  const std::lock_guard guard(lock_);
  TScanerEvent& queued = list_.emplace_back(TScanerEvent{.Data = event});
  queued.Data.EventID = ++event_id_;
  return event_id_;
}

void TScanerEvents::DeleteEvent(int event_number) {
  const std::lock_guard guard(lock_);
  const auto at =
      std::ranges::find(list_, event_number, [](const TScanerEvent& e) { return e.Data.EventID; });
  if (at == list_.end()) RaiseInvalidValue();
  list_.erase(at);
}

void TScanerEvents::DeleteEventsByDeviceNumber(int device_number) {
  const std::lock_guard guard(lock_);
  std::erase_if(list_, [&](const TScanerEvent& e) { return e.Data.DeviceNumber == device_number; });
}

void TScanerEvents::Clear() {
  const std::lock_guard guard(lock_);
  list_.clear();
}

int TScanerEvents::Count() const {
  const std::lock_guard guard(lock_);
  return static_cast<int>(list_.size());
}

bool TScanerEvents::Contains(int event_number) const {
  const std::lock_guard guard(lock_);
  return std::ranges::any_of(list_, [&](const TScanerEvent& e) { return e.Data.EventID == event_number; });
}

TEventRec TScanerEvents::Event(int event_number) const {
  const std::lock_guard guard(lock_);
  const auto at =
      std::ranges::find(list_, event_number, [](const TScanerEvent& e) { return e.Data.EventID; });
  if (at == list_.end()) RaiseInvalidValue();
  return at->Data;
}

std::optional<TEventRec> TScanerEvents::TakeUndelivered() {
  const std::lock_guard guard(lock_);
  const auto at = std::ranges::find(list_, false, &TScanerEvent::Processed);
  if (at == list_.end()) return std::nullopt;
  at->Processed = true;
  return at->Data;
}

std::vector<TScanerEvent> TScanerEvents::Snapshot() const {
  const std::lock_guard guard(lock_);
  return list_;
}

TEventManager::TEventManager(TScanerEvents& events, TScanerDataEvent on_data)
    : events_(events), on_data_(std::move(on_data)), thread_([this](std::stop_token stop) { Run(stop); }) {}

TEventManager::~TEventManager() {
  thread_.request_stop();
  woken_.notify_all();
  // Let go from inside a delivery, the thread cannot wait for itself: it ends once the delivery
  // has returned, and touches nothing of the manager from then on.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool TEventManager::Enabled() const {
  const std::lock_guard guard(mutex_);
  return enabled_;
}

void TEventManager::SetEnabled(bool enabled) {
  {
    const std::lock_guard guard(mutex_);
    enabled_ = enabled;
  }
  if (enabled) WakeupThread();
}

void TEventManager::WakeupThread() {
  {
    const std::lock_guard guard(mutex_);
    wakeup_ = true;
  }
  woken_.notify_all();
}

void TEventManager::Run(std::stop_token stop) {
  const TScanerDataEvent on_data = on_data_;  // the target may free the manager, and its copy
  std::unique_lock lock(mutex_);
  while (woken_.wait(lock, stop, [this] { return wakeup_; })) {
    // A wake-up that comes while delivering is not lost: the loop takes every undelivered event
    // before it waits again.
    wakeup_ = false;
    while (enabled_ && !stop.stop_requested()) {
      std::optional<TEventRec> event = events_.TakeUndelivered();
      if (!event) break;
      if (auto_disable_) enabled_ = false;
      lock.unlock();
      try {
        if (on_data) on_data(*event);
      } catch (...) {
        // The shells catch their own; a target that raises anyway must not end delivery.
      }
      if (stop.stop_requested()) return;
      lock.lock();
    }
  }
}

}  // namespace tillon::scanners
