#include "platform/testing/sweeps.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Seven runs whose seeds differ by one take every case of a series between them, each once, and the
// seven series of one run do the same; TILLON_SWEEP_SEED makes a run take what that seed's run took.
TEST(SweepSample, RunsTogetherTakeEveryCaseAndASeedReplaysItsSample) {
  qunsetenv("TILLON_SOAK");
  std::vector<int> across_runs(50), across_series(50);
  for (uint32_t seed = 4000000000u; seed < 4000000007u; ++seed) {
    qputenv("TILLON_SWEEP_SEED", QByteArray::number(seed));
    const SweepSample sample("a sweep");
    EXPECT_EQ(sample.Seed(), seed);
    EXPECT_EQ(sample.Step(), 7);
    for (int64_t at = 0; at < 50; ++at) across_runs[at] += sample.Takes(at, 3) ? 1 : 0;
    if (seed == 4000000000u) {
      for (int series = 0; series < 7; ++series) {
        for (int64_t at = sample.First(series); at < 50; at += sample.Step()) {
          EXPECT_TRUE(sample.Takes(at, series));
          ++across_series[at];
        }
      }
    }
  }
  EXPECT_THAT(across_runs, ::testing::Each(1));
  EXPECT_THAT(across_series, ::testing::Each(1));
}

TEST(SweepSample, ASoakTakesEveryCase) {
  qputenv("TILLON_SOAK", "1");
  const SweepSample sample("a sweep");
  EXPECT_TRUE(sample.Whole());
  for (int64_t at = 0; at < 20; ++at) EXPECT_TRUE(sample.Takes(at, 5));
  qputenv("TILLON_SOAK", "0");
  EXPECT_FALSE(SweepSample("a sweep").Whole());
}

}  // namespace
}  // namespace tillon
