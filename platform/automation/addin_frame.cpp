#include "platform/automation/addin_frame.h"

#include <algorithm>

namespace tillon {
namespace {

using Kind = AddInEvent::Kind;
using BadIndex = AddInPolicy::BadIndex;
using NoDefault = AddInPolicy::NoDefault;

constexpr ParamInfo kAnyParams[8] = {};

constexpr MemberInfo InterfaceMethod(DispId id, QStringView name, size_t param_count,
                                     VarType result = VarType::kVoid) {
  MemberInfo method;
  method.id = id;
  method.name = name;
  method.is_method = true;
  method.type = result;
  method.params = std::span(kAnyParams, param_count);
  return method;
}

std::span<const MemberInfo> DualInterfaceMethods() {
  static const MemberInfo methods[] = {
      InterfaceMethod(0x60000000, u"QueryInterface", 2),
      InterfaceMethod(0x60000001, u"AddRef", 0, VarType::kUInt32),
      InterfaceMethod(0x60000002, u"Release", 0, VarType::kUInt32),
      InterfaceMethod(0x60010000, u"GetTypeInfoCount", 1),
      InterfaceMethod(0x60010001, u"GetTypeInfo", 3),
      InterfaceMethod(0x60010002, u"GetIDsOfNames", 5),
      InterfaceMethod(0x60010003, u"Invoke", 8),
  };
  return methods;
}

std::vector<const MemberInfo*> PropertiesOf(const TypeInfo& type, const AddInPolicy& policy) {
  std::vector<const MemberInfo*> properties;
  for (const MemberInfo& member : type.Members()) {
    if (!member.is_method && (member.readable || !policy.dual_interface_lists)) properties.push_back(&member);
  }
  return properties;
}

std::vector<const MemberInfo*> MethodsOf(const TypeInfo& type, const AddInPolicy& policy) {
  std::vector<const MemberInfo*> methods;
  if (policy.dual_interface_lists) {
    for (const MemberInfo& method : DualInterfaceMethods()) methods.push_back(&method);
  }
  for (const MemberInfo& member : type.Members()) {
    if (member.is_method) methods.push_back(&member);
  }
  return methods;
}

Variant AsPlainNumber(Variant value, VarType declared) {
  if (declared == VarType::kBool) return value.ToBool() ? 1 : 0;
  if (declared == VarType::kCurrency) return value.ToDouble();
  return value;
}

HResult FoundStatus(int index) { return index < 0 ? hr::kFalse : hr::kOk; }

}  // namespace

bool AddInList::NameEqual::operator()(QStringView a, QStringView b) const noexcept {
  return exact ? a == b : SameText(a, b);
}

AddInList::AddInList(std::vector<const MemberInfo*> members, bool exact_names)
    : members_(std::move(members)), by_name_(8 * members_.size(), CaseBlindHash(), NameEqual{exact_names}) {
  for (int index = 0; index < Count(); ++index) {
    for (const QStringView name : {members_[index]->name, members_[index]->russian_name}) {
      if (!name.isEmpty()) by_name_.try_emplace(name, index);
    }
  }
}

const MemberInfo* AddInList::At(int index) const {
  return index >= 0 && index < Count() ? members_[index] : nullptr;
}

int AddInList::Find(QStringView name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? -1 : found->second;
}

AddInClass::AddInClass(const TypeInfo& type, const AddInPolicy& class_policy)
    : policy(class_policy),
      properties(PropertiesOf(type, policy), policy.exact_names),
      methods(MethodsOf(type, policy), policy.exact_names) {}

AddInFrame::~AddInFrame() = default;

Dispatch& AddInFrame::Target() { return dynamic_cast<Dispatch&>(*this); }

// The status of an action that returns a CallResult or nothing; its failure's description is kept.
template <class Action>
HResult AddInFrame::Guarded(Action action) {
  CallResult outcome;
  try {
    outcome = detail::ResultOf(action);
  } catch (const std::exception& error) {
    outcome = CallResult::Raised(error);
  } catch (...) {
    outcome = CallResult::Refused(hr::kUnexpected);
  }
  last_error_ = Failed(outcome.status) && Rules().passes_description ? outcome.description : QString();
  return outcome.status;
}

void AddInFrame::Report(const AddInEvent& event) noexcept {
  try {
    Trace(event);
  } catch (const std::exception&) {
  }
}

HResult AddInFrame::Init(const ObjectPtr& connection) {
  return Guarded([&] { OnInit(connection); });
}

HResult AddInFrame::Done() {
  return Guarded([&] { OnDone(); });
}

HResult AddInFrame::SetLocale(QStringView locale) {
  return Guarded([&] { SetLanguage(locale); });
}

HResult AddInFrame::GetInfo(VariantArray& info) {
  if (info.empty()) info.emplace_back();
  info.front() = Rules().info;
  return hr::kOk;
}

HResult AddInFrame::RegisterExtensionAs(QString& name) {
  name = Rules().extension_name.toString();
  return hr::kOk;
}

HResult AddInFrame::NameOf(const MemberInfo* member, int alias, QString& name) {
  name.clear();
  if (Rules().empty_names) return hr::kOk;
  if (!member) return hr::kFalse;
  name = (alias == 0 ? member->name : member->russian_name).toString();
  return hr::kOk;
}

HResult AddInFrame::GetNProps(int& count) {
  count = Class().properties.Count();
  Report({.kind = Kind::kGetNProps, .count = count});
  return hr::kOk;
}

HResult AddInFrame::FindProp(QStringView name, int& index) {
  index = Class().properties.Find(name);
  Report({.kind = Kind::kFindProp, .index = index, .name = name, .status = FoundStatus(index)});
  return FoundStatus(index);
}

HResult AddInFrame::GetPropName(int index, int alias, QString& name) {
  Report({.kind = Kind::kGetPropName, .index = index});
  return NameOf(Class().properties.At(index), alias, name);
}

HResult AddInFrame::GetPropVal(int index, Variant& value) {
  Report({.kind = Kind::kGetPropVal, .index = index});
  const MemberInfo* property = Class().properties.At(index);
  if (property || Rules().bad_index != BadIndex::kUntouched) value = {};
  return Guarded([&]() -> CallResult {
    if (!property || (!property->readable && Rules().denies_access_with_false)) return {{}, hr::kFalse};
    CallResult read = Target().Invoke(property->id, InvokeKind::kCall, {});
    if (Failed(read.status)) return read;
    value = Rules().reads_plain_numbers ? AsPlainNumber(read.value, property->type) : read.value;
    return read;
  });
}

HResult AddInFrame::SetPropVal(int index, const Variant& value) {
  Report({.kind = Kind::kSetPropVal, .index = index});
  const MemberInfo* property = Class().properties.At(index);
  return Guarded([&]() -> CallResult {
    if (!property || (!property->writable && Rules().denies_access_with_false)) return {{}, hr::kFalse};
    Variant arguments[] = {value};
    return Target().Invoke(property->id, InvokeKind::kPut, arguments);
  });
}

HResult AddInFrame::AccessOf(int index, bool MemberInfo::*access, int& flag) {
  const MemberInfo* property = Class().properties.At(index);
  if (!property && !Rules().claims_full_access) return hr::kFalse;
  flag = Rules().claims_full_access || property->*access;
  return hr::kOk;
}

HResult AddInFrame::IsPropReadable(int index, int& flag) {
  Report({.kind = Kind::kIsPropReadable, .index = index});
  return AccessOf(index, &MemberInfo::readable, flag);
}

HResult AddInFrame::IsPropWritable(int index, int& flag) {
  Report({.kind = Kind::kIsPropWritable, .index = index});
  return AccessOf(index, &MemberInfo::writable, flag);
}

HResult AddInFrame::GetNMethods(int& count) {
  count = Class().methods.Count();
  Report({.kind = Kind::kGetNMethods, .count = count});
  return hr::kOk;
}

HResult AddInFrame::FindMethod(QStringView name, int& index) {
  index = Class().methods.Find(name);
  Report({.kind = Kind::kFindMethod, .index = index, .name = name, .status = FoundStatus(index)});
  return FoundStatus(index);
}

HResult AddInFrame::GetMethodName(int index, int alias, QString& name) {
  const HResult status = NameOf(Class().methods.At(index), alias, name);
  Report({.kind = Kind::kGetMethodName, .index = index, .alias = alias, .name = name, .status = status});
  return status;
}

HResult AddInFrame::RefuseCount(int& count) {
  if (Rules().bad_index == BadIndex::kMinusOne) count = -1;
  return hr::kFalse;
}

HResult AddInFrame::GetNParams(int index, int& count) {
  const MemberInfo* method = Class().methods.At(index);
  if (method) count = static_cast<int>(method->params.size());
  const HResult status = method ? hr::kOk : RefuseCount(count);
  Report({.kind = Kind::kGetNParams, .index = index, .count = count, .status = status});
  return status;
}

HResult AddInFrame::GetParamDefValue(int index, int param, Variant& value) {
  Report({.kind = Kind::kGetParamDefValue, .index = index});
  const MemberInfo* method = Class().methods.At(index);
  const bool exists = method && param >= 0 && param < std::ssize(method->params);
  return Guarded([&]() -> CallResult {
    const std::optional<Variant> fallback = exists ? ParamDefault(*method, param) : std::nullopt;
    if (fallback || Rules().no_default != NoDefault::kUntouched) value = fallback.value_or(Variant());
    return {{}, fallback || Rules().no_default != NoDefault::kRefused ? hr::kOk : hr::kFalse};
  });
}

HResult AddInFrame::HasRetVal(int index, int& flag) {
  Report({.kind = Kind::kHasRetVal, .index = index});
  const MemberInfo* method = Class().methods.At(index);
  if (!method) return Rules().bad_index == BadIndex::kUntouched ? hr::kOk : RefuseCount(flag);
  flag = method->type != VarType::kVoid;
  return hr::kOk;
}

CallResult AddInFrame::Call(const MemberInfo& method, Args params) {
  if (!Rules().keeps_params_on_failure) return Target().Invoke(method.id, InvokeKind::kCall, params);
  VariantArray copies(params.begin(), params.end());
  CallResult outcome = Target().Invoke(method.id, InvokeKind::kCall, copies);
  if (!Failed(outcome.status)) std::ranges::move(copies, params.begin());
  return outcome;
}

HResult AddInFrame::CallAsProc(int index, Args params) {
  Variant dropped;
  const HResult status = CallAsFunc(index, dropped, params);
  Report({.kind = Kind::kCallAsProc, .index = index, .status = status});
  return status;
}

HResult AddInFrame::CallAsFunc(int index, Variant& result, Args params) {
  Report({.kind = Kind::kCallAsFunc, .index = index});
  const MemberInfo* method = Class().methods.At(index);
  if (!method) {
    last_error_.clear();
    return hr::kFalse;
  }
  Report({.kind = Kind::kInvoking, .index = index, .method = method, .params = params});
  const HResult status = Guarded([&] {
    CallResult outcome = Call(*method, params);
    if (Failed(outcome.status)) return outcome;
    result = method->type == VarType::kBool ? Variant(outcome.value.ToBool()) : std::move(outcome.value);
    return outcome;
  });
  Report({.kind = Kind::kInvoked,
          .index = index,
          .method = method,
          .params = params,
          .result = &result,
          .status = status});
  return status;
}

}  // namespace tillon
