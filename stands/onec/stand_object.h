// What the stand's 1C objects share: member tables, members named by data (a structure's keys, a
// value table's columns), and 1C's own refusals.
#pragma once

#include "platform/automation/member_table.h"
#include "platform/core/format.h"

namespace tillon::onec {

// 1C's refusal of a call, which reaches the caller as the call's exception with this description.
[[noreturn]] void Raise(QStringView description);

// A value that must be an object of the stand of type T; raises 1C's refusal otherwise.
template <class T>
std::shared_ptr<T> ObjectOf(const Variant& value, QStringView what) {
  auto object = value.As<T>();
  if (!object) Raise(Format(u"Неверный тип параметра: ожидается %s", what));
  return object;
}

// The rows of a class's member table that is kept in parts, a capability each, in their order.
template <class T>
std::vector<Member<T>> JoinedRows(std::initializer_list<std::vector<Member<T>>> parts) {
  std::vector<Member<T>> rows;
  for (const std::vector<Member<T>>& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// An object whose fixed members are rows of T::Members() and whose other names are keys that the
// object holds: read and written as properties, with no arguments. As in 1C, a key wins over a
// member of the same name (a structure's key Количество reads the key, not the key count); called
// with arguments, the name is the member again (Удалить("Удалить") still deletes).
template <class T>
class KeyedObject : public Automated<T> {
 public:
  std::optional<DispId> FindMember(QStringView name) override {
    if (auto key = FindKey(name)) return kFirstKey + *key;
    return Automated<T>::FindMember(name);
  }

 protected:
  static constexpr DispId kFirstKey = 100000;

  virtual std::optional<int> FindKey(QStringView name) = 0;
  virtual QString KeyName(int key) = 0;
  virtual Variant GetKey(int key) = 0;
  virtual void SetKey(int key, const Variant& value) = 0;

  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (id < kFirstKey) return Automated<T>::DoInvoke(id, kind, args);
    if (kind == InvokeKind::kCall && !args.empty()) {
      if (auto member = Automated<T>::FindMember(KeyName(id - kFirstKey))) {
        return Automated<T>::DoInvoke(*member, kind, args);
      }
    }
    if (args.size() != (kind == InvokeKind::kPut ? 1u : 0u)) return CallResult::Refused(hr::kBadParamCount);
    if (kind == InvokeKind::kPut) {
      SetKey(id - kFirstKey, args[0]);
      return {};
    }
    return GetKey(id - kFirstKey);
  }
};

}  // namespace tillon::onec
