/*
 * Checks the event queue and the thread that delivers from it, with no scanner or core involved.
 * TScanerEvents numbers and keeps the records, and TEventManager passes those not yet delivered to
 * a target, here Deliveries, which notes their numbers under a lock. After queueing, a test
 * enables the manager or wakes its thread, then waits for a count.
 */
#include "devices/scanners/core/events.h"

#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

// What the delivery target saw, which a test can wait for.
class Deliveries {
 public:
  // The returned function keeps a pointer to this object, so Deliveries is declared before the
  // manager and outlives it.
  TScanerDataEvent Target() {
    return [this](const TEventRec& event) {
      const std::lock_guard guard(mutex_);
      seen_.push_back(event.EventID);
      changed_.notify_all();
    };
  }
  // Gives up after ten seconds and returns what came, so a lost event fails the matcher instead of
  // hanging the test.
  std::vector<int> AwaitCount(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    return seen_;
  }
  std::vector<int> Now() {
    const std::lock_guard guard(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> seen_;
};

TEventRec Record(int device, QString data = u"1234"_s) {
  return {.ScanData = std::move(data), .DeviceNumber = device};
}

TEST(ScannerEvents, QueuedBeforeDeliveryTheyComeInOrderOnceEnabled) {
  TScanerEvents events;
  Deliveries seen;
  TEventManager manager(events, seen.Target());
  for (int device : {1, 2, 1}) events.ScanerDataEvent(Record(device));
  manager.WakeupThread();
  // A manager starts disabled, so waking its thread delivers nothing yet.
  EXPECT_THAT(seen.Now(), testing::IsEmpty());
  manager.SetEnabled(true);
  EXPECT_THAT(seen.AwaitCount(3), testing::ElementsAre(1, 2, 3));
  // Delivered events stay until deleted.
  EXPECT_EQ(events.Count(), 3);
}

TEST(ScannerEvents, AutoDisablePassesOneEventAtATime) {
  TScanerEvents events;
  Deliveries seen;
  TEventManager manager(events, seen.Target());
  manager.SetAutoDisable(true);
  for (int device : {1, 1, 1}) events.ScanerDataEvent(Record(device));
  manager.SetEnabled(true);
  EXPECT_THAT(seen.AwaitCount(1), testing::ElementsAre(1));
  // The manager switched itself off after one delivery; each further event needs SetEnabled(true)
  // again, so the third stays undelivered.
  EXPECT_FALSE(manager.Enabled());
  manager.SetEnabled(true);
  EXPECT_THAT(seen.AwaitCount(2), testing::ElementsAre(1, 2));
}

TEST(ScannerEvents, NumbersNeverRestartAndDeletionIsByNumberOrDevice) {
  TScanerEvents events;
  for (int device : {1, 2, 0, 1, 2}) events.ScanerDataEvent(Record(device));
  ASSERT_TRUE(events.TakeUndelivered());  // the first, now delivered
  // Devices 1, 2, 0, 1, 2 got numbers 1 to 5. Device 1 loses 1 and 4, the delivered event as well
  // as the waiting one.
  events.DeleteEventsByDeviceNumber(1);
  std::vector<int> left;
  for (const TScanerEvent& event : events.Snapshot()) left.push_back(event.Data.EventID);
  EXPECT_THAT(left, testing::ElementsAre(2, 3, 5));  // the key event of device 0 stays
  events.DeleteEvent(3);
  try {
    events.DeleteEvent(3);
    ADD_FAILURE() << "deleted twice";
  } catch (const EDriverError& error) {
    EXPECT_EQ(error.ErrorCode(), -6);
    EXPECT_EQ(error.Message(), u"Недопустимое значение");
  }
  events.Clear();
  // Clear empties the queue but not the counter: five numbers were used, so the next is 6.
  EXPECT_EQ(events.ScanerDataEvent(Record(1)), 6);
}

TEST(ScannerEvents, ATargetThatRaisesDoesNotEndDelivery) {
  TScanerEvents events;
  Deliveries seen;
  TScanerDataEvent record = seen.Target();
  TEventManager manager(events, [&](const TEventRec& event) {
    record(event);
    // Thrown after the event is recorded, so the list shows the delivery although the target
    // failed.
    throw std::runtime_error("a shell's fault");
  });
  manager.SetEnabled(true);
  events.ScanerDataEvent(Record(1));
  manager.WakeupThread();
  EXPECT_THAT(seen.AwaitCount(1), testing::ElementsAre(1));
  // Only a thread that outlived the first exception can deliver this one.
  events.ScanerDataEvent(Record(1));
  manager.WakeupThread();
  EXPECT_THAT(seen.AwaitCount(2), testing::ElementsAre(1, 2));
}

}  // namespace
}  // namespace tillon::scanners
