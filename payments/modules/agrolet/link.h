// The PIN pad's own frames and the exchange that carries one request to it and its answer back,
// over TCP or a serial line.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "payments/modules/agrolet/settings.h"
#include "platform/core/clock.h"
#include "platform/io/stream.h"

namespace tillon::agrolet {

inline constexpr char kStx = 0x02;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr uint8_t kAuthCodeTag = 0x89;

// Operation types, the rows of the request table.
enum class Operation : int {
  kPurchase = 1,
  kRefund = 2,
  kType3 = 3,
  kType4 = 4,
  kCloseDay = 5,
  kCancelLast = 6
};

// The link's own failure codes, beside the result codes the terminal answers with.
inline constexpr int32_t kNetworkFailure = 300;
inline constexpr int32_t kSerialFailure = 301;
inline constexpr int32_t kNoAnswer = 302;
inline constexpr int32_t kBadAnswer = 303;

struct Request {
  Operation operation = Operation::kPurchase;
  int32_t check_number = 0;
  int32_t kkm_number = 0;
  QByteArray terminal_id;  // single-byte text
  int32_t amount = 0;      // kopecks; its absolute value is sent
};

// The whole request frame: 57 bytes with the amount block, 46 without.
QByteArray BuildFrame(const Request& request);

struct Answer {
  int32_t result = 0;
  std::optional<QByteArray> auth_code;
};
// A complete answer frame, or nothing when it is too short or too long, is cut off or fails its
// check byte. The authorisation code is looked for after the header, past the amount block when
// the answer echoes one.
std::optional<Answer> ParseAnswer(QByteArrayView frame);

inline constexpr int32_t kInProgress = 11;  // the terminal has the same request in hand already

struct Outcome {
  int32_t error = 0;  // the terminal's result code, or one of the link's failure codes
  std::optional<QByteArray> auth_code;
  // Once the line was open: even a write that failed may have carried part of the request.
  bool sent = false;
};

// How long the exchange waits; the serial line's times grow with the bytes read.
struct LinkTimes {
  Milliseconds acknowledgement;
  Milliseconds answer;  // per answer attempt
};

// One exchange over the open stream: the request, its acknowledgement or NAKs, then the answer,
// acknowledged or refused. `serial` selects the rules of the serial line.
Outcome RunExchange(Stream& line, bool serial, const QByteArray& frame, const LinkTimes& times);

// Opens the line that the settings choose and runs the exchange on it. `sent` is false only when
// the line could not be opened.
Outcome Exchange(const CTerminalSettings& settings, const Request& request);

}  // namespace tillon::agrolet
