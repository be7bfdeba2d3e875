#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>

#include "platform/core/time_zone.h"

namespace tillon {
namespace {

using std::chrono::floor;
using std::chrono::steady_clock;
using std::chrono::system_clock;

class SystemClock final : public Clock {
 public:
  DateTime Now() override {
    const system_clock::time_point now = system_clock::now();
    return DateTime::FromUnix(0) + floor<Milliseconds>(now.time_since_epoch() + OffsetAt(now));
  }

  Milliseconds UtcOffset() override { return OffsetAt(system_clock::now()); }
  Milliseconds Ticks() override { return floor<Milliseconds>(steady_clock::now().time_since_epoch()); }

  bool Sleep(Milliseconds span, std::stop_token stop) override {
    constexpr Milliseconds kLongest = std::chrono::years(100);  // the wait counts in nanoseconds
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, std::clamp(span, 0ms, kLongest), [] { return false; });
    return !stop.stop_requested();
  }

 private:
  // The zone's offset, looked up once a second: it changes only where a second begins, and the lookup
  // takes a lock of the C library, which a log that stamps every line would take many times a second.
  std::chrono::seconds OffsetAt(system_clock::time_point now) {
    constexpr int kOffsetBits = 20;
    constexpr int64_t kOffsetBias = int64_t{1} << (kOffsetBits - 1);
    const int64_t second = floor<std::chrono::seconds>(now.time_since_epoch()).count();
    // The second in the high bits, the offset biased in the low ones; 0 is nothing kept.
    const uint64_t kept = kept_offset_.load(std::memory_order_relaxed);
    if (kept != 0 && static_cast<int64_t>(kept >> kOffsetBits) == second) {
      return std::chrono::seconds(static_cast<int64_t>(kept & ((uint64_t{1} << kOffsetBits) - 1)) -
                                  kOffsetBias);
    }
    const std::chrono::seconds offset = ZoneOffsetAt(now);
    if (second > 0 && second < (int64_t{1} << (63 - kOffsetBits)) && offset.count() > -kOffsetBias &&
        offset.count() < kOffsetBias) {
      kept_offset_.store((static_cast<uint64_t>(second) << kOffsetBits) |
                             static_cast<uint64_t>(offset.count() + kOffsetBias),
                         std::memory_order_relaxed);
    }
    return offset;
  }

  std::atomic<uint64_t> kept_offset_{0};
};

std::atomic<Clock*> replacement{nullptr};

Clock& CurrentClock() {
  static Clock* const system = new SystemClock;  // never freed: logs are written while the process ends
  Clock* const replaced = replacement.load();
  return replaced ? *replaced : *system;
}

// `span` after `ticks`, stopping at the end of time. A negative span counts as none.
Milliseconds Later(Milliseconds ticks, Milliseconds span) {
  return ticks + std::clamp(span, 0ms, Milliseconds::max() - ticks);
}

}  // namespace

Clock::~Clock() = default;

DateTime Now() { return CurrentClock().Now(); }
DateTime NowUtc() { return Now() - CurrentClock().UtcOffset(); }
Milliseconds Ticks() { return CurrentClock().Ticks(); }
bool Sleep(Milliseconds span, std::stop_token stop) { return CurrentClock().Sleep(span, std::move(stop)); }

Deadline Deadline::After(Milliseconds span) { return Deadline(Later(Ticks(), span)); }
Deadline Deadline::Never() { return Deadline(Milliseconds::max()); }
bool Deadline::IsNever() const { return ticks_ == Milliseconds::max(); }
bool Deadline::Passed() const { return Ticks() >= ticks_; }
Milliseconds Deadline::Remaining() const { return IsNever() ? ticks_ : std::max(0ms, ticks_ - Ticks()); }

ManualClock::ManualClock(DateTime start, Sleepers sleepers) : sleepers_(sleepers), now_(start) {
  previous_ = replacement.exchange(this);
}

ManualClock::~ManualClock() { replacement.store(previous_); }

void ManualClock::Advance(Milliseconds span) {
  if (span <= 0ms) return;
  const std::lock_guard lock(mutex_);
  now_ = now_ + span;
  ticks_ += span;
  moved_.notify_all();
}

int ManualClock::Waiting() {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(std::distance(wakes_.upper_bound(ticks_), wakes_.end()));
}

void ManualClock::SetNow(DateTime now) {
  const std::lock_guard lock(mutex_);
  now_ = now;
}

DateTime ManualClock::Now() {
  const std::lock_guard lock(mutex_);
  return now_;
}

Milliseconds ManualClock::Ticks() {
  const std::lock_guard lock(mutex_);
  return ticks_;
}

bool ManualClock::Sleep(Milliseconds span, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (sleepers_ == Sleepers::kAllMoveTime || std::this_thread::get_id() == owner_) {
    Advance(span);
    return true;
  }
  std::unique_lock lock(mutex_);
  const Milliseconds end = Later(ticks_, span);
  const auto wake = wakes_.insert(end);
  const bool slept = moved_.wait(lock, stop, [&] { return ticks_ >= end; });
  wakes_.erase(wake);
  return slept;
}

}  // namespace tillon
