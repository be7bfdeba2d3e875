/*
 * Builds the XML requests for a card check and a payment, posts them over HTTPS and turns what
 * comes back into a response structure. SendCheck and SendPay take the same path: Exchange posts
 * the request, then Refused handles a status other than 200 or a parser reads the body. Failures
 * of transport, status or parsing are stored in ErrorCode and ErrorDescription. A payment also
 * notes in MayBeMade whether the gateway could have acted on it. No state is kept between calls.
 */
#include "payments/modules/giftora/gateway.h"

#include <cmath>
#include <limits>
#include <pugixml.hpp>
#include <string>

#include "payments/modules/giftora/settings.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/http.h"

namespace tillon::giftora {
namespace {

constexpr char kNamespace[] = "http://giftcards.bank.ru/gateway/request";
constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)";
constexpr char kAccept[] =
    "audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    "image/png, image/mng, image/bmp, text/plain, text/html, text/htm";
// Compared as literal text, prefix included, because pugixml does not resolve namespaces. An
// answer using another prefix for the same namespace is refused.
constexpr char kRoot[] = "rsb_ns:gateway_response";
constexpr qsizetype kLongestTransportText = 253;

// Collects what the XML library prints.
class xml_string_writer : public pugi::xml_writer {
 public:
  // The library may deliver the document in several chunks without a terminating zero, so each is
  // appended by its size.
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  QByteArray text;
};

QByteArray Print(const pugi::xml_document& document) {
  xml_string_writer writer;
  // The library's own declaration is suppressed because AddXmlDeclaration puts one in front;
  // otherwise there would be two.
  document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return AddXmlDeclaration(writer.text);
}

// Builds the part both operations share and returns the request node, so that a payment can append
// its own elements. The node is only a handle into the document, which must outlive it.
pugi::xml_node Request(pugi::xml_document& document, const char* operation, const QByteArray& card_number) {
  pugi::xml_node gateway = document.append_child("rsb_ns:gateway");
  gateway.append_attribute("xmlns:rsb_ns") = kNamespace;
  pugi::xml_node request = gateway.append_child("rsb_ns:request");
  request.append_child("rsb_ns:target").text() = "giftdeposit_agent_kass";
  request.append_child("rsb_ns:operation").text() = operation;
  request.append_child("rsb_ns:idcard").text() = card_number.toStdString().c_str();
  return request;
}

// XPath string() gives an empty text for a missing element, so callers cannot tell a missing
// element from an empty one.
QByteArray Value(const pugi::xml_document& document, const char* path) {
  const pugi::xpath_query query((std::string("string(") + path + ")").c_str());
  return QByteArray::fromStdString(query.evaluate_string(document));
}

// Parses the body; false when it is no document of the gateway's answer.
bool Load(pugi::xml_document& document, const QByteArray& body) {
  const pugi::xml_parse_result result = document.load_buffer(
      body.constData(), static_cast<size_t>(body.size()), pugi::parse_default, pugi::encoding_utf8);
  return result && std::string_view(document.document_element().name()) == kRoot;
}

// Leaves the response untouched when there is no code, so the caller must pass one whose ErrorCode
// is still zero for success to be seen.
template <class Response>
void ReadError(const pugi::xml_document& document, Response& response) {
  constexpr char kCode[] = "/rsb_ns:gateway_response/rsb_ns:error/rsb_ns:code";
  if (Value(document, kCode).isEmpty()) return;
  const double number =
      pugi::xpath_query((std::string("number(") + kCode + ")").c_str()).evaluate_number(document);
  const double whole = std::trunc(number);
  // The range is checked before the cast, which would be undefined for NaN or a number too large.
  // A code of "-43" gives -43, while "abc" becomes NaN and then the smallest int32, so an
  // unreadable code still counts as an error.
  response.ErrorCode = std::isnan(whole) || whole < std::numeric_limits<int32_t>::min() ||
                               whole > std::numeric_limits<int32_t>::max()
                           ? std::numeric_limits<int32_t>::min()
                           : static_cast<int32_t>(whole);
  response.ErrorDescription = Value(document, "/rsb_ns:gateway_response/rsb_ns:error/rsb_ns:description");
}

template <class Response>
void Unusable(Response& response) {
  // Shares its code with a failed connection. For a payment, MayBeMade tells that the request did
  // get through.
  response.ErrorCode = kNoConnection;
  response.ErrorDescription = ToAnsi(u"Ответ шлюза не разобран");
}

struct Answer {
  int status = 0;
  QByteArray body;  // its lines joined
};

// One POST of `request`, or the transport's failure as the answer's error.
template <class Response>
std::optional<Answer> Exchange(const PaySettings& settings, const QByteArray& request, Response& response) {
  HttpRequest http{
      .method = "POST",
      .url = u"https://"_s + FromAnsi(settings.Host) + u":"_s + QString::number(settings.Port) + u"/"_s,
      .headers = {{"Accept", kAccept}, {"User-Agent", kAgent}, {"Content-Type", "text/xml"}},
      .body = request,
  };
  // One filled field is enough to send credentials; with both empty the request goes without
  // authentication.
  if (!settings.Login.isEmpty() || !settings.Password.isEmpty()) {
    http.basic_authentication = HttpCredentials{settings.Login, settings.Password};
  }
  try {
    HttpResponse answer = SendHttp(http);
    return Answer{answer.status, answer.body.replace('\n', QByteArray())};
  } catch (const HttpError& error) {
    const HttpStage stage = error.Stage();
    response.MayBeMade = error.MayHaveReachedServer();
    // Set only when the request surely did not reach the server and failed while resolving,
    // connecting or timing out. A failure at another stage before the server leaves both flags
    // false.
    response.Unreached =
        !error.MayHaveReachedServer() &&
        (stage == HttpStage::kResolve || stage == HttpStage::kConnect || stage == HttpStage::kTimeout);
    response.ErrorCode = kNoConnection;
    // Cut after the conversion, so the limit counts bytes of the stored text.
    response.ErrorDescription = ToAnsi(ErrorText(error)).left(kLongestTransportText);
    return std::nullopt;
  } catch (const std::exception& error) {
    response.MayBeMade = true;  // nothing says how far the request got
    response.ErrorCode = kNoConnection;
    response.ErrorDescription = ToAnsi(ErrorText(error)).left(kLongestTransportText);
    return std::nullopt;
  }
}

// What a status other than 200 means.
template <class Response>
void Refused(int status, Response& response) {
  response.ErrorCode = kNoConnection;
  response.ErrorDescription = status == 401   ? ToAnsi(u"401 Доступ запрещен")
                              : status == 403 ? QByteArray("403 request forbidden")
                                              : QByteArray("404 object not found");
}

}  // namespace

QByteArray IntToText(int32_t value) { return QByteArray::number(value); }

// Reads leading digits and stops at the first other character: "1500.00" gives 1500, while "-5"
// and an empty text give 0. Too large a number wraps: "4294967297" gives 1.
int32_t TextToInt(QByteArrayView text) {
  uint32_t value = 0;  // wraps like the int32 arithmetic it stands for, without its undefined overflow
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int32_t>(value);
}

QByteArray NowText() { return Now().Format(u"dd.mm.yyyy. hh:nn:ss").toLatin1(); }

// Check 12 at 09:05:03 on 1 February 2030 gives "1220300201090503". The time changes the id from
// one second to the next, so a repeat of the same payment must reuse the first id instead of
// calling this again.
QByteArray MakeTransactionId(int32_t check_number) {
  return IntToText(check_number) + Now().Format(u"yyyymmddhhnnss").toLatin1();
}

QByteArray AddXmlDeclaration(const QByteArray& printed_tree) {
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + printed_tree;
}

QByteArray BuildCheckRequest(const QByteArray& card_number) {
  pugi::xml_document document;
  Request(document, "check", card_number);
  return Print(document);
}

QByteArray BuildPayRequest(const QByteArray& card_number, const QByteArray& transaction_id, int32_t amount) {
  pugi::xml_document document;
  pugi::xml_node request = Request(document, "pay", card_number);
  request.append_child("rsb_ns:transaction-id").text() = transaction_id.toStdString().c_str();
  // A zero amount is left out altogether, so the request then names just the card and the
  // transaction.
  if (amount != 0) request.append_child("rsb_ns:amount").text() = IntToText(amount).constData();
  return Print(document);
}

void ParseCheckResponse(const QByteArray& body, CardCheckResponse& response) {
  pugi::xml_document document;
  if (!Load(document, body)) return Unusable(response);
  response.AmountText = Value(document, "/rsb_ns:gateway_response/rsb_ns:amount");
  response.Comm = Value(document, "/rsb_ns:gateway_response/rsb_ns:comm");
  response.Card = Value(document, "/rsb_ns:gateway_response/rsb_ns:cardnumber");
  ReadError(document, response);
}

void ParsePayResponse(const QByteArray& body, GatewayResponse& response) {
  pugi::xml_document document;
  if (!Load(document, body)) {
    // The body came with status 200, so the server had the request and may have carried it out,
    // even though its answer cannot be read.
    response.MayBeMade = true;
    return Unusable(response);
  }
  // Set for a refusal too: it says that a readable answer came, while Parsed below also requires
  // that it held no error.
  response.GatewayAnswered = true;
  response.IdLog = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:idlog");
  response.Card = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:card");
  response.Expiry = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:expiry");
  response.CardAmount = TextToInt(Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:amount"));
  response.Comm = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:comm");
  response.AuthCode = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:authcode");
  // Replaces the local time stored by SendPay, even with an empty text when the answer has no
  // date.
  response.DateOper = Value(document, "/rsb_ns:gateway_response/rsb_ns:container/rsb_ns:dateoper");
  ReadError(document, response);
  // Must follow ReadError, which fills in the code tested here.
  response.Parsed = response.ErrorCode == 0;
}

CardCheckResponse SendCheck(const PaySettings& settings, const QByteArray& card_number) {
  CardCheckResponse response;
  // The number as sent; the one the gateway names goes into Card.
  response.CardNumber = card_number;
  const std::optional<Answer> answer = Exchange(settings, BuildCheckRequest(card_number), response);
  if (!answer) return response;
  if (answer->status != 200) {
    Refused(answer->status, response);
  } else {
    ParseCheckResponse(answer->body, response);
  }
  return response;
}

GatewayResponse SendPay(const PaySettings& settings, const QByteArray& card_number,
                        const QByteArray& transaction_id, int32_t amount) {
  GatewayResponse response;
  response.CardNumber = card_number;
  response.TransactionId = transaction_id;
  // Gives the operation a date even when no readable answer arrives.
  response.DateOper = NowText();
  const std::optional<Answer> answer =
      Exchange(settings, BuildPayRequest(card_number, transaction_id, amount), response);
  if (!answer) return response;
  if (answer->status != 200) {
    Refused(answer->status, response);
    // A 503 leaves the outcome open, while a 401 or 403 counts as a payment not made.
    response.MayBeMade = answer->status >= 500;  // the server failed somewhere in the operation
  } else {
    ParsePayResponse(answer->body, response);
  }
  return response;
}

}  // namespace tillon::giftora
