/*
 * Keeps the figures and the pending notes in function-local statics, each built on first use.
 */
#include "bench/figure.h"

#include <utility>

namespace tillon::bench {

std::multimap<std::string, Figure>& Figures() {
  // TILLON_FIGURE emplaces during static initialization, whose order across files is unspecified;
  // a namespace-scope map might not be constructed yet.
  static std::multimap<std::string, Figure> figures;
  return figures;
}

namespace {
std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}
}  // namespace

void Note(std::string text) { Notes().push_back(std::move(text)); }

// Leaves the list empty, so a second call returns nothing until Note runs again.
std::vector<std::string> TakeNotes() { return std::exchange(Notes(), {}); }

}  // namespace tillon::bench
