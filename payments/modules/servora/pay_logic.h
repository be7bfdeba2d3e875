// The service payment flow: with the cashier, through the prompts, it chooses what is paid (a
// service of the host's list, or a credit repayment by one of the client's templates), has the host
// verify it and stores it. Money moves only in the confirmation, which sends the payment (or its
// approval) of a stored transaction and closes it. Nothing is sent twice: a transaction is stored as
// refused before it goes out, so one whose answer, closing or process was lost stays refused.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

#include "payments/interface/payment_module.h"
#include "payments/modules/servora/exchange.h"
#include "payments/modules/servora/prompts.h"
#include "payments/modules/servora/store.h"

namespace tillon::servora {

// Results of Pay.
inline constexpr int32_t kPaid = 0;
inline constexpr int32_t kBalanceFailed = 1;
inline constexpr int32_t kServicesFailed = 2;
inline constexpr int32_t kCancelled = 3;
inline constexpr int32_t kServiceCheckFailed = 4;
inline constexpr int32_t kStoreFailed = 5;
inline constexpr int32_t kCreditCheckFailed = 6;

// Results of Confirm.
inline constexpr int32_t kConfirmed = 0;
inline constexpr int32_t kNotFound = 1;
inline constexpr int32_t kHostRefused = 2;

inline constexpr char kCreditOperator[] = "646";

struct PayOutputs {
  QByteArray account_label, account, trans_id;
  int32_t commission = 0;
  QByteArray full_name, bik, bank, oper_code, oper_name;
};

// What one run of the flow uses. `record` is null on the resend thread, which only logs.
struct PayContext {
  CClientExchange& exchange;
  CPayTransaction& store;
  QByteArray point;
  TServicePayStructure0* record = nullptr;
  PaymentPrompts* prompts = nullptr;
};

class CPayLogic {
 public:
  // `log` takes every line, in code page 1251; `keep_error` stores the record's ErrMsg text and
  // gives the pointer that the record holds.
  CPayLogic(std::function<void(const QByteArray&)> log,
            std::function<const char*(const QByteArray&)> keep_error);
  CPayLogic(const CPayLogic&) = delete;
  CPayLogic& operator=(const CPayLogic&) = delete;
  virtual ~CPayLogic() = default;

  // Step 0 for transaction `number` and `amount` kopecks; the commission also goes to the record.
  int32_t Pay(PayContext& context, int32_t number, int32_t amount, PayOutputs& out);
  int32_t Confirm(PayContext& context, int32_t number);

  void ReportExchangeError(PayContext& context, int32_t result, const QByteArray& detail = {});
  void SetRecordError(PayContext& context, int32_t code, const QByteArray& text);

 private:
  enum class Step {
    kChooseService,
    kServiceValue,
    kCreditPhone,
    kLoadTemplates,
    kRegister,
    kChooseTemplate,
    kNewTemplate,
    kVerifyService,
    kVerifyCredit
  };

  void Log(const QByteArray& text) const { log_(text); }
  void LogFailure(const QByteArray& text);
  // The check request under a fresh identifier; false after a failure, reported into the record.
  bool VerifyPayment(PayContext& context, int32_t number, const QByteArray& service,
                     const QByteArray& account, int32_t amount, PayOutputs& out);
  int32_t StoreFailed(PayContext& context, const StoreError& error);
  // The steps of a credit repayment that ask the exchange and the cashier; each gives the next step.
  // The payer's templates for the phone in `out.account`, or an offer to register the payer.
  Step LoadTemplates(PayContext& context, PayOutputs& out, QByteArray& templates);
  Step RegisterClient(PayContext& context, PayOutputs& out);
  // A template for a bank that the cashier names; its number goes to `template_number`.
  Step NewTemplate(PayContext& context, PayOutputs& out, QByteArray& template_number);
  // Stores `transaction` as refused; false, with the store's error in the record, when it cannot.
  bool MarkSending(PayContext& context, const StoredTransaction& transaction);
  int32_t SendPayment(PayContext& context, StoredTransaction& transaction);
  int32_t SendApproval(PayContext& context, StoredTransaction& transaction);

  std::function<void(const QByteArray&)> log_;
  std::function<const char*(const QByteArray&)> keep_error_;
  QByteArray last_text_;
};

// The larger of the percentage `proc` of `amount` and the minimum `komiss` roubles, in kopecks, cut
// to whole kopecks. Computed exactly from the decimal texts; a text that is no number counts as 0.
int32_t CalcCommission(int32_t amount, const QByteArray& proc, const QByteArray& komiss);

struct TemplateEntry {
  QByteArray number, bank, bik;
};
// Reads «label:number,bank,...БИК:bik,...». `entry` is code page 1251; the BIK stays as given
// when the entry has none.
void ParseTemplateEntry(const QByteArray& entry, TemplateEntry& parsed);

}  // namespace tillon::servora
