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

// The temporary transaction of a register's fiscal data has this key plus the register's number.
constexpr int32_t kFiscalDataKey = 99900000;

// The transaction types that the closing writes.
enum class TransactionType : int32_t {
  kFiscalData = 54,
  kCheck = 55,
  kCancelledCheck = 56,
};

}  // namespace tillon::cashier
