// The frame of the bridges into managed payment clients: each export of the payment-module interface
// is handed to the client class of an assembly beside the bridge, run by the managed run time that
// the bridge hosts in the manager's process, with the records turned into the client's objects and
// back in code page 1251. The manager calls one at a time, from any thread; the state is the bridge
// module's own, the run time the process's.
#pragma once

#include <QString>
#include <mutex>

#include "payments/interface/payment_module.h"

namespace tillon::bridges {

// What tells one bridge from the other.
struct BridgeKind {
  const char* client_assembly;  // beside the bridge, without ".dll"
  const char* client_class;     // its full name; it implements ProcessingClient.IProcessingClient
  uint32_t version;             // 11 or 9: the pay record is read no further than that version's
  int32_t read_card_on_cash;
  bool pay_fields_only;  // Pay hands over only Amount, CardNumber, ComissionAmount and a return's RRN
};

class Bridge {
 public:
  constexpr explicit Bridge(const BridgeKind& kind) : kind_(kind) {}

  void SetLog(TLogCallback callback);
  int32_t GetInfo(TInfo* info);
  int32_t Init(TErrorStruct* error);
  int32_t Done();
  // "Pay", "PrePay", "GetMaxPayAmountOnCheck" or "CorrectDiscountCard" on a pay record.
  int32_t PayOperation(const char* member, TPayStructure10* record);
  int32_t CloseDay(TPayStructure10* record);
  int32_t GetDiscountCardInfo(TDiscountCardStructure8* record);
  int32_t ShowProperties();

 private:
  struct State;
  State& Get();

  const BridgeKind& kind_;
  std::once_flag made_;  // the first export to come, on whatever thread, makes the state
  State* state_ = nullptr;
};

}  // namespace tillon::bridges
