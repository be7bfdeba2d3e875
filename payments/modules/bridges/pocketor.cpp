// Pocketor: the bridge of version 9 into the client RoreZadezTrovinClient.RoreZadezClient. Its pay
// record has 20 fields, and Pay hands over only four of them.
#include "payments/modules/bridges/bridge.h"
#include "platform/core/export.h"

namespace {

constexpr tillon::bridges::BridgeKind kPocketor{.client_assembly = "RoreZadezTrovinClient",
                                                .client_class = "RoreZadezTrovinClient.RoreZadezClient",
                                                .version = 9,
                                                .read_card_on_cash = 2,
                                                .pay_fields_only = true};
constinit tillon::bridges::Bridge bridge(kPocketor);

// A version-9 record read as the first 20 fields of the longer one: the frame never touches the two
// cashier fields of a version below 10.
TPayStructure10* Record(void* record) { return static_cast<TPayStructure10*>(record); }

}  // namespace

TILLON_EXPORT void SetLog(TLogCallback callback) { bridge.SetLog(callback); }
TILLON_EXPORT int32_t GetInfo(TInfo* info) { return bridge.GetInfo(info); }
TILLON_EXPORT int32_t Init(const char*, TErrorStruct* error) { return bridge.Init(error); }
TILLON_EXPORT int32_t Done() { return bridge.Done(); }
TILLON_EXPORT int32_t Pay(void* record) { return bridge.PayOperation("Pay", Record(record)); }
TILLON_EXPORT int32_t CloseDay(void* record) { return bridge.CloseDay(Record(record)); }
TILLON_EXPORT int32_t ShowProperties() { return bridge.ShowProperties(); }
