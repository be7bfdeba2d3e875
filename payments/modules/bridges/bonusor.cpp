// Bonusor: the bridge of version 11 into the bonus client BonusorManaged.Bonusor.
#include "payments/modules/bridges/bridge.h"
#include "platform/core/export.h"

namespace {

// Exports the payment module's C functions and forwards each to one shared Bridge, which this
// description binds to its client class. The payment operations share PayOperation and differ only
// in the name they pass, while the card query has its own record type and method.
constexpr tillon::bridges::BridgeKind kBonusor{.client_assembly = "BonusorManaged",
                                               .client_class = "BonusorManaged.Bonusor",
                                               .version = 11,
                                               .read_card_on_cash = 1,
                                               .pay_fields_only = false};
// Constant initialisation makes the bridge ready before any export can be called, whatever the
// order of other static objects.
constinit tillon::bridges::Bridge bridge(kBonusor);

// The cast is unchecked: the caller must pass a TPayStructure10, although the reported version is
// 11.
TPayStructure10* Record(void* record) { return static_cast<TPayStructure10*>(record); }

}  // namespace

TILLON_EXPORT void SetLog(TLogCallback callback) { bridge.SetLog(callback); }
TILLON_EXPORT int32_t GetInfo(TInfo* info) { return bridge.GetInfo(info); }
// The module path is ignored.
TILLON_EXPORT int32_t Init(const char*, TErrorStruct* error) { return bridge.Init(error); }
TILLON_EXPORT int32_t Done() { return bridge.Done(); }
TILLON_EXPORT int32_t Pay(void* record) { return bridge.PayOperation("Pay", Record(record)); }
TILLON_EXPORT int32_t PrePay(void* record) { return bridge.PayOperation("PrePay", Record(record)); }
TILLON_EXPORT int32_t GetMaxPayAmountOnCheck(void* record) {
  return bridge.PayOperation("GetMaxPayAmountOnCheck", Record(record));
}
TILLON_EXPORT int32_t CorrectDiscountCard(void* record) {
  return bridge.PayOperation("CorrectDiscountCard", Record(record));
}
// This record is a TDiscountCardStructure8, so it must not go through Record.
TILLON_EXPORT int32_t GetDiscountCardInfo(void* record) {
  return bridge.GetDiscountCardInfo(static_cast<TDiscountCardStructure8*>(record));
}
TILLON_EXPORT int32_t ShowProperties() { return bridge.ShowProperties(); }
