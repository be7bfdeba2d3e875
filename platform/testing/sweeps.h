// Which cases a long fault sweep runs. `./test soak` (TILLON_SOAK=1) runs every case. Otherwise a
// run takes every `step`-th case of each series (a direction and a kind of fault, say), from a start
// that the run's seed chooses and that moves by one from series to series, so that the series of one
// run together touch every residue and many runs touch every case. The seed is printed when the
// sample is made and named in every failure inside its scope; TILLON_SWEEP_SEED=N replays that run's
// sample.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tillon {

// Whether TILLON_SOAK asks for the long tests in full.
bool Soaking();

class SweepSample {
 public:
  // `name` names the sweep in what is printed; `step` is the share of cases a sampled run takes.
  explicit SweepSample(const std::string& name, int step = 7);
  SweepSample(const SweepSample&) = delete;
  SweepSample& operator=(const SweepSample&) = delete;

  bool Whole() const { return step_ == 1; }
  int Step() const { return step_; }
  uint32_t Seed() const { return seed_; }

  // Whether this run takes case `index` (from 0) of series `series`.
  bool Takes(int64_t index, int series = 0) const;
  // The first index that series `series` takes; the next ones follow every Step().
  int64_t First(int series = 0) const;
  // "every case", or "every 7th case from seed N".
  std::string Describe() const;

 private:
  int step_;
  uint32_t seed_;
  std::optional<::testing::ScopedTrace> trace_;
};

}  // namespace tillon
