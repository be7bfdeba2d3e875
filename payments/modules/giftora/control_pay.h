// The one module object of Giftora, made by Init and destroyed by Done. It sells and refills the
// bank's prepaid gift cards at the bank's gift-card gateway, and accepts an activation off line when
// the gateway cannot be reached and the card was looked up before; the close of day sends those
// again. Only the manager's calling thread uses it, one operation at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include "payments/interface/payment_module.h"
#include "payments/kit/answer_buffer.h"
#include "payments/modules/giftora/gateway.h"
#include "payments/modules/giftora/settings.h"

namespace tillon::giftora {

inline constexpr int32_t kProtocolVersion = 5;

// Codes of the module's own failures.
inline constexpr int32_t kNoDataOffline = 1;
inline constexpr int32_t kNoCard = 2;
inline constexpr int32_t kJournalFailure = 4;
inline constexpr int32_t kCommissionTooHigh = 5;
inline constexpr int32_t kSumTooHigh = 6;
inline constexpr int32_t kSumTooLow = 7;

class CControlPay {
 public:
  CControlPay() = default;
  CControlPay(const CControlPay&) = delete;
  CControlPay& operator=(const CControlPay&) = delete;
  virtual ~CControlPay() = default;

  void Init(const char* path);
  int32_t GetInfo(TInfo& info);
  int32_t Done();
  int32_t ShowProperties();

  int32_t GetGiftCardNominal(TGiftCardStructure2& record);
  int32_t GiftCardPreActivationSlip(TPayStructure5& record);
  int32_t ActivateGiftCard(TPayStructure5& record);
  int32_t ActivateGiftCardArbitraryNominal(TPayStructure5& record);
  int32_t CloseDay(TPayStructure5& record);

  // Ends an operation that raised: the record gets kNoConnection and the reason; the result is 0.
  template <class Record>
  int32_t Fail(Record& record, const std::exception& error);

  const PaySettings& Settings() const { return settings_; }
  const QString& SettingsPath() const { return settings_path_; }
  const QString& TransactionsPath() const { return transactions_path_; }

 private:
  template <class Record>
  int32_t Fail(Record& record, int32_t code, const QByteArray& text);
  template <class Record, class Answer>
  int32_t FailWith(Record& record, const Answer& answer) {
    return Fail(record, answer.ErrorCode, answer.ErrorDescription);
  }
  // The bank's commission is at most the check's.
  // False, with the record failed, when the settings leave the gateway unusable.
  template <class Record>
  bool GatewayReady(Record& record);
  static bool CommissionFits(const QByteArray& comm, int32_t commission_amount);
  // Within the limits of a refill sum; else the record fails.
  bool SumFits(TPayStructure5& record, int32_t sum);
  // Activates or refills the card. A request that may have been made without an answer goes once
  // more under the same transaction, which the gateway then makes or names as made already (its
  // -43, after which the card's query gives what the lost answer held), so that the card is
  // charged once and the sale learns it. What that leaves unknown comes back as a failure that
  // says so, never as off line.
  GatewayResponse SettledPay(const QByteArray& card_number, const QByteArray& transaction_id, int32_t amount);
  // Journals an activation and hands over its two slips; refill tells the card's kind.
  int32_t Activated(TPayStructure5& record, GatewayResponse answer, bool refill);

  PaySettings settings_;
  QString folder_;
  QString settings_path_;
  QString transactions_path_;
  QByteArray last_queried_card_;
  int32_t last_queried_nominal_ = 0;  // whole roubles, of that card
  int32_t error_ = 0;
  payments::AnswerBuffer error_text_, print_text_, second_print_text_;
};

}  // namespace tillon::giftora
