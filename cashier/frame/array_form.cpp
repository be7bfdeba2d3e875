#include "cashier/frame/array_form.h"

#include <algorithm>

#include "platform/core/text.h"

#include "cashier/frame/component.h"
#include "platform/core/format.h"

namespace tillon::tallix {
namespace {

const Variant kMissing;

// A parameter that 1C's array lacks reads as Empty.
const Variant& ParamAt(Args params, int index) {
  return index < std::ssize(params) ? params[index] : kMissing;
}

QString TextOf(const Variant& value) {
  if (value.IsNull() || value.IsEmpty() || value.IsOmitted()) return {};
  return value.ToText();
}

DateTime DateOf(const Variant& value) {
  if (value.IsDate()) return value.ToDate();
  return DateTime::FromDays(value.ToDouble());
}

template <class T>
constexpr const char16_t* KindName() {
  if constexpr (std::is_same_v<T, QString>) return u"text";
  if constexpr (std::is_same_v<T, bool>) return u"Boolean";
  if constexpr (std::is_same_v<T, int32_t>) return u"integer";
  if constexpr (std::is_same_v<T, Currency>) return u"fixed-point";
  if constexpr (std::is_same_v<T, DateTime>) return u"date";
  return u"variant";
}

}  // namespace

ArrayForm::ArrayForm(const MethodRow& row, Args params)
    : row_(row), params_(params), kinds_(ParameterKinds(row)) {
  values_.reserve(kinds_.size());
  for (int index = 0; index < kinds_.size(); ++index) {
    const Variant& value = ParamAt(params, index);
    switch (kinds_[index].unicode()) {
      case u'T': values_.emplace_back(TextOf(value)); break;
      case u'B': values_.emplace_back(value.ToBool()); break;
      case u'I': values_.emplace_back(value.ToInt()); break;
      case u'F': values_.emplace_back(value.ToCurrency()); break;
      case u'D': values_.emplace_back(DateOf(value)); break;
      default: values_.emplace_back(value); break;
    }
  }
  for (int index = 0; index < kinds_.size(); ++index) {
    if (kinds_[index] != u'C') continue;
    const Variant form = RegistrationForm();
    if (std::get<Variant>(values_[index]).IsNull()) values_[index] = form;
  }
}

const Variant& ArrayForm::Incoming(int index) const { return ParamAt(params_, index); }

template <class T>
T& ArrayForm::Slot(int index) {
  if (index < 0 || index >= Count() || !std::holds_alternative<T>(values_[index])) {
    throw Error(Format(u"The method \"%s\" has no %s parameter %d", row_.russian, KindName<T>(), index));
  }
  return std::get<T>(values_[index]);
}

template QString& ArrayForm::Slot<QString>(int);
template bool& ArrayForm::Slot<bool>(int);
template int32_t& ArrayForm::Slot<int32_t>(int);
template Currency& ArrayForm::Slot<Currency>(int);
template DateTime& ArrayForm::Slot<DateTime>(int);
template Variant& ArrayForm::Slot<Variant>(int);

void ArrayForm::WriteBack() {
  for (int index = 0; index < Count() && index < std::ssize(params_); ++index) {
    if (std::find(kept_.begin(), kept_.end(), index) != kept_.end()) continue;
    params_[index] = std::visit([](const auto& value) { return Variant(value); }, values_[index]);
  }
}

Variant ArrayForm::StoredResult() const {
  switch (row_.result) {
    case u'B': return result_.ToBool();
    case u'T': return TextOf(result_);
    case u'I': return result_.ToInt();
    case u'F': return result_.ToCurrency();
    case u'D': return DateOf(result_);
    default: return result_;
  }
}

Variant ArrayForm::Run(const MethodRow& row, Args params) {
  if (!row.procedure) {
    throw Error(Format(u"The method \"%s\" is not available in this build of the component", row.russian));
  }
  ArrayForm call(row, params);
  row.procedure(call);
  Variant result = call.StoredResult();
  call.WriteBack();
  return result;
}

}  // namespace tillon::tallix
