// The exports of Loyalix, the loyalty-card module. The module object lives from the first export
// called to the end of the process; every export catches what its operation raises.
#include "payments/modules/loyalix/module.h"
#include "platform/core/export.h"

namespace tillon::loyalix {
namespace {

KorvelT1CModule& Module() {
  static KorvelT1CModule module;
  return module;
}

template <class Action>
int32_t Guarded(Action action) noexcept {
  try {
    return action(Module());
  } catch (...) {
    return 0;
  }
}

}  // namespace
}  // namespace tillon::loyalix

using tillon::loyalix::Guarded;
using tillon::loyalix::KorvelT1CModule;

TILLON_EXPORT int32_t GetInfo(TInfo* info) {
  return Guarded([&](KorvelT1CModule& module) { return info ? module.GetInfo(*info) : 0; });
}
TILLON_EXPORT int32_t Init(const char* path, TErrorStruct* error) {
  return Guarded([&](KorvelT1CModule& module) { return module.Init(path, error); });
}
TILLON_EXPORT int32_t Done() {
  return Guarded([](KorvelT1CModule& module) { return module.Done(); });
}
TILLON_EXPORT int32_t ShowProperties() {
  return Guarded([](KorvelT1CModule& module) { return module.ShowProperties(); });
}
TILLON_EXPORT int32_t CloseDay(void*) { return 1; }
// The module commits nothing; the manager takes 0 as "nothing to commit".
TILLON_EXPORT int32_t Commit(void*) { return 0; }
TILLON_EXPORT int32_t CancelLastTrans(void*) __attribute__((alias("Commit")));
TILLON_EXPORT int32_t Pay(TPayStructure7* record) {
  return Guarded([&](KorvelT1CModule& module) { return record ? module.Pay(*record) : 0; });
}
TILLON_EXPORT int32_t GetDiscountCardInfo(TDiscountCardStructure7* record) {
  return Guarded([&](KorvelT1CModule& module) { return record ? module.GetDiscountCardInfo(*record) : 0; });
}
TILLON_EXPORT int32_t CorrectDiscountCard(TPayStructure7* record) {
  return Guarded([&](KorvelT1CModule& module) { return record ? module.CorrectDiscountCard(*record) : 0; });
}
