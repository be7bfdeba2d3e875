// The checks that settle money paid before or after the goods: prepayments and their shipment,
// advances and their offset, credit payments, and corrections of a closed check. Each answers
// true when the open, empty check of `form` was put into the wanted state; a refusal has been
// shown to the cashier (or, for the offset, handed back in `error`) and leaves the form reset.
// Everything runs on 1C's calling thread; errors raised by the configuration travel on.
#pragma once

#include <optional>
#include <vector>

#include "cashier/runtime/check_kinds.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// What the cashier is told when a fiscal QR code does not lead to a check of the wanted kind.
struct QrRefusals {
  QStringView not_found;   // no transactions carry the QR code
  QStringView unreadable;  // the check of those transactions could not be read
  QStringView wrong_kind;  // the check holds no transaction of the wanted types
};

// The transaction of a receipt's check that a fiscal QR code leads to, or why it leads to none.
struct QrTransaction {
  QString goods_code;  // the identifier of the prepayment, advance or credit
  int32_t type = 0;
  QString refusal;  // the text to show when there is no such transaction
};

// When `identifier` is the text of a fiscal QR code (the form parses it), the transaction of the
// first of `types` that the receipt's check holds, or the refusal. Nothing when `identifier` is no
// QR code: it is an identifier as it stands.
std::optional<QrTransaction> TransactionOfFiscalQr(const QString& identifier, const Value& form,
                                                   const std::vector<TransactionType>& types,
                                                   const QrRefusals& refusals);

// When `identifier` is the text of a fiscal QR code, puts the goods code of its transaction of the
// one wanted type in its place; false when the code leads to none, which the cashier is told.
bool TakeIdentifierOfFiscalQr(QString& identifier, const Value& form, TransactionType type,
                              const QrRefusals& refusals);

// A check loaded from the transactions of an earlier one (whose first transaction is `first`) told
// to the video control, line by line but for the kinds it does not show, and to the customer's
// display with its subtotal; the form is reset for the cashier.
void ShowLoadedCheck(const Value& data, const Value& first, const Value& form);

// One read of the shared transaction table, asked again while the base answers -1. False when it
// answered anything else but 0.
template <class Read>
bool ReadSharedBase(Read read) {
  const Value data = DataModule::Get().value();
  data.Call(u"отт_установитьнастройкубд", QStringLiteral("РаботатьВОбщейБазе"), true);
  for (;;) {
    read();
    const int32_t outcome = GenToInteger(AppDispatch().Call(u"отт_обработатьрезультатвыполнения", data));
    if (outcome == 0) return true;
    if (outcome != -1) return false;
  }
}

// The transactions that the shared base's `method` of the data module gives for `identifier`, read
// as ReadSharedBase reads; nothing when the base could not be read or holds none, which the cashier
// is told as `missing`.
std::optional<Value> SharedTransactions(QStringView method, const QString& identifier, QStringView missing);

// What a check of the shared base is, by the analogs of its transactions' types: a prepayment's
// and a credit payment's types stand in for goods types.
enum class CheckSort : int32_t { kOrdinary = 0, kPrepayment = 2, kCreditPayment = 3 };
// The type that transaction type `own` stands for in `analogs` (the configuration's
// получитьаналогитиповтранзакций), `own` itself when it has no analog; an analog of a prepayment
// or credit payment type makes `sort` that sort.
int32_t AnalogType(const Value& analogs, int32_t own, CheckSort& sort);
// Goods sold, returned or cancelled, by the analog type.
inline bool IsGoodsType(int32_t type) {
  return (type >= 1 && type <= 4) || (type >= 11 && type <= 14) || (type >= 31 && type <= 33);
}
// The line that offers check `number`, ending with transaction `end`, for the cashier's choice:
// "Чек №5 от 01.02.2026 на сумму 100.00", or "Предоплата №" or "Оплата кредита №" by `sort`.
QString CheckPresentation(int32_t number, const Value& end, CheckSort sort);

// Prepayments.
bool prepayment(const Value& parameter, const Value& form);
bool returnprepayment(const Value& parameter, const Value& form);
// Ships goods against the prepayment of `identifier` (its goods code or its receipt's QR code).
bool prepaymentshipment(QString identifier, const Value& form);

// Advances.
bool getadvancepayment(const Value& form);
bool returnadvancepayment(const Value& parameter, const Value& form);
bool getadvancepaymentex(const Value& form, bool receipt);
// Offsets the balance of an advance (`kind` 700), a prepayment (600) or either (0) against the open
// check as one of its payments. `identifier` becomes the goods code when a QR code was read.
bool prepayoffset(QString& identifier, int32_t kind, bool check_right, const Value& form, QString& error);

// Credit payments.
bool loanpayment(QString identifier, const Value& form);
bool returnloanpayment(const Value& parameter, const Value& form);

// Corrections.
// Loads a closed check, whose number the cashier gives, into the open check of `form` in the
// correction mode; `loading` is the context on which it is loaded first.
bool correctcheck(const Value& form, const Value& loading);
// The check of `number` to correct, chosen among those the shared base holds with goods left in
// them: its end transaction, or Empty; `first`, `last` and `pos` give its transactions then.
Value selectcheckforcorrectionfromtrans(int32_t number, Value& first, Value& last, Value& pos);
bool correctonecheckbynumber(const Value& form, const Value& loading, Value& first, Value& last,
                             int32_t number, Value& pos);
// The configuration's last word on a loaded correction.
bool correctonecheckbynumber_success(const Value& transactions, const Value& form, const Value& loading);

}  // namespace tillon::cashier
