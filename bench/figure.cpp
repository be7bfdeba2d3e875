#include "bench/figure.h"

namespace tillon::bench {

std::multimap<std::string, Figure>& Figures() {
  static std::multimap<std::string, Figure> figures;
  return figures;
}

}  // namespace tillon::bench
