// The stand's packet: numbered properties, each read at its number and written at the one below
// its writing entry, as the bank's packet lays out its dual interface. A property never written
// reads as an empty text or 0; a number the packet does not have is refused.
#pragma once

#include <map>

#include "platform/automation/dispatch.h"

namespace tillon::stand {

class ProcessingPacket : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

  QString Text(DispId id) const;
  int32_t Integer(DispId id) const { return Text(id).toInt(); }
  bool Has(DispId id) const { return values_.contains(id); }
  void Put(DispId id, Variant value) { values_[id] = std::move(value); }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;

 private:
  std::map<DispId, Variant> values_;
};

// The properties by the number at which they are read.
enum PacketProperty : DispId {
  kAmount = 7,
  kOriginalAmount = 9,
  kCurrency = 11,
  kLocalTime = 13,
  kEntryMode = 15,
  kCard = 17,
  kEnteredCard = 21,
  kAuthCode = 23,
  kRrn = 25,
  kMessage = 29,
  kRequestTime = 31,
  kOperation = 35,
  kCheckNumber = 37,
  kTerminalId = 39,
  kResult = 45,
  kPinFlag = 116,
  kBankReceipt = 118,
};

}  // namespace tillon::stand
