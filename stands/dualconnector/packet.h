// The stand's packet: a set of named parameters, integers or texts, that the cash register fills
// as a request and the link fills as a response. A parameter never set reads as Empty; a name the
// packet does not have is refused.
#pragma once

#include <array>

#include "platform/automation/member_table.h"

namespace tillon::stand {

struct PacketField {
  QStringView name;
  bool integer;
};

inline constexpr std::array kPacketFields = {
    PacketField{u"OperationCode", true},
    PacketField{u"Amount", false},
    PacketField{u"AdditionalAmount", false},
    PacketField{u"AuthorizationCode", false},
    PacketField{u"ReferenceNumber", false},
    PacketField{u"TerminalDateTime", false},
    PacketField{u"TerminalTrxID", true},
    PacketField{u"TRACK2", false},
    PacketField{u"CurrencyCode", false},
    PacketField{u"CardEntryMode", true},
    PacketField{u"TerminalID", false},
    PacketField{u"AdditionalData", false},
    PacketField{u"CommandMode", true},
    PacketField{u"CommandMode2", true},
    PacketField{u"Status", true},
    PacketField{u"PAN", false},
    PacketField{u"TextResponse", false},
    PacketField{u"ReceiptText", false},
};

class Packet : public Automated<Packet> {
 public:
  static const MemberTable<Packet>& Members();

  const Variant& Value(QStringView name) const;
  bool Has(QStringView name) const { return !Value(name).IsEmpty(); }
  int32_t Integer(QStringView name) const { return Value(name).ToInt(); }
  QString Text(QStringView name) const { return Value(name).ToText(); }
  void Put(QStringView name, Variant value);
  void Clear() { values_ = {}; }

  std::array<Variant, kPacketFields.size()> values_;
};

}  // namespace tillon::stand
