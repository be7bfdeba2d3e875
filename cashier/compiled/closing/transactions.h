// The kinds and types that the closing procedures compare with, named once.
#pragma once

#include <cstdint>

namespace tillon::cashier {

// `тип` of a line of the check.
enum class LineKind : int32_t {
  kGoods = 0,
  kCancelledGoods = 2,
  kService = 3,
  kCancelledService = 4,
};

}  // namespace tillon::cashier
