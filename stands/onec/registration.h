// The cashier's registration form and the dialogs that goods registration opens from it.
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/catalog_items.h"

namespace tillon::onec {

// The registration form "Регистрация.Форма": the open check, its totals and fields, and the
// form's procedures that goods registration calls. `fields` of the shop file come on top of the
// fields a new check has.
// The certificate matches and the discount cards come from the shop file's "certificates" and
// "discount_cards".
class Stand;
Variant NewRegistrationForm(const std::shared_ptr<Stand>& stand, const nlohmann::ordered_json& fields,
                            const nlohmann::ordered_json& shop);

// The unit-choice form "Регистрация.ФормаВыбораЕдиницыТовара": its table of rows to choose from,
// and a modal choice that takes the stand's next scripted answer as the index of the row chosen
// (-1 for none).
Variant NewUnitChoiceForm(const std::shared_ptr<Stand>& stand);
// "МенеджерОплат", the configuration's access to the payment manager: the members that the check
// procedures use, under their names, handed to the payment manager found by its ProgID and made
// ready with the manager's files in `folder`; any other name raises. Raises when the manager cannot
// be made.
Variant NewPaymentManager(const QString& folder);
// The payment manager behind that access, which the configuration's own procedures speak to. Any
// other object (Empty, or a test's own stand-in for the manager) is that object itself.
Variant PaymentManagerBehind(const Variant& access);
// "Регистрация.ФормаВыбораНомер1": the choice among the sold checks of one number, by the stand's
// next answer (the index in its списокчеков, -1 for none).
Variant NewCheckChoiceForm(const std::shared_ptr<Stand>& stand);
// "Регистрация.ФормаРасчета": gives the change that the stand's next answer holds.
Variant NewPaymentForm(const std::shared_ptr<Stand>& stand);
// A common form that the configuration makes on first use (создатьобщуюформу): only
// "ОбщаяФорма.ФормаВерификации", which verifies a card by the stand's next answer; any other name
// raises.
Variant NewCommonForm(const std::shared_ptr<Stand>& stand, const QString& name);
// "Регистрация.ФормаЗапросКоличества": the amount or the value that the cashier enters is the
// stand's next answer.
Variant NewQuantityForm(const std::shared_ptr<Stand>& stand);

}  // namespace tillon::onec
