// The platform's system enumerations that the configuration passes to its own functions
// (КодировкаТекста, РежимДиалогаВопрос, КодВозвратаДиалога, ТипУзлаXML) and those of an ordinary
// form's elements (ТипРамкиЭлементаУправления, ГраницаЭлементаУправления, Ориентация ...). A value
// knows its enumeration and compares by its name, as 1C compares enumeration values; a name the
// enumeration lacks raises.
#pragma once

#include "stands/onec/values.h"

namespace tillon::onec {

class EnumValue final : public Dispatch, public Value1C {
 public:
  EnumValue(QString enumeration, QString name)
      : enumeration_(std::move(enumeration)), name_(std::move(name)) {}
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }
  QString Presentation() const override { return name_; }
  QString TypeName() const override { return enumeration_; }
  bool SameAs(const Variant& other) const override;

  const QString& Enumeration() const { return enumeration_; }
  const QString& Name() const { return name_; }

 protected:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return CallResult::Refused(hr::kMemberNotFound); }

 private:
  QString enumeration_;
  QString name_;
};

// The enumeration object of the global context: its values as read-only members.
Variant NewEnumeration(QStringView name);
// The value `name` of `enumeration`, blind to case; 1C's refusal for a name it lacks.
Variant EnumerationValue(QStringView enumeration, QStringView name);
// `value` when it is a value of `enumeration`, else 1C's refusal naming what was expected.
std::shared_ptr<EnumValue> EnumerationArgument(const Variant& value, QStringView enumeration);

}  // namespace tillon::onec
