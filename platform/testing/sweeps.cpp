/*
 * Runs a case when its index leaves the same remainder by the step as the seed plus the series
 * number, so one printed seed fixes the whole sample.
 */
#include "platform/testing/sweeps.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdlib>
#include <iostream>
#include <random>

namespace tillon {

bool Soaking() {
  const char* soak = std::getenv("TILLON_SOAK");
  return soak && *soak && QByteArrayView(soak) != "0";
}

namespace {

// Text that is not a number of 32 bits counts as not given, and a random seed is drawn.
uint32_t SweepSeed() {
  bool given = false;
  const uint32_t seed = qEnvironmentVariable("TILLON_SWEEP_SEED").toUInt(&given);
  return given ? seed : std::random_device()();
}

}  // namespace

SweepSample::SweepSample(const std::string& name, int step)
    : step_(Soaking() || step < 1 ? 1 : step), seed_(SweepSeed()) {
  std::cout << "[ sweep ] " << name << ": " << Describe();
  if (!Whole()) std::cout << " (TILLON_SWEEP_SEED=" << seed_ << " replays it, TILLON_SOAK=1 runs them all)";
  std::cout << std::endl;
  if (!Whole()) trace_.emplace(__FILE__, __LINE__, "TILLON_SWEEP_SEED=" + std::to_string(seed_));
}

// The sum is made in 64 bits, so a seed near the 32-bit limit does not wrap. Seed 10, series 2 and
// step 7 give 12 % 7 = 5: cases 5, 12, 19 and so on.
int64_t SweepSample::First(int series) const {
  return static_cast<int64_t>((static_cast<uint64_t>(seed_) + static_cast<uint64_t>(series)) %
                              static_cast<uint64_t>(step_));
}

bool SweepSample::Takes(int64_t index, int series) const {
  return index >= 0 && index % step_ == First(series);
}

std::string SweepSample::Describe() const {
  if (Whole()) return "every case";
  return "every " + std::to_string(step_) + "th case from seed " + std::to_string(seed_);
}

}  // namespace tillon
