// Late binding: an object whose members are reached by name or by DISPID.
#pragma once

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/automation/variant.h"

namespace tillon {

using DispId = int32_t;

// The arguments of a call, first to last. The callee may assign to any of them; the caller decides
// which of its variables follow. A put takes the new value as its last argument.
using Args = std::span<Variant>;

enum class InvokeKind {
  kCall,  // a method call or a property read, whichever the member is
  kPut,
};

struct CallResult {
  CallResult() = default;
  CallResult(Variant result, HResult success = hr::kOk) : status(success), value(std::move(result)) {}
  // The call was refused before the member ran.
  static CallResult Refused(HResult status, QString description = {});
  // The member raised: the status is hr::kException, with the member's own code beside it.
  static CallResult Raised(const std::exception& error);

  // The value; raises AutomationError with the description for a failed call.
  Variant ValueOrRaise() &&;

  HResult status = hr::kOk;
  Variant value;
  HResult exception_code = hr::kOk;
  QString description;
  // Of a raised exception: the ProgID of the object that raised it, empty when it was made by
  // class identifier only or not by a class factory.
  QString source;
};

struct ParamInfo {
  VarType type = VarType::kVariant;
  bool out = false;
  bool optional = false;
};

// What a client can learn of one member. The names must be literals or otherwise outlive it.
struct MemberInfo {
  DispId id = 0;
  QStringView name;
  QStringView russian_name;
  bool is_method = false;
  bool readable = false;
  bool writable = false;
  bool secret = false;            // its value never goes into a log
  VarType type = VarType::kVoid;  // of the property, or of the method's result
  std::span<const ParamInfo> params;
  uint32_t tags = 0;  // for the table's owner to give a meaning
};

// An object's members in their order, found by hash. The first row wins a shared name or DISPID.
class TypeInfo {
 public:
  explicit TypeInfo(std::vector<MemberInfo> members);

  std::span<const MemberInfo> Members() const { return members_; }
  // By either name, blind to case.
  const MemberInfo* Find(QStringView name) const;
  const MemberInfo* Find(DispId id) const;
  size_t IndexOf(const MemberInfo& member) const { return &member - members_.data(); }

 private:
  std::vector<MemberInfo> members_;
  std::unordered_map<QStringView, size_t, CaseBlindHash, CaseBlindEqual> by_name_;
  std::unordered_map<DispId, size_t> by_id_;
};

class Dispatch : public virtual Unknown {
 public:
  ~Dispatch() override;

  virtual std::optional<DispId> FindMember(QStringView name) = 0;
  // No exception leaves it: what the member raises comes back as CallResult::Raised.
  CallResult Invoke(DispId id, InvokeKind kind, Args args) noexcept;
  // Null for an object whose members cannot be listed.
  virtual const TypeInfo* GetTypeInfo() { return nullptr; }
  // Null for an object that is no collection.
  virtual std::unique_ptr<Enumerator> NewEnum() { return nullptr; }
  // Named as the source of what the object's members raise; its class factory sets it once, before
  // the object is handed out.
  void SetExceptionSource(QString source) { exception_source_ = std::move(source); }

 protected:
  // May raise.
  virtual CallResult DoInvoke(DispId id, InvokeKind kind, Args args) = 0;

 private:
  QString exception_source_;
};

}  // namespace tillon
