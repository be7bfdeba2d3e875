// A figure is one row of tillbench. It registers itself from a file in a child folder of bench/:
//
//   double ReceiptTime() { ... return Milliseconds(BestTime([&] { Sell(driver); })); }
//   TILLON_FIGURE("driver.receipt", AtMost(5), "ms", ReceiptTime);
//
// Each runs in an empty state folder of its own, which TestPath names. SourcePath and BuildPath
// lead into the checkout and the build. A figure that raises is reported as missed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "platform/testing/folders.h"

namespace tillon::bench {

struct Target {
  enum class Kind { kNone, kAtMost, kAtLeast };

  Kind kind = Kind::kNone;
  double limit = 0;
};

inline constexpr Target kNoTarget;
constexpr Target AtMost(double limit) { return {Target::Kind::kAtMost, limit}; }
constexpr Target AtLeast(double limit) { return {Target::Kind::kAtLeast, limit}; }

struct Figure {
  Target target;
  std::string unit;
  std::function<double()> measure;
};

// Every figure of the program, by name.
std::multimap<std::string, Figure>& Figures();

// A line that tillbench prints below the row of the figure being measured, such as what a count
// is made of.
void Note(std::string text);
// The notes of the figure just measured, taken.
std::vector<std::string> TakeNotes();

}  // namespace tillon::bench

#define TILLON_FIGURE_JOIN(a, b) a##b
#define TILLON_FIGURE_ENTRY(line) TILLON_FIGURE_JOIN(kFigureAtLine, line)

// TILLON_FIGURE(name, target, unit, function): the function takes nothing and returns the measure.
#define TILLON_FIGURE(name, target, unit, ...)                       \
  [[maybe_unused]] static const auto TILLON_FIGURE_ENTRY(__LINE__) = \
      ::tillon::bench::Figures().emplace(name, ::tillon::bench::Figure{target, unit, __VA_ARGS__})
