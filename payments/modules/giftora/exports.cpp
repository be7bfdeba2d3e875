// The exports of Giftora, a payment module of protocol version 5.
#include "payments/kit/export_frame.h"
#include "payments/modules/giftora/control_pay.h"
#include "platform/core/export.h"

namespace tillon::giftora {
namespace {

// Declared constinit, so it is initialised at compile time and no constructor has to run while the
// library loads. All the exports below share this one holder.
constinit payments::ModuleObject<CControlPay> module;

}  // namespace
}  // namespace tillon::giftora

using tillon::giftora::CControlPay;
using tillon::giftora::module;
using tillon::payments::RunDone;
using tillon::payments::RunGetInfo;
using tillon::payments::RunInit;
using tillon::payments::RunMember;
using tillon::payments::RunShowProperties;

// Passes the protocol version along with the caller's structure, so a change of version is made in
// kProtocolVersion and not here.
TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return RunGetInfo(module, info, tillon::giftora::kProtocolVersion);
}
// The error structure is unnamed and ignored: nothing is reported through it.
TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) { return RunInit(module, path); }
TILLON_EXPORT int32_t Done() { return RunDone(module); }
TILLON_EXPORT int32_t ShowProperties() {
  return RunShowProperties(module, [](CControlPay& object) { return object.ShowProperties(); });
}

TILLON_EXPORT int32_t CloseDay(TPayStructure5* record) {
  return RunMember(module, record, &CControlPay::CloseDay);
}
// Takes a different record type from the other card operations. The pointer must match the
// parameter of the member handed to RunMember.
TILLON_EXPORT int32_t GetGiftCardNominal(TGiftCardStructure2* record) {
  return RunMember(module, record, &CControlPay::GetGiftCardNominal);
}
TILLON_EXPORT int32_t GiftCardPreActivationSlip(TPayStructure5* record) {
  return RunMember(module, record, &CControlPay::GiftCardPreActivationSlip);
}
TILLON_EXPORT int32_t ActivateGiftCard(TPayStructure5* record) {
  return RunMember(module, record, &CControlPay::ActivateGiftCard);
}
TILLON_EXPORT int32_t ActivateGiftCardArbitraryNominal(TPayStructure5* record) {
  return RunMember(module, record, &CControlPay::ActivateGiftCardArbitraryNominal);
}
