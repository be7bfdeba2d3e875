/*
 * Backs each packet parameter with a slot of values_ at the index it has in kPacketFields, reached
 * by automation clients as a property and by C++ callers by name. Names given to Value and Put
 * must match exactly, case included.
 */
#include "stands/dualconnector/packet.h"

#include "platform/core/error.h"

namespace tillon::stand {
namespace {

constexpr size_t IndexOf(QStringView name) {
  for (size_t i = 0; i < kPacketFields.size(); ++i) {
    if (kPacketFields[i].name == name) return i;
  }
  return kPacketFields.size();
}

template <size_t N>
Variant GetField(Packet& packet) {
  return packet.values_[N];
}

template <size_t N>
void SetField(Packet& packet, const Variant& value) {
  packet.values_[N] = kPacketFields[N].integer ? Variant(value.ToInt()) : Variant(value.ToText());
}

// Dispatch ids are the index plus one, so inserting a field in the middle of kPacketFields
// renumbers those after it.
template <size_t... N>
std::vector<Member<Packet>> Rows(std::index_sequence<N...>) {
  return {Member<Packet>::Property(DispId(N + 1), kPacketFields[N].name, u"", &GetField<N>, &SetField<N>)...};
}

}  // namespace

const MemberTable<Packet>& Packet::Members() {
  static const MemberTable<Packet> table(Rows(std::make_index_sequence<kPacketFields.size()>()));
  return table;
}

const Variant& Packet::Value(QStringView name) const {
  const size_t index = IndexOf(name);
  if (index == kPacketFields.size()) throw Error(u"The packet has no parameter " + name.toString());
  return values_[index];
}

void Packet::Put(QStringView name, Variant value) {
  const size_t index = IndexOf(name);
  if (index == kPacketFields.size()) throw Error(u"The packet has no parameter " + name.toString());
  // Stored as given, without the integer or text conversion that SetField makes.
  values_[index] = std::move(value);
}

}  // namespace tillon::stand
