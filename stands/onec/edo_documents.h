// What the intake of received EDO Lite documents finds of the configuration: the catalogues of
// document types and of requisite types, the stored documents of the generic kind Документ with
// their requisites, and the query over them.
#pragma once

#include "stands/onec/values.h"

namespace tillon::onec {

class Stand;

// справочники(): типыдокумента() and типыреквизитовдокумента(), each with найтипокоду(code).
Variant Catalogs(const std::shared_ptr<Stand>& stand);
// Новый Запрос: the query of the stored documents of a type, Документ.Документ with its nested
// Реквизиты, by the parameter ТипДокумента; any other text raises.
Variant NewQuery(const std::shared_ptr<Stand>& stand, Args arguments);
// получитьформатированноезначениереквизитадокумента(value, type, subtype): the text under which a
// requisite is kept: a date as yyyyMMddhhmmss, a number with a point, a Boolean as true or false.
QString FormattedRequisite(const Variant& value);
// документы(): документ().создатьдокумент(), a new document of the kind Документ.
Variant Documents(const std::shared_ptr<Stand>& stand);
// РежимЗаписиДокумента: Запись, Проведение, ОтменаПроведения.
Variant WriteModes();

}  // namespace tillon::onec
