/*
 * Runs each operation as one round trip: a Format function builds the request, Send keeps it in
 * request_ and has SendPacket post it, and the matching Parse function reads response_ into a
 * local answer. A parse code of -1 becomes kHostError and a positive one kBadPacket; after that
 * the fields of the answer decide the result. Connect must succeed before the first operation,
 * since it sets the address that requests go to, and every request carries the credentials set
 * last. The class itself holds no socket: being connected means that an address was taken and
 * probed.
 */
#include "payments/modules/servora/exchange.h"

#include <QUrl>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/http.h"
#include "platform/io/tcp.h"

namespace tillon::servora {
namespace {

constexpr Milliseconds kConnectTime = 30s;
// A request is never cut short by a stop: its answer decides the transaction's state. A host
// that takes the request and stays silent ends it after this time.
constexpr Milliseconds kRequestTime = 120s;
constexpr qsizetype kFirstBlock = 1024;

// The whole text must match, letter case aside: "ok" passes, an empty text or "OK " does not.
bool IsOk(const QByteArray& result) { return result.compare("OK", Qt::CaseInsensitive) == 0; }

// Tells an error answer (-1) from a packet that could not be read as the expected kind, which is
// every positive parse code.
QByteArray ParseFailureText(int parsed) {
  return ToAnsi(parsed == -1 ? u"Получен ошибочный пакет" : u"Получен пакет неправильного формата");
}

}  // namespace

// The groups are not ranges, so each status is listed: 110 and 111 are refused while 112 is
// accepted. A status outside the lists, 0 included, gives kStatusUnknown rather than a failure,
// because nothing is then known about the payment's fate.
int32_t PaymentStatusResult(int32_t status) {
  switch (status) {
    case 6:
    case 999:
    case 1000:
    case 9009: return kStatusFailed;
    case 10:
    case 12:
    case 100:
    case 101:
    case 102:
    case 112:
    case 1001: return kExchangeOk;
    case 106:
    case 108:
    case 109:
    case 110:
    case 111:
    case 115: return kStatusRefused;
    default: return kStatusUnknown;
  }
}

CClientExchange::CClientExchange(QByteArray dealer, std::stop_token stop)
    : dealer_(std::move(dealer)), stop_(std::move(stop)) {}

CClientExchange::~CClientExchange() { Disconnect(); }

int32_t CClientExchange::Connect(const QByteArray& url) {
  // The old address goes first, so a failed Connect leaves the exchange unconnected instead of
  // still posting to the earlier host.
  Disconnect();
  const QUrl parsed(QString::fromLatin1(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"https" && scheme != u"http")) return 1;
  // The default holds for both schemes: an http address without a port is probed and posted to at
  // 443, and one that names 8080 keeps 8080.
  const int port = parsed.port(443);
  // Requests always go over TLS, whatever the scheme says.
  QUrl target = parsed;
  target.setScheme(u"https"_s);
  target.setPort(port);
  if (target.path().isEmpty()) target.setPath(u"/"_s);
  try {
    // The socket lives only for this statement and carries no request. It shows within
    // kConnectTime that the host accepts connections, and the stop token can end the wait.
    TcpSocket probe(parsed.host(), static_cast<uint16_t>(port), Deadline::After(kConnectTime), stop_);
  } catch (const SystemError& error) {
    // A code of 0 would read as success to the caller, so 12029 stands in for it.
    return error.Code() != 0 ? error.Code() : 12029;
  } catch (const Error&) {
    return 12029;
  }
  // The members change only after the probe has succeeded, and connected_ comes last.
  url_ = target.toEncoded();
  referrer_ = url;
  connected_ = true;
  return 0;
}

// Drops the address only. The credentials and the last request and answer stay, so a new Connect
// needs no new SetCredentials.
int32_t CClientExchange::Disconnect() {
  connected_ = false;
  url_.clear();
  referrer_.clear();
  return 0;
}

void CClientExchange::SetCredentials(QByteArray login, QByteArray password) {
  login_ = std::move(login);
  password_ = std::move(password);
}

int32_t CClientExchange::SendPacket() {
  if (!connected_) return 1;
  HttpRequest http{
      .method = "POST",
      .url = QString::fromLatin1(url_),
      .headers = {{"Content-Type", "text/xml; charset=Windows-1251"},
                  {"Authorization", "Basic " + (login_ + ':' + password_).toBase64()},
                  {"Referer", referrer_}},
      .body = request_,
      .connect_timeout = kConnectTime,
      .total_timeout = kRequestTime,
  };
  HttpResponse answer;
  try {
    answer = SendHttp(http);
  } catch (const HttpError&) {
    return 4;
  }
  if (answer.status != 200) return 2;
  // Only the first 1024 bytes are searched; the same mark further on does not reject the answer.
  if (answer.body.left(kFirstBlock).contains("####")) return 3;
  // This is the only place that replaces response_, so after any failure Response() still returns
  // the answer of an earlier request.
  response_ = std::move(answer.body);
  return 0;
}

int32_t CClientExchange::Send(QByteArray request) {
  request_ = std::move(request);
  // All four failure codes of SendPacket become kNotSent. That covers a request which reached the
  // host but brought no usable answer, so for a payment kNotSent does not prove that nothing was
  // paid.
  return SendPacket() == 0 ? kExchangeOk : kNotSent;
}

int32_t CClientExchange::GetBalance(int32_t amount) {
  if (Send(FormatBalance(dealer_)) != 0) return kNotSent;
  BalanceAnswer answer;
  if (const int parsed = ParseBalance(response_, answer); parsed != 0)
    return parsed == -1 ? kHostError : kBadPacket;
  // The amount comes in hundredths while the host states its sums in whole units with a fraction:
  // 15050 is compared as 150.5.
  const double wanted = amount / 100.0;
  if (answer.sum < wanted) return kBalanceShort;
  if (answer.sum + answer.kredit < wanted) return kBalanceAndCreditShort;
  return kExchangeOk;
}

int32_t CClientExchange::GetServices(ServiceList& services) {
  if (Send(FormatServices(dealer_)) != 0) return kNotSent;
  // ParseServices empties the list only once the answer has opened properly, so on a failure the
  // caller keeps the list it passed in.
  if (const int parsed = ParseServices(response_, services); parsed != 0) {
    return parsed == -1 ? kHostError : kBadPacket;
  }
  return kExchangeOk;
}

int32_t CClientExchange::CheckPayment(const QByteArray& id, const QByteArray& service, const QByteArray& acc,
                                      int32_t amount, int32_t check, const QByteArray& point,
                                      QByteArray& info) {
  if (Send(FormatCheck(dealer_, id, service, acc, amount, check, point)) != 0) return kNotSent;
  CheckAnswer answer;
  if (const int parsed = ParseCheck(response_, answer); parsed != 0)
    return parsed == -1 ? kHostError : kBadPacket;
  // Here 0 is the refusal and any other status lets the payment go on. A missing status attribute
  // reads as 0 and so refuses as well. The info text is handed over only with a refusal.
  if (answer.status != 0) return kExchangeOk;
  info = answer.info;
  return kCheckRefused;
}

int32_t CClientExchange::SelectCredit(const QByteArray& id, const QByteArray& phone, QByteArray& full_name,
                                      QByteArray& description) {
  if (Send(FormatCreditSelect(dealer_, id, phone)) != 0) return kNotSent;
  ResultAnswer answer;
  if (const int parsed = ParseCreditSelect(response_, answer); parsed != 0) {
    return parsed == -1 ? kHostError : kBadPacket;
  }
  if (answer.errCode != 0) return kCreditError;
  if (!IsOk(answer.result)) return kResultNotOk;
  // ParseCreditSelect puts FIO into value[0]. Both texts are written only on success; on every
  // other result the caller's values stay untouched.
  full_name = answer.value[0];
  description = answer.description;
  return kExchangeOk;
}

int32_t CClientExchange::MakePayment(const QByteArray& id, const QByteArray& pay_info,
                                     const QByteArray& service, const QByteArray& acc, int32_t amount,
                                     int32_t check, const QByteArray& point, PaymentOutcome& outcome) {
  // Cleared before sending, so that kNotSent does not come back with the message of an earlier
  // payment.
  outcome.message.clear();
  if (Send(FormatPay(dealer_, id, pay_info, service, acc, amount, check, point)) != 0) return kNotSent;
  PayAnswer answer;
  if (const int parsed = ParsePay(response_, answer); parsed != 0) {
    outcome.message = ParseFailureText(parsed);
    return parsed == -1 ? kHostError : kBadPacket;
  }
  outcome.message = answer.comment;
  // fatal_text is the attribute of the pay element itself; the answer's other field, fatal, is
  // filled only from an error element.
  outcome.fatal = answer.fatal_text;
  outcome.date = answer.date;
  return PaymentStatusResult(answer.status);
}

int32_t CClientExchange::ApprovePayment(const QByteArray& id, PaymentOutcome& outcome) {
  if (Send(FormatApprove(dealer_, id)) != 0) return kNotSent;
  PayAnswer answer;
  if (const int parsed = ParseApprove(response_, answer); parsed != 0) {
    outcome.message = ParseFailureText(parsed);
    return parsed == -1 ? kHostError : kBadPacket;
  }
  // ParseApprove reads no comment, so there is no host text to show, and a message left in the
  // same outcome by MakePayment must not pass for one.
  outcome.message.clear();
  outcome.fatal = answer.fatal_text;
  outcome.date = answer.date;
  return PaymentStatusResult(answer.status);
}

int32_t CClientExchange::RegisterClient(const QByteArray& id, const QByteArray& phone,
                                        const ClientForm& client, QByteArray& description) {
  if (Send(FormatClientReg(dealer_, id, phone, client)) != 0) return kNotSent;
  ResultAnswer answer;
  if (const int parsed = ParseClientReg(response_, answer); parsed != 0) {
    description = ParseFailureText(parsed);
    return parsed == -1 ? kHostError : kBadPacket;
  }
  // Set before the checks below, so that the caller has the host's explanation for a refusal too.
  description = answer.description;
  if (answer.errCode != 0) return kStatusUnknown;
  if (!IsOk(answer.result)) return kResultNotOk;
  return kExchangeOk;
}

int32_t CClientExchange::CheckParams(const QByteArray& id, const QByteArray& bik,
                                     BankParameters& parameters) {
  if (Send(FormatCheckParams(dealer_, id, bik)) != 0) return kNotSent;
  ResultAnswer answer;
  if (const int parsed = ParseCheckParams(response_, answer); parsed != 0) {
    return parsed == -1 ? kHostError : kBadPacket;
  }
  if (answer.errCode != 0) return kStatusUnknown;
  if (!IsOk(answer.result)) return kResultNotOk;
  // The places in value follow ParseCheckParams: 0 is BIK, 1 Bank, 2 to 4 Pname1 to Pname3, 5
  // Dest. A change of order there must be repeated here.
  parameters.bank = answer.value[1];
  for (int i = 0; i < 3; ++i) parameters.pname[i] = answer.value[2 + i];
  parameters.dest = answer.value[5];
  return kExchangeOk;
}

int32_t CClientExchange::RegisterTemplate(const QByteArray& id, const QByteArray& phone,
                                          const QByteArray& params, QByteArray& tid,
                                          QByteArray& description) {
  if (Send(FormatTemplateReg(dealer_, id, phone, params)) != 0) return kNotSent;
  ResultAnswer answer;
  if (const int parsed = ParseTemplateReg(response_, answer); parsed != 0) {
    description = ParseFailureText(parsed);
    return parsed == -1 ? kHostError : kBadPacket;
  }
  description = answer.description;
  if (answer.errCode != 0) return kStatusUnknown;
  if (!IsOk(answer.result)) return kResultNotOk;
  // The Tid element. It is handed over only when the error code is 0 and the result is OK, while
  // the description is set for those refusals as well.
  tid = answer.value[0];
  return kExchangeOk;
}

}  // namespace tillon::servora
