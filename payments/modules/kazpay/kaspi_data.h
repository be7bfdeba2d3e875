// The Kaspi terminal's side of a payment: the one record of an operation, filled from the pay record
// and from the terminal's JSON answers, the request texts made of it and the slip it prints.
#pragma once

#include <QString>
#include <cstdint>

#include "payments/interface/payment_module.h"
#include "payments/kit/http_frame.h"

namespace tillon::kazpay {

enum class OperationState { kNew, kComplete, kError };
enum class OperType { kUnknown, kPay, kRefund, kStatus };
enum class OperMethod { kCard, kQr };

// The nested "chequeInfo" of an answer; before a request, `amount` holds the tenge to charge.
struct ChequeInfo {
  QString address, amount, authorizationCode, bin, cardMask, city, date, hostResponseCode, icc, pinEntered,
      rrn, status, storeName, terminalId, orderNumber;
};

// The nested "addInfo": received and kept, read by nothing.
struct DocAddInfo {
  bool IsOffer = false;
  QString ProductType;
  int32_t LoanTerm = -1;
  QString LoanOfferName;
};

// The top level of every answer.
struct KaspiDoc {
  QString processId, status, _Message, TransactionId;
  DocAddInfo AddInfo;
  ChequeInfo chequeInfo;
};

// What the module itself keeps of the operation; never filled from an answer.
struct OperData {
  OperType oper_type = OperType::kUnknown;
  OperMethod oper_method = OperMethod::kCard;
  int32_t last_error_code = 0;
  OperationState state = OperationState::kNew;
  int64_t cheque_num = 0;
};

struct KaspiOperationData {
  // Every text empty, the loan term -1, the state new, the method card.
  void Clean() { *this = {}; }
  // A payment for an amount of zero or more, else a refund of the payment whose transaction is in
  // RRN; an empty authorisation code says that payment was made by QR. Kopecks become whole tenge,
  // the fraction dropped.
  void LoadFromPayInfo(const TPayStructure7& record);

  KaspiDoc doc;
  OperData oper;
  int32_t kkm_number = 0;
};

// Reads and writes the records by the terminal's JSON. `owncheque` asks the terminal for the
// cheque data that the slip is made of.
class KaspiInterpreter : public payments::DataInterpreter<KaspiOperationData> {
 public:
  explicit KaspiInterpreter(bool owncheque) : owncheque_(owncheque) {}
  bool OwnCheque() const { return owncheque_; }

  // Values go into the query percent-encoded.
  QString RequestText(const KaspiOperationData& data) const override;
  bool ReadAnswer(KaspiOperationData& data, const QByteArray& answer, bool edit) const override;

 private:
  bool owncheque_;
};

// The slip of a completed operation when the terminal gave its cheque, lines ended by CR LF; empty
// otherwise. The first tenge sign of the amount becomes a Latin T, in the record too.
QString ReceiptText(KaspiOperationData& data, bool owncheque, int print_width);

}  // namespace tillon::kazpay
