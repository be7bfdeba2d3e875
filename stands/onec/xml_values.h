// ДеревоЗначений, ЧтениеXML, ЗаписьXML, ЧтениеТекста and ЗаписьТекста. Node types and encodings are
// values of the system enumerations ТипУзлаXML and КодировкаТекста.
#pragma once

#include <optional>

#include "stands/onec/values.h"

namespace tillon::onec {

// Новый for the types of this file; nothing for a type that is not one of them.
std::optional<Variant> NewXmlOrTextValue(QStringView lower_case_type, Args arguments);

// XMLСтрока: a date as "yyyy-mm-ddThh:mm:ss", a number with a point and no grouping, a Boolean as
// "true" or "false", a text as it is.
QString XmlString(const Variant& value);

}  // namespace tillon::onec
