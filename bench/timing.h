// Timings that stand a busy machine: other work only ever adds time, so the best run is the truest.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace tillon::bench {

using Seconds = std::chrono::duration<double>;
using Action = std::function<void()>;

inline constexpr int kDefaultRuns = 9;

inline double Milliseconds(Seconds time) { return time.count() * 1e3; }
inline double Microseconds(Seconds time) { return time.count() * 1e6; }

// Real time, whatever clock the platform has been given.
Seconds TimeOf(const Action& action);

// The shortest time of each action. They take turns, so that a slow spell falls on all alike.
std::vector<Seconds> BestTimes(const std::vector<Action>& actions, int runs = kDefaultRuns);
Seconds BestTime(const Action& action, int runs = kDefaultRuns);

// How many times longer `measured` takes than `baseline`, both timed by one BestTimes.
double TimeRatio(const Action& measured, const Action& baseline, int runs = kDefaultRuns);

// The time that a tenth of `times` stay under. A step that waits for another process (a register on
// a pseudo terminal) meets a busy machine in spells far longer than itself; a whole run of steps
// rarely misses them all, but most steps do. It also drops a cost that only every tenth step or
// fewer pays, so it suits a comparison of steps that pay the same such costs.
Seconds LowQuantile(std::vector<Seconds> times);

// The steps of one run, each timed alone. `run` is given the step to time and calls it as often as
// the run has steps; what it does around them (opening a port, closing a receipt) is not timed.
using StepTimer = std::function<void(const Action&)>;
using SteppedRun = std::function<void(const StepTimer&)>;

// How many times longer a step of `measured` takes than one of `baseline`, by LowQuantile over all
// steps of `runs` runs each, the two taking turns.
double StepTimeRatio(const SteppedRun& measured, const SteppedRun& baseline, int runs = kDefaultRuns);

// An action made of a step too short to be timed alone. The optimiser cannot drop the step's result.
template <class Step>
Action Repeated(int count, Step step) {
  return [count, step]() mutable {
    for (int i = 0; i < count; ++i) {
      if constexpr (std::is_void_v<decltype(step())>) {
        step();
      } else {
        benchmark::DoNotOptimize(step());
      }
    }
  };
}

}  // namespace tillon::bench
