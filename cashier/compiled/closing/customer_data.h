// The buyer's data before a check is closed with payment, and their keeping on the discount card.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// Settles, by the workplace's settings, whether the check goes on paper or to the e-mail address or
// telephone number the buyer gives, asking the cashier when the settings say so, and switches the
// register's printing for this check. False only when the cashier cancelled the paper question.
bool getcustomerdata_бул(const Value& form);

// Keeps `buyer_data` (an e-mail address or a telephone number) on `card` as the setting
// сохранятьданныепокупателявдк says, and records a change as a transaction of type 121. Nothing
// for an empty card, blank data, or the default address of checks sent without paper.
void updatedc(const Value& form, const Value& card, const QString& buyer_data);

}  // namespace tillon::cashier
