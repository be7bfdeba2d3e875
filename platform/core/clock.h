// All time comes from one clock, shared by every module of the process, which a test can replace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

#include "platform/core/date_time.h"

namespace tillon {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock();

  virtual DateTime Now() = 0;            // local wall-clock time
  virtual Milliseconds UtcOffset() = 0;  // local time less UTC
  virtual Milliseconds Ticks() = 0;      // never goes back
  // False when `stop` ended the pause.
  virtual bool Sleep(Milliseconds span, std::stop_token stop) = 0;
};

DateTime Now();
DateTime NowUtc();
Milliseconds Ticks();
// Pauses on the clock. False when `stop` ended the pause.
bool Sleep(Milliseconds span, std::stop_token stop = {});

// The moment at which a wait gives up.
class Deadline {
 public:
  static Deadline After(Milliseconds span);
  static Deadline Never();

  bool IsNever() const;
  bool Passed() const;
  Milliseconds Remaining() const;  // never negative

  friend auto operator<=>(const Deadline&, const Deadline&) = default;

 private:
  explicit Deadline(Milliseconds ticks) : ticks_(ticks) {}
  Milliseconds ticks_;
};

// The process's clock for as long as it lives; time moves only by Advance and by sleeping. It must
// outlive every thread that uses it.
class ManualClock final : public Clock {
 public:
  enum class Sleepers {
    kAllMoveTime,  // any thread's Sleep returns at once, with the time moved on
    kOthersWait,   // only the creating thread's does; a background thread waits for the time to come
  };

  explicit ManualClock(DateTime start = DateTime::Make(2024, 3, 15, 10),
                       Sleepers sleepers = Sleepers::kOthersWait);
  ~ManualClock() override;

  void Advance(Milliseconds span);
  // How many threads wait in Sleep for a time that has not come yet. A test moves the clock on once
  // the thread that it tests has come to its wait, rather than guessing how long the thread takes in
  // real time to get there.
  int Waiting();
  // Sets the wall clock; the ticks stay.
  void SetNow(DateTime now);

  DateTime Now() override;
  Milliseconds UtcOffset() override { return 3h; }
  Milliseconds Ticks() override;
  bool Sleep(Milliseconds span, std::stop_token stop) override;

 private:
  const Sleepers sleepers_;
  const std::thread::id owner_ = std::this_thread::get_id();
  Clock* previous_ = nullptr;
  std::mutex mutex_;
  std::condition_variable_any moved_;
  DateTime now_;
  Milliseconds ticks_{0};
  std::multiset<Milliseconds> wakes_;  // when each waiting sleeper is due
};

}  // namespace tillon
