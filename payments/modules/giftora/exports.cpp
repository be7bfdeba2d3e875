// The exports of Giftora, a payment module of protocol version 5.
#include <cstring>

#include "payments/kit/export_frame.h"
#include "payments/modules/giftora/control_pay.h"
#include "platform/core/export.h"

namespace tillon::giftora {
namespace {

constinit payments::ModuleObject<CControlPay> module;

}  // namespace
}  // namespace tillon::giftora

using tillon::giftora::CControlPay;
using tillon::giftora::module;
using tillon::payments::Guarded;
using tillon::payments::RunMember;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return Guarded(0, [&] {
    if (!info) return 0;
    if (CControlPay* object = module.Get()) return object->GetInfo(*info);
    const uint32_t version = tillon::giftora::kProtocolVersion;
    std::memcpy(&info->Version, &version, sizeof version);
    return 1;
  });
}

TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) {
  return Guarded(0, [&] {
    module.Make().Init(path);
    return 1;
  });
}

TILLON_EXPORT int32_t Done() {
  return Guarded(1, [&] {
    if (CControlPay* object = module.Get()) object->Done();
    module.Destroy();
    return 1;
  });
}

TILLON_EXPORT int32_t ShowProperties() {
  return Guarded(0, [&] {
    CControlPay* object = module.Get();
    return object ? object->ShowProperties() : 0;
  });
}

TILLON_EXPORT int32_t CloseDay(TPayStructure5* record) {
  return RunMember(module, record, &CControlPay::CloseDay);
}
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
