/*
 * Keeps the packet's properties in a map by number and serves reads and writes of them through
 * dispatch. DoInvoke checks the number first and then, for a write, the read-only list. The
 * processing object fills those read-only properties through Put, which skips both checks.
 */
#include "stands/processing_objects/packet.h"

#include <algorithm>

namespace tillon::stand {
namespace {

constexpr DispId kReadable[] = {kAmount,      kOriginalAmount, kCurrency,    kLocalTime,  kEntryMode,
                                kCard,        kEnteredCard,    kAuthCode,    kRrn,        kMessage,
                                kRequestTime, kOperation,      kCheckNumber, kTerminalId, kResult,
                                kPinFlag,     kBankReceipt};
// The answer's own properties, which a caller reads but never writes.
constexpr DispId kReadOnly[] = {kLocalTime, kCard, kMessage, kResult, kPinFlag, kBankReceipt};

}  // namespace

// An unset property gives an empty text even where a dispatch read gives 0; Integer turns that
// text into 0.
QString ProcessingPacket::Text(DispId id) const {
  const auto found = values_.find(id);
  return found == values_.end() ? QString() : found->second.ToText();
}

CallResult ProcessingPacket::DoInvoke(DispId id, InvokeKind kind, Args args) {
  if (std::ranges::find(kReadable, id) == std::end(kReadable))
    return CallResult::Refused(hr::kMemberNotFound);
  if (kind == InvokeKind::kPut) {
    if (std::ranges::find(kReadOnly, id) != std::end(kReadOnly) || args.size() != 1) {
      return CallResult::Refused(hr::kMemberNotFound);
    }
    values_[id] = args[0];
    return {};
  }
  if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
  const auto found = values_.find(id);
  if (found != values_.end()) return found->second;
  // These three are the numeric properties, so a caller gets a number from them before any
  // exchange.
  return id == kResult || id == kPinFlag || id == kOperation ? Variant(0) : Variant(QString());
}

}  // namespace tillon::stand
