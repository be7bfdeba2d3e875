// The bank's gift-card gateway: an HTTPS server that takes one XML document in the body of a POST
// and answers with one. "check" asks what a card is, "pay" activates or refills it. Texts are the
// bytes of code page 1251 and cross the exchange unconverted.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace tillon::giftora {

struct PaySettings;

// The gateway's code for a transport failure or an unusable answer; the gateway may send it too.
inline constexpr int32_t kNoConnection = 3;
// The gateway's answer to an activation that it has already made.
inline constexpr int32_t kAlreadyDone = -43;

struct CardCheckResponse {
  QByteArray CardNumber;  // as sent
  QByteArray AmountText;
  QByteArray Comm;
  QByteArray Card;  // as the gateway returns it
  int32_t ErrorCode = 0;
  QByteArray ErrorDescription;
  bool Unreached = false;  // see GatewayResponse
  bool MayBeMade = false;  // see GatewayResponse
};

struct GatewayResponse {
  bool Parsed = false;  // an answer was read and carries no error
  QByteArray IdLog;
  QByteArray Card;
  QByteArray Expiry;
  int32_t CardAmount = 0;  // whole roubles
  QByteArray Comm;
  QByteArray AuthCode;
  QByteArray DateOper;  // the local time of the attempt until an answer is read
  int32_t ErrorCode = 0;
  QByteArray ErrorDescription;
  QByteArray TransactionId;  // as sent
  QByteArray CardNumber;     // as sent
  int32_t PaidRubles = 0;    // set by the operations, for the slips
  // The gateway could not be reached (no route, no connection, the connection timed out), so the
  // request never went out and the operation surely was not made: the one failure that may pass
  // for being off line. A refusal, an answer that cannot be read or a certificate that does not
  // verify never does.
  bool Unreached = false;
  // The request may have reached the gateway and no answer of the gateway's own came back (the
  // connection broke or timed out after it went out, the server failed, the answer was no
  // document): the operation may have been made.
  bool MayBeMade = false;
  // The gateway's own document was read, so its error code, if any, is the gateway's word.
  bool GatewayAnswered = false;
};

QByteArray IntToText(int32_t value);
// The value of the leading decimal digits, built in int32 arithmetic; no sign is accepted.
int32_t TextToInt(QByteArrayView text);
// The local time as "05.03.2024. 14:07:09".
QByteArray NowText();
// The check number and the local time as fourteen digits.
QByteArray MakeTransactionId(int32_t check_number);

QByteArray BuildCheckRequest(const QByteArray& card_number);
// An amount of 0 sends no amount: the gateway then activates the card at its own nominal.
QByteArray BuildPayRequest(const QByteArray& card_number, const QByteArray& transaction_id, int32_t amount);
QByteArray AddXmlDeclaration(const QByteArray& printed_tree);

// Fill the answer from a body that came with status 200. A body that is no document, or whose root
// is not the gateway's answer, gives kNoConnection.
void ParseCheckResponse(const QByteArray& body, CardCheckResponse& response);
void ParsePayResponse(const QByteArray& body, GatewayResponse& response);

// Every failure of the exchange comes back as the answer's ErrorCode, and the answer says whether
// the gateway was reached at all.
CardCheckResponse SendCheck(const PaySettings& settings, const QByteArray& card_number);
GatewayResponse SendPay(const PaySettings& settings, const QByteArray& card_number,
                        const QByteArray& transaction_id, int32_t amount);

}  // namespace tillon::giftora
