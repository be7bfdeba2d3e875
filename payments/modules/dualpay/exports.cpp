// The exports of Dualpay, a payment module of protocol version 12.
#include "payments/kit/export_frame.h"
#include "payments/modules/dualpay/control_pay.h"
#include "platform/core/export.h"

namespace tillon::dualpay {
namespace {

// Passes the exported calls on to the one CControlPay held here, which Init makes and Done
// destroys. Calls run inside Guarded or RunMember, except SetLog, which touches only the log. The
// holder is constant-initialised, so loading the library runs no constructor for it.
constinit payments::ModuleObject<CControlPay> module;

}  // namespace
}  // namespace tillon::dualpay

using tillon::dualpay::CControlPay;
using tillon::dualpay::module;
using tillon::payments::Guarded;
using tillon::payments::RunMember;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return Guarded(0, [&] {
    if (!info) return 0;
    // Works before Init as well: with no object yet, only the protocol version is filled in,
    // copied as bytes so that the field's alignment does not matter.
    if (CControlPay* object = module.Get()) return object->GetInfo(*info);
    const uint32_t version = TILLON_PAYMENT_PROTOCOL_MAX;
    std::memcpy(&info->Version, &version, sizeof version);
    return 1;
  });
}

TILLON_EXPORT int32_t Init(const char* path, TErrorStruct* error) {
  return Guarded(0, [&] { return module.Make().Init(path, error); });
}

TILLON_EXPORT int32_t Done() {
  return Guarded(1, [&] {
    CControlPay* object = module.Get();
    // Done without a preceding Init counts as success.
    if (!object) return 1;
    // The result is kept first, because the object is gone after Destroy.
    const int32_t result = object->Done();
    module.Destroy();
    return result;
  });
}

TILLON_EXPORT int32_t Pay(TPayStructure12* record) { return RunMember(module, record, &CControlPay::Pay); }
TILLON_EXPORT int32_t CloseDay(TPayStructure12* record) {
  return RunMember(module, record, &CControlPay::CloseDay);
}
TILLON_EXPORT int32_t PrintReport(TPayStructure12* record) {
  return RunMember(module, record, &CControlPay::PrintReport);
}
TILLON_EXPORT int32_t PrintCheckCopy(TPayStructure12* record) {
  return RunMember(module, record, &CControlPay::PrintCheckCopy);
}

TILLON_EXPORT int32_t ShowProperties() {
  return Guarded(0, [&] {
    CControlPay* object = module.Get();
    // The settings live in the object, so before Init there is nothing to show and the result is
    // 0.
    return object ? object->ShowProperties() : 0;
  });
}

TILLON_EXPORT int32_t SetLog(TLogCallback callback) {
  // Needs no module object, which lets the manager set the callback ahead of Init.
  tillon::dualpay::ModuleLog().SetCallback(callback);
  return 1;
}
