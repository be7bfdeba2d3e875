#include "platform/automation/dispatch.h"

#include "platform/automation/member_table.h"

#include <stdexcept>
#include <string>

namespace tillon {

CallResult CallResult::Refused(HResult status, QString description) {
  CallResult result;
  result.status = status;
  result.description = description.isEmpty() ? HResultText(status) : std::move(description);
  return result;
}

CallResult CallResult::Raised(const std::exception& error) {
  CallResult result = Refused(hr::kException, ErrorText(error));
  const auto* coded = dynamic_cast<const AutomationError*>(&error);
  result.exception_code = coded && Failed(coded->Code()) ? coded->Code() : hr::kUnexpected;
  return result;
}

Variant CallResult::ValueOrRaise() && {
  if (Failed(status)) throw AutomationError(Failed(exception_code) ? exception_code : status, description);
  return std::move(value);
}

TypeInfo::TypeInfo(std::vector<MemberInfo> members) : members_(std::move(members)) {
  // Sparse, so that a name in a large table seldom shares its bucket.
  by_name_.reserve(8 * members_.size());
  by_id_.reserve(members_.size());
  for (size_t index = 0; index < members_.size(); ++index) {
    const MemberInfo& member = members_[index];
    const auto [first, fresh] = by_id_.try_emplace(member.id, index);
    // Rows may repeat a member (the same name under its DISPID); two members under one DISPID would
    // send a call by the second name to the first.
    if (!fresh && members_[first->second].name.compare(member.name, Qt::CaseInsensitive) != 0) {
      throw std::logic_error("DISPID " + std::to_string(member.id) + " is given to both " +
                             members_[first->second].name.toString().toStdString() + " and " +
                             member.name.toString().toStdString());
    }
    for (const QStringView name : {member.name, member.russian_name}) {
      if (!name.isEmpty()) by_name_.try_emplace(name, index);
    }
  }
}

const MemberInfo* TypeInfo::Find(QStringView name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : &members_[found->second];
}

const MemberInfo* TypeInfo::Find(DispId id) const {
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : &members_[found->second];
}

Dispatch::~Dispatch() = default;

CallResult Dispatch::Invoke(DispId id, InvokeKind kind, Args args) noexcept {
  CallResult result;
  try {
    result = DoInvoke(id, kind, args);
  } catch (const std::exception& error) {
    result = CallResult::Raised(error);
  } catch (...) {
    result = CallResult::Raised(AutomationError(hr::kUnexpected));
  }
  // An exception passed on from an object further in keeps the source that object gave it.
  if (result.status == hr::kException && result.source.isEmpty()) result.source = exception_source_;
  return result;
}

HResult detail::CheckArgumentCount(std::span<const ParamInfo> params, Args args) {
  if (args.size() > params.size()) return hr::kBadParamCount;
  for (size_t index = 0; index < params.size(); ++index) {
    if (params[index].optional) continue;
    if (index >= args.size()) return hr::kBadParamCount;
    if (args[index].IsOmitted()) return hr::kParamNotOptional;
  }
  return hr::kOk;
}

}  // namespace tillon
