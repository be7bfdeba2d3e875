// The texts the module hands the cash register to print: slips of an activation, the slip that
// confirms a refillable card's first limit, and the report of the close of day. Lines are bytes of
// code page 1251, each ended by a line feed; widths count bytes.
#pragma once

#include <QByteArray>
#include <vector>

#include "payments/modules/giftora/gateway.h"
#include "payments/modules/giftora/journal.h"
#include "payments/modules/giftora/settings.h"

namespace tillon::giftora {

// Widens the gaps of two spaces (or a run of "====", "++++", "____", "----") up to `width`.
QByteArray JustifyLine(QByteArray text, int32_t width);
QByteArray CentreLine(QByteArray text, int32_t width);

QByteArray MakePrepaidPaymentSlip(const PaySettings& settings, const GatewayResponse& answer);
QByteArray MakeRefillPaymentSlip(const PaySettings& settings, const GatewayResponse& answer);
QByteArray MakeLimitConfirmationSlip(const PaySettings& settings, int32_t limit,
                                     const QByteArray& card_number);
QByteArray MakePrepaidActivationSlip(const PaySettings& settings, const GatewayResponse& answer);
QByteArray MakeRefillActivationSlip(const PaySettings& settings, const GatewayResponse& answer);
QByteArray MakeTotalReport(const PaySettings& settings, const std::vector<Transaction>& online,
                           const std::vector<Transaction>& offline, const TransactionTotals& totals);

}  // namespace tillon::giftora
