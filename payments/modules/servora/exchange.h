// The exchange with the processing host: one HTTPS POST of a request packet per operation, with
// Basic authorization, the answer's body read as the response packet. Each operation condenses its
// answer into one result code (below) and a few texts. One thread at a time uses an exchange.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <stop_token>

#include "payments/modules/servora/packets.h"

namespace tillon::servora {

// Results of the operations.
inline constexpr int32_t kExchangeOk = 0;
inline constexpr int32_t kNotSent = 1;      // no usable HTTP answer
inline constexpr int32_t kBadPacket = 2;    // not a packet of the kind expected
inline constexpr int32_t kHostError = 100;  // the host answered with an error element
inline constexpr int32_t kBalanceShort = 1001;
inline constexpr int32_t kBalanceAndCreditShort = 1002;
inline constexpr int32_t kCheckRefused = 1003;
inline constexpr int32_t kCreditError = 1004;
inline constexpr int32_t kResultNotOk = 1005;
inline constexpr int32_t kStatusUnknown = 1006;
inline constexpr int32_t kStatusRefused = 1007;
inline constexpr int32_t kStatusFailed = 1008;

struct PaymentOutcome {
  QByteArray fatal, date, message;
};

class CClientExchange {
 public:
  // `stop` ends a Connect in progress; a request once sent runs to its answer.
  explicit CClientExchange(QByteArray dealer, std::stop_token stop = {});
  CClientExchange(const CClientExchange&) = delete;
  CClientExchange& operator=(const CClientExchange&) = delete;
  virtual ~CClientExchange();

  // Takes the address and makes sure that the host takes connections there. 0 connected; 1 the
  // address is no https or http URL with a host; another code of the failed connection.
  int32_t Connect(const QByteArray& url);
  int32_t Disconnect();
  bool IsConnected() const { return connected_; }
  void SetCredentials(QByteArray login, QByteArray password);

  // Posts the request packet. 0 the answer is the response packet; 1 not connected; 2 a status
  // other than 200; 3 the answer's first kilobyte holds "####"; 4 no whole answer came.
  int32_t SendPacket();

  int32_t GetBalance(int32_t amount);
  int32_t GetServices(ServiceList& services);
  int32_t CheckPayment(const QByteArray& id, const QByteArray& service, const QByteArray& acc, int32_t amount,
                       int32_t check, const QByteArray& point, QByteArray& info);
  int32_t SelectCredit(const QByteArray& id, const QByteArray& phone, QByteArray& full_name,
                       QByteArray& description);
  int32_t MakePayment(const QByteArray& id, const QByteArray& pay_info, const QByteArray& service,
                      const QByteArray& acc, int32_t amount, int32_t check, const QByteArray& point,
                      PaymentOutcome& outcome);
  int32_t RegisterClient(const QByteArray& id, const QByteArray& phone, const ClientForm& client,
                         QByteArray& description);
  struct BankParameters {
    QByteArray bank, pname[3], dest;
  };
  int32_t CheckParams(const QByteArray& id, const QByteArray& bik, BankParameters& parameters);
  int32_t RegisterTemplate(const QByteArray& id, const QByteArray& phone, const QByteArray& params,
                           QByteArray& tid, QByteArray& description);
  int32_t ApprovePayment(const QByteArray& id, PaymentOutcome& outcome);

  // The request last formatted and the answer last taken.
  const QByteArray& Request() const { return request_; }
  const QByteArray& Response() const { return response_; }

 private:
  int32_t Send(QByteArray request);

  QByteArray dealer_;
  std::stop_token stop_;
  bool connected_ = false;
  QByteArray url_;       // what requests are posted to
  QByteArray referrer_;  // the address as the settings give it
  QByteArray login_, password_;
  QByteArray request_, response_;
};

// The class of a payment's or approval's status.
int32_t PaymentStatusResult(int32_t status);

}  // namespace tillon::servora
