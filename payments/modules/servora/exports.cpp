// The exports of Servora, a payment module of protocol version 7: service payments, the end of
// shift, the settings dialog and the log.
#include "payments/kit/export_frame.h"
#include "payments/modules/servora/control_pay.h"
#include "platform/core/export.h"

namespace tillon::servora {
namespace {

// The one module object that all the exports share. constinit has it initialised at compile time,
// so no export can meet it before its constructor has run.
constinit payments::ModuleObject<CControlPay> module;

}  // namespace
}  // namespace tillon::servora

using tillon::payments::Guarded;
using tillon::payments::kNotInitialised;
using tillon::payments::RunDone;
using tillon::payments::RunGetInfo;
using tillon::payments::RunInit;
using tillon::payments::RunShowProperties;
using tillon::servora::CControlPay;
using tillon::servora::module;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return RunGetInfo(module, info, tillon::servora::kProtocolVersion);
}
TILLON_EXPORT int32_t Init(const char* path, TErrorStruct*) { return RunInit(module, path); }
TILLON_EXPORT int32_t Done() { return RunDone(module); }
TILLON_EXPORT int32_t ShowProperties() {
  return RunShowProperties(module, [](CControlPay& object) { return object.ShowProperties(); });
}

// Does not touch the module object, so the log can be set before Init.
TILLON_EXPORT int32_t SetLog(TLogCallback callback) {
  return Guarded(0, [&] {
    tillon::servora::SetModuleLog(callback);
    return 1;
  });
}

TILLON_EXPORT int32_t ServicePay(int32_t step, TServicePayStructure0* record) {
  // Without a record there is nowhere to put an error code, so 0 is all the caller gets. A missing
  // object, checked next, can be reported in the record.
  if (!record) return 0;
  CControlPay* object = module.Get();
  if (!object) {
    record->ErrorCode = kNotInitialised;
    return 0;
  }
  return Guarded(0, [&] {
    try {
      return object->ServicePay(step, *record);
    } catch (const std::exception& error) {
      // Caught inside the guard because Fail needs the record to describe the error in it; the
      // outer guard remains for whatever else is thrown.
      return object->Fail(*record, error);
    }
  });
}

TILLON_EXPORT int32_t CloseDay(TPayStructure7* record) {
  return tillon::payments::RunMember(module, record, &CControlPay::CloseDay);
}
