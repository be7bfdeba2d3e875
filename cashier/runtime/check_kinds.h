// The kinds and types that the check's procedures compare with, named once: the goods registration
// and the closing share them.
#pragma once

#include <cstdint>

namespace tillon::cashier {

// `тип` of a line of the check.
enum class LineKind : int32_t {
  kGoods = 0,
  kCancelledGoods = 2,  // a goods line taken back by storno
  kService = 3,         // a service payment
  kCancelledService = 4,
  kPassedOver = 12,  // a kind of the configuration's own, passed over as the cancelled ones are
};

// The lines passed over wherever the check's live lines are counted, cancelled or reported: those
// taken back by storno, and the configuration's kind 12.
constexpr bool IsPassedOver(int32_t kind) {
  return kind == static_cast<int32_t>(LineKind::kCancelledGoods) ||
         kind == static_cast<int32_t>(LineKind::kCancelledService) ||
         kind == static_cast<int32_t>(LineKind::kPassedOver);
}

// `текущийрежимчека` of the form, as `переключитьрежимчека` sets it.
enum class CheckMode : int32_t {
  kPrepayment = 2,
  kCreditPayment = 3,
  kShipment = 4,
  kAdvance = 5,
  kCorrection = 6,
};

// The temporary transaction of a register's fiscal data has this key plus the register's number.
constexpr int32_t kFiscalDataKey = 99900000;

// The pay-type transaction of the check's pay-type row i on register n has the key
// kPayTypeKey + 10000 × n + 100 × (i + 1).
constexpr int32_t kPayTypeKey = 90000000;

// The transaction types that the closing writes.
enum class TransactionType : int32_t {
  kPayment = 40,
  kFiscalData = 54,
  kCheck = 55,
  kCancelledCheck = 56,
  kCertificate = 73,
  kTax = 75,
  kSeller = 91,
  kPayCard = 95,
  kCertificateKind = 122,
  kPaymentCardData = 140,
  kBonusCardData = 141,
  kExternalCardData = 143,
  kReturnOutsideRegister = 155,
  kCreditPayment = 500,
  kPrepayment = 600,
  kAdvance = 700,
};

}  // namespace tillon::cashier
