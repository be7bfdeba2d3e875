/*
 * Measures the registered figures one after another and turns the results into a table on stdout
 * and an exit code. Run first checks the arguments against the figure names, then hands each
 * chosen figure to Report, which measures it, compares the amount with its target and prints the
 * row. A figure that throws a standard exception is reported as failed and counts as missed, and
 * the figures after it are still measured. Error messages go to stderr, apart from the table.
 */
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "bench/figure.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::bench {
namespace {

constexpr char kHelp[] = R"(Usage: tillbench [NAME...]

Measures Tillon's figures and prints one row for each: its name, what was measured, the target, and
"ok" or "MISSED". With arguments, only the figures whose names contain one of them are measured.
The exit code is 1 when a figure is missed or cannot be measured, and 2 when a NAME fits none.

Figures
)";

using Names = std::vector<std::string>;

bool Fits(const std::string& figure, const std::string& wanted) {
  return figure.find(wanted) != std::string::npos;
}

// NaN fails both comparisons and isfinite alike, so a meaningless amount is a miss even for a
// figure without a target.
bool Meets(double measured, Target target) {
  if (target.kind == Target::Kind::kAtMost) return measured <= target.limit;
  if (target.kind == Target::Kind::kAtLeast) return measured >= target.limit;
  return std::isfinite(measured);
}

std::string AmountText(double amount, const std::string& unit) {
  // From 1000 up the amount is written in full: 45000 stays "45000", where four significant digits
  // would give "4.5e+04". Below that, 1.23456 becomes "1.235".
  const bool large = std::abs(amount) >= 1000;
  return (large ? QByteArray::number(amount, 'f', 0) : QByteArray::number(amount, 'g', 4)).toStdString() +
         ' ' + unit;
}

std::string TargetText(const Figure& figure) {
  if (figure.target.kind == Target::Kind::kNone) return "-";
  return (figure.target.kind == Target::Kind::kAtMost ? "<= " : ">= ") +
         AmountText(figure.target.limit, figure.unit);
}

void PrintRow(const std::string& name, const std::string& measured, const std::string& target,
              const char* verdict) {
  std::printf("%-44s %20s %23s  %s\n", name.c_str(), measured.c_str(), target.c_str(), verdict);
  std::fflush(stdout);
}

std::optional<double> Measure(const std::string& name, const Figure& figure) {
  try {
    // The folder is removed when `home` goes out of scope, after measure() has returned, so each
    // figure gets a fresh, empty one.
    const QTemporaryDir home(QDir::temp().filePath(u"tillbench-XXXXXX"_s));
    if (!home.isValid()) throw Error(home.errorString());
    qputenv("TILLON_HOME", home.path().toUtf8());
    return figure.measure();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tillbench: %s: %s\n", name.c_str(), error.what());
    return std::nullopt;
  }
}

bool Report(const std::string& name, const Figure& figure) {
  const std::optional<double> measured = Measure(name, figure);
  const bool met = measured && Meets(*measured, figure.target);
  PrintRow(name, measured ? AmountText(*measured, figure.unit) : "failed", TargetText(figure),
           met ? "ok" : "MISSED");
  for (const std::string& note : TakeNotes()) std::printf("  %s\n", note.c_str());
  return met;
}

int PrintHelp() {
  std::fputs(kHelp, stdout);
  for (const auto& [name, figure] : Figures()) std::printf("  %s\n", name.c_str());
  return 0;
}

int Run(const Names& wanted) {
  for (const std::string& part : wanted) {
    if (part == "--help") return PrintHelp();
    // Names are checked before the first measurement, so a mistyped one costs no waiting.
    if (std::ranges::none_of(Figures(), [&](const auto& entry) { return Fits(entry.first, part); })) {
      std::fprintf(stderr, "tillbench: no figure is named '%s'; see --help\n", part.c_str());
      return 2;
    }
  }
  bool all_met = true;
  // Going over the figures, not the names, measures a figure once even when two names fit it. `&=`
  // does not short-circuit: Report still runs after a miss.
  for (const auto& [name, figure] : Figures()) {
    if (wanted.empty() || std::ranges::any_of(wanted, std::bind_front(Fits, name)))
      all_met &= Report(name, figure);
  }
  return all_met ? 0 : 1;
}

}  // namespace
}  // namespace tillon::bench

int main(int argc, char** argv) {
  // A platform already chosen in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return tillon::bench::Run(tillon::bench::Names(argv + 1, argv + argc));
}
