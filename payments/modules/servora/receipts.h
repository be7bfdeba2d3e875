// The two receipts of a service payment: the customer's, with a signature line, and the shop's copy
// under the receipt header. Texts are code page 1251, fitted to the tape's width.
#pragma once

#include <QByteArray>
#include <functional>

#include "payments/modules/servora/pay_logic.h"

namespace tillon::servora {

struct Receipts {
  QByteArray customer, shop;
};

// `amount` is the sum before the commission. A payment with a BIK is a credit repayment. Each
// non-empty line goes to `log` before it is fitted.
Receipts MakeReceipts(const PayOutputs& out, int32_t number, int32_t amount, const QByteArray& header,
                      int32_t width, const std::function<void(const QByteArray&)>& log);

}  // namespace tillon::servora
