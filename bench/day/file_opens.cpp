// The files that the till opens over a shop's day, counted by strace attached to the till's host
// once the shift is open and its first checks have loaded what a till loads once (the wait window's
// libraries and fonts), and detached before the shift closes: the opens per check, those of the
// stands that live in the host's process (the bank's desk, the 1C stand) left out. The cashier's
// journal stays open for the day and the settings are read again only when another program changed
// them: what the till wrote itself it knows. What a check of this day needs is the target: the card
// module's purchase journal, one line a card operation (about 0.5 a check); the pin pad's kept
// operation, stored twice and cleared in the settings for each pin-pad payment, each time under the
// lock, written anew and its folder flushed (about 1.35; up to 1.8 when another program has just
// changed the settings and they are read again under the lock); the cloud's three certificate files
// for each exchange (about 0.5). Beside them, the driver's log, kept at its fullest while the poll
// of the operator's exchange runs round after round, rolls over some six times in a hundred checks:
// its new file, and its folder flushed once for all the older files it renamed.
#include "bench/figure.h"
#include "day/testing/shop_day.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"

namespace tillon::bench {
namespace {

constexpr uint64_t kSeed = 20261229;
constexpr int kWarmUp = 20;
constexpr int kChecks = 100;

double FileOpensPerCheck() {
  const std::vector<day::PlannedCheck> plan = day::PlanDay(kSeed, kWarmUp + kChecks);
  day::ShopDay day;
  day.Open();
  for (int index = 0; index < kWarmUp; ++index) day.Ring(plan[index]);
  Sleep(std::chrono::seconds(2));
  const QString trace = TestPath(u"opens.txt"_s);
  // Attached to every thread of the host, and to those it starts, with the path of each descriptor
  // that a call takes or returns, so that a file opened beneath a stand's folder is told for one.
  ChildProcess strace(u"strace"_s,
                      {u"-f"_s, u"-y"_s, u"-e"_s, u"trace=open,openat,openat2,creat"_s, u"-o"_s, trace,
                       u"-p"_s, QString::number(day.TillProcess())},
                      {.input = ChildStream::kDiscarded, .error_output = ChildStream::kToOutput});
  for (;;) {
    const std::optional<QByteArray> line = strace.ReadLine(Deadline::After(std::chrono::seconds(10)));
    if (!line) throw Error(u"strace did not attach to the till"_s);
    if (line->contains("attached")) break;
  }
  for (int index = kWarmUp; index < kWarmUp + kChecks; ++index) day.Ring(plan[index]);
  // Detached by an interrupt, so that strace writes out what it saw.
  RunProcess(u"kill"_s, {u"-INT"_s, QString::number(strace.Id())});
  strace.Wait(Deadline::After(std::chrono::seconds(10)));
  day.Close();

  const QByteArray stands = (TestPath(u"stands"_s)).toUtf8();
  int opens = 0;
  for (const QByteArray& line : ReadFile(trace).split('\n')) {
    if (line.contains("open") && line.contains('"') && !line.contains(stands) && !line.contains("resumed>"))
      ++opens;
  }
  return static_cast<double>(opens) / kChecks;
}

TILLON_FIGURE("day.file-opens-per-check", AtMost(3), "opens", FileOpensPerCheck);

}  // namespace
}  // namespace tillon::bench
