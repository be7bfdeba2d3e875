#include "platform/automation/attached_addin.h"

namespace tillon {
namespace {

constexpr int kAbsent = -1;

// A name's places in the add-in's two lists. A DISPID holds both, so no table has to be kept.
struct Places {
  static constexpr int kListLimit = 0x8000;

  static Places Of(DispId id) { return {id % kListLimit - 1, id / kListLimit - 1}; }
  DispId Id() const { return (property + 1) * kListLimit + (method + 1); }

  int method = kAbsent;
  int property = kAbsent;
};

}  // namespace

AttachedAddIn::AttachedAddIn(const ObjectPtr& addin, const ObjectPtr& connection)
    : lifetime_(Query<IInitDone>(addin)), extender_(Query<ILanguageExtender>(addin)) {
  if (!lifetime_ || !extender_)
    throw AutomationError(hr::kNoInterface, u"Объект не является внешней компонентой");
  Outcome(lifetime_->Init(connection)).ValueOrRaise();
}

AttachedAddIn::~AttachedAddIn() { lifetime_->Done(); }

std::optional<DispId> AttachedAddIn::FindMember(QStringView name) {
  Places places;
  if (extender_->FindMethod(name, places.method) != hr::kOk) places.method = kAbsent;
  if (extender_->FindProp(name, places.property) != hr::kOk) places.property = kAbsent;
  if (places.method == kAbsent && places.property == kAbsent) return std::nullopt;
  return places.Id();
}

CallResult AttachedAddIn::DoInvoke(DispId id, InvokeKind kind, Args args) {
  const Places places = Places::Of(id);
  if (kind == InvokeKind::kCall && places.method != kAbsent) return CallMethod(places.method, args);
  if (places.property == kAbsent) return CallResult::Refused(hr::kMemberNotFound);
  return kind == InvokeKind::kPut ? SetProperty(places.property, args) : GetProperty(places.property, args);
}

CallResult AttachedAddIn::GetProperty(int index, Args args) {
  if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
  int readable = 0;
  if (extender_->IsPropReadable(index, readable) != hr::kOk || !readable) {
    return CallResult::Refused(hr::kMemberNotFound, u"Свойство недоступно для чтения"_s);
  }
  Variant value;
  const HResult status = extender_->GetPropVal(index, value);
  return Outcome(status, std::move(value));
}

CallResult AttachedAddIn::SetProperty(int index, Args args) {
  if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
  int writable = 0;
  if (extender_->IsPropWritable(index, writable) != hr::kOk || !writable) {
    return CallResult::Refused(hr::kMemberNotFound, u"Свойство недоступно для записи"_s);
  }
  return Outcome(extender_->SetPropVal(index, args[0]));
}

CallResult AttachedAddIn::CallMethod(int index, Args args) {
  int count = 0;
  if (const HResult status = extender_->GetNParams(index, count); status != hr::kOk) return Outcome(status);
  if (std::ssize(args) > count) return CallResult::Refused(hr::kBadParamCount);

  VariantArray params;
  for (int param = 0; param < count; ++param) {
    const bool given = param < std::ssize(args) && !args[param].IsOmitted();
    params.push_back(given ? args[param] : DefaultOf(index, param));
  }

  int has_result = 0;
  const bool is_function = extender_->HasRetVal(index, has_result) == hr::kOk && has_result;
  Variant result;
  const HResult status =
      is_function ? extender_->CallAsFunc(index, result, params) : extender_->CallAsProc(index, params);
  std::move(params.begin(), params.begin() + std::ssize(args), args.begin());
  return Outcome(status, std::move(result));
}

Variant AttachedAddIn::DefaultOf(int method, int param) {
  Variant value;
  return extender_->GetParamDefValue(method, param, value) == hr::kOk ? value : Variant();
}

CallResult AttachedAddIn::Outcome(HResult status, Variant value) {
  if (status == hr::kOk) return value;
  const HResult code = Failed(status) ? status : hr::kFail;
  const QString description = extender_->LastErrorDescription();
  if (description.isEmpty()) return CallResult::Refused(code);
  return CallResult::Raised(AutomationError(code, description));
}

}  // namespace tillon
