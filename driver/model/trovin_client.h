// The client of the fast-payment server: a REST service that takes and answers JSON objects over
// HTTPS, one POST per operation. The engine owns one for its life and calls it on its own thread,
// one request at a time.
//
// Every field of an answer is optional: absent and JSON null read as empty. An operation raises
// tillon::Error with the text the engine reports: a transport failure as the HTTP client words
// it, a status other than 200, an answer that is no JSON object, or a non-zero `errorCode`.
// Nothing is ever sent twice: a payment request that may have reached the server is not repeated.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/common/logger.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

struct TValueRec {
  QString name, value;
};

struct TSbpAuthorizeResp {
  std::optional<QString> token, tokenExpirationDate;
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse;
};

struct TSbpCreatePayDataResp {
  std::optional<QString> responseId, requestId, payData, processingPaymentId, serverPaymentId;
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse;
};

struct TSbpGetPayStatusResp {
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingPaymentId, serverPaymentId;
  std::optional<int32_t> status;
  std::optional<bool> isStatusFinal;
  std::optional<QString> processingResponse, payerId;
  std::optional<int32_t> paymentType;
  std::optional<QString> amount;
  std::optional<std::vector<TValueRec>> additionalProcessingInfo;
  QString rawData;  // the whole answer text
  // The payment status in words; empty when the answer has none.
  QString StatusDesc() const;
};

struct TSbpCancelResp {
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse, processingCancelPaymentId;
  std::optional<int32_t> status;
};

struct TSbpRefundResp {
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse, processingRefundPaymentId;
  std::optional<int32_t> status;
  std::optional<bool> isStatusFinal;
  std::optional<QString> additionalProcessingInfo, processingRefundStatusResponse;
};

struct TSbpCreateCashRegisterCodeResp {
  std::optional<QString> responseId, requestId, payData, processingPaymentId, additionalProcessingPaymentId;
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse;
};

struct TSbpProcessingSetting {
  std::optional<QString> name, description;
  std::optional<int32_t> settingTypeEnum;
  std::optional<bool> isRequired;
  std::optional<std::vector<QString>> options;
  // The kind of the setting in words.
  QString SettingTypeAsString() const;
};

struct TSbpProcessingInfo {
  std::optional<QString> processingId, name, description;
  std::optional<bool> useCreatePayData, usePay, useGetPayStatus, useCancel, useRefund,
      useCreateCashRegisterCode;
  std::optional<int32_t> refundTimeoutSec;
  std::optional<QString> registrationInfo;
  std::optional<bool> isSBP;
  std::optional<std::vector<TSbpProcessingSetting>> settings;
};

struct TSbpGetProcessingInfos {
  std::optional<int32_t> errorCode;
  std::optional<QString> errorMessage, processingResponse;
  std::optional<std::vector<TSbpProcessingInfo>> processingInfos;
};

// The payment status in words, as the server's vocabulary has it.
QString SbpStatusText(int32_t status);

class TTrovinClient {
 public:
  TTrovinClient();

  // The server's address; paths are appended after one "/".
  void SetBaseUrl(const QString& url) { FBaseUrl = url; }
  QString GetBaseUrl() const;
  // The token of the last authorisation, or empty.
  QString GetToken() const;
  const TSbpAuthorizeResp& AuthorizeResult() const { return FAuthorizeResult; }

  void AuthorizeSbp(const QString& Login, const QString& Password, const QString& INN);
  void Authorize(const QString& Login, const QString& Password, const QString& INN);
  // `CashLink` empty: a dynamic payment; otherwise one by that registered cash-register code, whose
  // last path segment is sent as the code (a link without "/" raises before anything is sent).
  TSbpCreatePayDataResp CreatePayData(const QString& RequestId, const QString& ClientPaymentId,
                                      uint64_t Amount, const QString& CashLink,
                                      const QString& PaymentPurpose = {});
  TSbpGetPayStatusResp GetPayStatus(const QString& RequestId, const QString& ClientPaymentId);
  TSbpCancelResp Cancel(const QString& RequestId, const QString& ClientPaymentId,
                        const QString& CancelClientPaymentId);
  TSbpRefundResp Refund(const QString& RequestId, const QString& ServerPaymentId, uint64_t AmountToRefund,
                        const QString& RefundPaymentClientId);
  TSbpCreateCashRegisterCodeResp CreateCashRegisterCode(const QString& RequestId);
  TSbpGetProcessingInfos GetProcessingInfos();
  void TestRun(const QString& ProcessingPaymentId);

  // 32 upper-case hexadecimal digits of a new GUID.
  static QString CreateGUID();
  // Three random digits and the milliseconds since 2000-01-01 local time, in at least 13 digits.
  static QString CreateUniqueID();
  static QString FormatUniqueID(int Random, int64_t Milliseconds);
  // The code of a cash-register link: its last path segment before any query.
  static QString ExtractCashLinkCode(const QString& Link);
  // A request or answer body as the log shows it: the login, password and token starred.
  static QString MaskForLog(const QByteArray& Json);

 private:
  struct Answer {
    int status = 0;
    QString reason;
    QByteArray body;
  };
  Answer Post(const QString& Path, const QByteArray& Body);
  Answer Get(const QString& Path);
  Answer Exchange(const QByteArray& Method, const QString& Url, const QByteArray& Body);

  TLogger FLogger{u"TTrovinClient"_s};
  TLogger FSenderLogger{u"TDataSender"_s};
  TSbpAuthorizeResp FAuthorizeResult;
  QString FBaseUrl;
  QString FProcessingName = u"NSPK_SBP_Login"_s;
};

}  // namespace tillon::driver
