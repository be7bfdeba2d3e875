// Scanner events: the record every device produces, the numbered queue that keeps them until a
// client deletes them, and the thread that hands the oldest undelivered one to the core.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devices/scanners/core/vocabulary.h"

namespace tillon::scanners {

struct TEventRec {
  // "COM" and the port number, "USB", "KeyScaner", "Клавиатура", or empty for the TCP/IP scanner.
  QString Port;
  TModel Model = TModel::mScaner;
  QString Track1, Track2, Track3;
  QString ScanData;
  int32_t EventID = 0;       // given when the record is queued
  int32_t DeviceNumber = 0;  // 0 for events of no logical device (key events)
  // A ready-made 1C external event, sent as it stands when not empty; no device of the core sets it.
  QString Event1CSource, Event1CEvent, Event1CData;
};

// A bound callback that takes an event record.
using TScanerDataEvent = std::function<void(const TEventRec&)>;

struct TScanerEvent {
  TEventRec Data;
  bool Processed = false;  // handed to the delivery target; it stays queued until deleted
};

// The queue, in arrival order, under one lock. Numbers run 1, 2, 3 … for the queue's life, and
// Clear does not reset them. Any thread may call.
class TScanerEvents {
 public:
  // Queues a copy and returns the number given to it.
  int ScanerDataEvent(const TEventRec& event);

  // -6 when no queued event has the number.
  void DeleteEvent(int event_number);
  // Delivered or not.
  void DeleteEventsByDeviceNumber(int device_number);
  void Clear();

  int Count() const;
  bool Contains(int event_number) const;
  // A copy of the queued event of that number; -6 when there is none.
  TEventRec Event(int event_number) const;

  // Marks the oldest undelivered event delivered and returns a copy; nothing when all are.
  std::optional<TEventRec> TakeUndelivered();

  // What the shells' thread may read under the lock.
  std::vector<TScanerEvent> Snapshot() const;

 private:
  mutable std::mutex lock_;
  int32_t event_id_ = 0;
  std::vector<TScanerEvent> list_;
};

// The delivery thread: on each wake-up, while enabled, it hands every undelivered event in order
// to `on_data` outside the queue's lock. With AutoDisable, delivery switches itself off before each
// event, so that one wake-up passes one event. The target must not raise; what it raises is dropped.
class TEventManager {
 public:
  TEventManager(TScanerEvents& events, TScanerDataEvent on_data);
  // Ends the thread; undelivered events stay queued. Called by the target on the thread itself,
  // it leaves the thread to end once the target returns.
  ~TEventManager();

  bool Enabled() const;
  // Switching on wakes the thread.
  void SetEnabled(bool enabled);
  bool AutoDisable() const { return auto_disable_; }
  void SetAutoDisable(bool on) { auto_disable_ = on; }

  void WakeupThread();

 private:
  void Run(std::stop_token stop);

  TScanerEvents& events_;
  TScanerDataEvent on_data_;
  std::atomic<bool> auto_disable_ = false;
  mutable std::mutex mutex_;
  std::condition_variable_any woken_;
  bool enabled_ = false;
  bool wakeup_ = false;
  std::jthread thread_;
};

}  // namespace tillon::scanners
