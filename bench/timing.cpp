/*
 * Times actions on the steady clock and reduces repeated timings to one robust number. BestTimes
 * keeps the minimum of each action over interleaved runs, and TimeRatio divides two such minima;
 * StepTimeRatio instead pools the single steps of all runs and compares a low quantile of each
 * pool.
 */
#include "bench/timing.h"

#include <algorithm>

namespace tillon::bench {

Seconds TimeOf(const Action& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::steady_clock::now() - start;
}

std::vector<Seconds> BestTimes(const std::vector<Action>& actions, int runs) {
  std::vector<Seconds> best(actions.size(), Seconds::max());
  for (int run = 0; run < runs; ++run) {
    for (size_t i = 0; i < actions.size(); ++i) best[i] = std::min(best[i], TimeOf(actions[i]));
  }
  return best;
}

Seconds BestTime(const Action& action, int runs) { return BestTimes({action}, runs).front(); }

double TimeRatio(const Action& measured, const Action& baseline, int runs) {
  const std::vector<Seconds> best = BestTimes({measured, baseline}, runs);
  return best[0] / best[1];
}

Seconds LowQuantile(std::vector<Seconds> times) {
  if (times.empty()) return Seconds::max();
  // The index is a tenth of the count, rounded down: 25 times give index 2, the third shortest,
  // and fewer than ten give the shortest. nth_element orders only as far as that place, in the
  // function's own copy.
  const auto nth = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 10);
  std::ranges::nth_element(times, nth);
  return *nth;
}

double StepTimeRatio(const SteppedRun& measured, const SteppedRun& baseline, int runs) {
  std::vector<Seconds> measured_steps, baseline_steps;
  const auto timer = [](std::vector<Seconds>& steps) {
    return [&steps](const Action& step) { steps.push_back(TimeOf(step)); };
  };
  for (int run = 0; run < runs; ++run) {
    measured(timer(measured_steps));
    baseline(timer(baseline_steps));
  }
  return LowQuantile(std::move(measured_steps)) / LowQuantile(std::move(baseline_steps));
}

}  // namespace tillon::bench
