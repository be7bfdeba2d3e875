// A shop's day from a seed, and the books of the till, the register, its drive, the operator and
// the bank agreeing at its end. TILLON_DAY_SEED replays a day; TILLON_DAY_CHECKS makes it longer;
// TILLON_DAY_TIMES prints each check with its kind, fault and time.
// A day of more than a thousand checks also watches the till's memory and descriptors, which must
// stay flat once the first thousand have warmed it up.
#include <QElapsedTimer>
#include <random>

#include "day/testing/shop_day.h"
#include "platform/testing/testing.h"

namespace tillon::day {
namespace {

uint64_t SeedOfTheDay() {
  if (const QByteArray seed = qgetenv("TILLON_DAY_SEED"); !seed.isEmpty()) return seed.toULongLong();
  return std::random_device()();
}

int ChecksOfTheDay() {
  const QByteArray checks = qgetenv("TILLON_DAY_CHECKS");
  return checks.isEmpty() ? 100 : checks.toInt();
}

TEST(ShopDay, TheBooksAgreeToTheKopeckAtTheEndOfTheDay) {
  const uint64_t seed = SeedOfTheDay();
  const int checks = ChecksOfTheDay();
  std::cerr << "shop day: seed " << seed << ", " << checks << " checks (replay with TILLON_DAY_SEED=" << seed
            << ")\n";
  RecordProperty("seed", std::to_string(seed));
  const std::vector<PlannedCheck> plan = PlanDay(seed, checks);
  std::map<std::string, int> kinds, faults;
  for (const PlannedCheck& check : plan) {
    ++kinds[KindName(check.kind)];
    if (check.fault != Fault::kNone) ++faults[FaultName(check.fault)];
  }
  for (const auto* drawn : {&kinds, &faults}) {
    std::cerr << "shop day:";
    for (const auto& [name, count] : *drawn) std::cerr << " " << name << " " << count << ",";
    std::cerr << "\n";
  }

  QElapsedTimer clock;
  clock.start();
  ShopDay day(static_cast<int>(Dice(seed).Between(0, 3)));
  day.Open();
  std::vector<ProcessFigures> figures;  // after every thousand checks
  for (const PlannedCheck& check : plan) {
    SCOPED_TRACE("check " + std::to_string(check.index) + ", " + KindName(check.kind) + ", " +
                 FaultName(check.fault));
    const qint64 started = clock.elapsed();
    day.Ring(check);
    if (qEnvironmentVariableIsSet("TILLON_DAY_TIMES"))
      std::cerr << check.index << " " << KindName(check.kind) << " " << FaultName(check.fault) << " "
                << clock.elapsed() - started << " ms\n";
    if ((check.index + 1) % 1000 == 0) {
      figures.push_back(day.TillFigures());
      std::cerr << "shop day: " << check.index + 1 << " checks, " << clock.elapsed() / 1000.0
                << " s, till RSS " << figures.back().rss_kib << " KiB, " << figures.back().descriptors
                << " descriptors\n";
    }
  }
  day.Close();
  const DayCounts& counts = day.Counts();
  std::cerr << "shop day: " << counts.rung << " rung, " << counts.not_made << " not made, "
            << counts.abandoned << " abandoned, " << counts.retried << " retried, " << counts.recovered
            << " found in the drive, " << counts.paid_in_cash_instead << " paid in cash instead, "
            << counts.faults << " faults, " << counts.scale_uploads << " uploads to the scale ("
            << counts.scale_failures << " failed); " << counts.operator_backlog
            << " documents in the drive at the Z report, waited for at the operator "
            << counts.operator_wait_ms / 1000.0 << " s; " << clock.elapsed() / 1000.0 << " s\n";

  EXPECT_THAT(day.Problems(), testing::IsEmpty()) << "seed " << seed;
  EXPECT_EQ(day.CompareJournal(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareRegister(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareDrive(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareOperator(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareBank(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.ComparePinpad(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareScale(), u""_s) << "seed " << seed;
  EXPECT_EQ(day.CompareCloud(), u""_s) << "seed " << seed;
  EXPECT_GT(counts.rung, checks / 2) << "seed " << seed;
  EXPECT_THAT(day.SecretsWritten(), testing::IsEmpty()) << "seed " << seed;

  // Flat: after the first thousand, the till grows by no more than a little per thousand checks.
  if (figures.size() >= 2) {
    const ProcessFigures& warm = figures.front();
    const ProcessFigures& last = figures.back();
    const double thousands = static_cast<double>(figures.size() - 1);
    EXPECT_LE(static_cast<double>(last.rss_kib - warm.rss_kib) / thousands, 512.0)
        << warm.rss_kib << " KiB after a thousand checks, " << last.rss_kib << " KiB at the end";
    EXPECT_LE(last.descriptors, warm.descriptors + 2) << "descriptors";
  }
}

TEST(ShopDay, TheSameSeedPlansTheSameDay) {
  const auto describe = [](const std::vector<PlannedCheck>& day) {
    std::string text;
    for (const PlannedCheck& check : day) {
      text += KindName(check.kind) + std::string(" ") + FaultName(check.fault) + " " +
              std::to_string(check.card) + " " + std::to_string(check.of_check) + " " +
              std::to_string(check.lines.size()) + ";";
    }
    return text;
  };
  EXPECT_EQ(describe(PlanDay(17, 1000)), describe(PlanDay(17, 1000)));
  EXPECT_NE(describe(PlanDay(17, 1000)), describe(PlanDay(18, 1000)));
  // Every kind of check and every fault comes up in a day of a thousand checks.
  std::set<std::string> kinds, faults;
  for (const PlannedCheck& check : PlanDay(17, 1000)) {
    kinds.insert(KindName(check.kind));
    faults.insert(FaultName(check.fault));
  }
  EXPECT_EQ(kinds.size(), 10u);
  EXPECT_EQ(faults.size(), 12u);
}

}  // namespace
}  // namespace tillon::day
