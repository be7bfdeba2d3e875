/*
 * Builds both receipts from the outputs of Pay, choosing the credit or the service layout and
 * sharing the common lines between the copies.
 */
#include "payments/modules/servora/receipts.h"

#include "payments/kit/slip_fitter.h"
#include "platform/core/code_page.h"

namespace tillon::servora {
namespace {

QByteArray A(QStringView text) { return ToAnsi(text); }

QByteArray Line(QStringView label, const QByteArray& value) { return A(label) + value + '\n'; }

}  // namespace

Receipts MakeReceipts(const PayOutputs& out, int32_t number, int32_t amount, const QByteArray& header,
                      int32_t width, const std::function<void(const QByteArray&)>& log) {
  // Pay clears the BIK when a service is paid, which is what makes this test work.
  const bool credit = !out.bik.isEmpty();
  // The commission has its own line on service receipts: 10000 and 300 kopecks print as 100.00 and
  // 3.00.
  const QByteArray sum = Line(u"Сумма:  ", Roubles(amount));
  QByteArray customer, shop = header + '\n';
  if (credit) {
    const QByteArray payer = Line(u"Номер телефона:  ", out.account) + Line(u"ФИО:  ", out.full_name) + '\n' +
                             Line(u"Банк:  ", out.bank) + Line(u"БИК:  ", out.bik) + '\n' + sum + "\n\n";
    customer =
        A(u"  Оплата по кредиту  \n") + '\n' + payer + "_____\n" + A(u"  (подпись клиента)  \n") + '\n';
    // The receipt number and the transaction's identifier go on the shop's copy only.
    shop += A(u"  Оплата по кредиту  \n") + '\n' + Line(u"Номер чека:  ", QByteArray::number(number)) +
            Line(u"ID транзакции:  ", out.trans_id) + '\n' + payer;
  } else {
    const QByteArray body = A(u"  Оплата телефона  \n") + '\n' + out.account_label + ":  " + out.account +
                            "\n\n" + sum + Line(u"Коммисия:  ", Roubles(out.commission)) + "\n\n";
    customer = body + "_____\n" + A(u"  (подпись клиента)  \n") + '\n';
    shop += body;
  }
  // Braces evaluate in order, so the customer's lines are logged first.
  return {payments::FitSlipLines(customer, width, log), payments::FitSlipLines(shop, width, log)};
}

}  // namespace tillon::servora
