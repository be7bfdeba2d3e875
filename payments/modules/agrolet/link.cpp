#include "payments/modules/agrolet/link.h"

#include <algorithm>

#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"

namespace tillon::agrolet {
namespace {

constexpr qsizetype kHeaderSize = 44;
constexpr qsizetype kAmountBlockSize = 11;
constexpr qsizetype kResultOffset = 44;
constexpr qsizetype kBodyOffset = 45;
// The length field counts from offset 1 to the check byte; the answer is at most 100 bytes.
constexpr int kShortestLength = 45;
constexpr int kLongestLength = 99;
constexpr qsizetype kLongestAuthCode = 9;
constexpr Milliseconds kConnectPatience = 30s;
// After a serial exchange that broke off, the line counts as quiet once it has carried nothing for
// the first span; a terminal that keeps sending is let go after the second.
constexpr Milliseconds kQuietLine = 300ms;
constexpr Milliseconds kLongestDrain = 5s;

uint8_t MessageType(Operation operation) {
  switch (operation) {
    case Operation::kPurchase: return 0x80;
    case Operation::kRefund: return 0x82;
    case Operation::kType3: return 0x85;
    case Operation::kType4: return 0x86;
    case Operation::kCloseDay: return 0xA0;
    case Operation::kCancelLast: return 0xE0;
  }
  return 0;
}

bool HasAmountBlock(Operation operation) { return static_cast<int>(operation) <= 4; }

QByteArray Field(QByteArrayView text) {
  QByteArray field = text.first(std::min<qsizetype>(text.size(), 8)).toByteArray();
  field.resize(8, '\0');
  return field;
}

char CheckByte(QByteArrayView bytes) {
  char check = 0;
  for (const char byte : bytes) check ^= byte;
  return check;
}

int LengthField(QByteArrayView frame) {
  return (static_cast<uint8_t>(frame[1]) << 8) | static_cast<uint8_t>(frame[2]);
}

// What one wait for the answer gave: a frame read whole, a frame that is bad, or a failure code.
struct AnswerRead {
  std::optional<Answer> answer;
  int32_t failure = 0;
};

AnswerRead ReadAnswer(Stream& line, bool serial, Milliseconds timeout) {
  const int32_t closed = serial ? kNoAnswer : kNetworkFailure;
  try {
    QByteArray frame;
    const Deadline start = Deadline::After(timeout);
    frame += line.ReadSome(3, start);
    if (frame.isEmpty()) return {.failure = kNoAnswer};
    frame += line.ReadExactly(3 - frame.size(), Deadline::After(timeout));
    const int length = LengthField(frame);
    if (length < kShortestLength || length > kLongestLength) {
      // No frame can be taken from this: drop the rest of it.
      line.DiscardInput();
      return {};
    }
    frame += line.ReadExactly(length - 2, Deadline::After(timeout));
    return {.answer = ParseAnswer(frame)};
  } catch (const TimeoutError&) {
    return {.failure = kNoAnswer};
  } catch (const Error&) {
    return {.failure = closed};
  }
}

// Reads and drops what the terminal still sends until the line falls quiet.
void DrainUntilQuiet(Stream& line) {
  const Deadline give_up = Deadline::After(kLongestDrain);
  try {
    while (!give_up.Passed() && !line.ReadSome(4096, Deadline::After(kQuietLine)).isEmpty()) {
    }
  } catch (const Error&) {
  }
}

}  // namespace

QByteArray BuildFrame(const Request& request) {
  const bool with_amount = HasAmountBlock(request.operation);
  const int length = with_amount ? 56 : 45;
  QByteArray frame;
  frame.reserve(length + 1);
  frame += kStx;
  frame += static_cast<char>(length >> 8);
  frame += static_cast<char>(length & 0xFF);
  frame += static_cast<char>(MessageType(request.operation));
  frame += Field(QByteArray::number(request.check_number));
  frame += Field(QByteArray::number(request.kkm_number));
  frame += Field(request.terminal_id);
  frame += QByteArray(16, '0');
  frame += '\0';
  if (with_amount) {
    // The amount goes least significant byte first, unlike the tags around it.
    const uint32_t amount = request.amount < 0 ? 0u - static_cast<uint32_t>(request.amount)
                                               : static_cast<uint32_t>(request.amount);
    frame += QByteArray("\x5F\x2A\x02\x06\x43\x81\x04", 7);
    for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((amount >> shift) & 0xFF);
  }
  frame += CheckByte(QByteArrayView(frame).sliced(1));
  Q_ASSERT(frame.size() == 1 + kHeaderSize + (with_amount ? kAmountBlockSize : 0) + 1);
  return frame;
}

std::optional<Answer> ParseAnswer(QByteArrayView frame) {
  if (frame.size() < 3) return std::nullopt;
  const int length = LengthField(frame);
  if (length < kShortestLength || length > kLongestLength || frame.size() < length + 1) return std::nullopt;
  if (CheckByte(frame.sliced(1, length - 1)) != frame[length]) return std::nullopt;
  Answer answer{.result = static_cast<uint8_t>(frame[kResultOffset])};
  // The body ends before the check byte; an echoed amount block may hold any byte.
  const QByteArrayView body = frame.sliced(kBodyOffset, length - kBodyOffset);
  qsizetype at = 0;
  if (body.size() >= kAmountBlockSize && body.startsWith("\x5F\x2A")) at = kAmountBlockSize;
  for (; at < body.size(); ++at) {
    if (static_cast<uint8_t>(body[at]) != kAuthCodeTag) continue;
    if (at + 1 >= body.size()) break;
    const qsizetype count = static_cast<uint8_t>(body[at + 1]);
    const QByteArrayView code = body.sliced(at + 2).first(std::min(count, body.size() - at - 2));
    answer.auth_code = code.first(std::min(code.size(), kLongestAuthCode)).toByteArray();
    break;
  }
  return answer;
}

Outcome RunExchange(Stream& line, bool serial, const QByteArray& frame, const LinkTimes& times) {
  const int32_t write_failure = serial ? kSerialFailure : kNetworkFailure;
  // A NAK asks for the request again, up to a limit; past it the request is not sent once more,
  // so that no request goes out whose answer nobody reads.
  const int naks_allowed = serial ? 1 : 2;
  try {
    line.Write(frame, Deadline::After(times.acknowledgement));
  } catch (const Error&) {
    return {.error = write_failure};
  }
  for (int naks = 0;;) {
    QByteArray reply;
    try {
      reply = line.ReadSome(1, Deadline::After(times.acknowledgement));
    } catch (const Error&) {
      return {.error = write_failure};
    }
    if (reply.isEmpty()) return {.error = serial ? kBadAnswer : kNetworkFailure};
    if (reply[0] == kNak) {
      if (++naks > naks_allowed) return {.error = kBadAnswer};
      try {
        line.Write(frame, Deadline::After(times.acknowledgement));
      } catch (const Error&) {
        return {.error = write_failure};
      }
      continue;
    }
    if (reply[0] != kAck && serial) return {.error = kBadAnswer};
    break;
  }
  for (int bad = 0;;) {
    const AnswerRead read = ReadAnswer(line, serial, times.answer);
    if (read.failure != 0) return {.error = read.failure};
    try {
      if (read.answer) {
        line.Write(QByteArrayView(&kAck, 1), Deadline::After(times.acknowledgement));
        return {.error = read.answer->result, .auth_code = read.answer->auth_code};
      }
      line.Write(QByteArrayView(&kNak, 1), Deadline::After(times.acknowledgement));
    } catch (const Error&) {
      if (read.answer) return {.error = read.answer->result, .auth_code = read.answer->auth_code};
      return {.error = write_failure};
    }
    if (++bad == 3) return {.error = kBadAnswer};
  }
}

Outcome Exchange(const CTerminalSettings& settings, const Request& request) {
  const QByteArray frame = BuildFrame(request);
  const Milliseconds timeout = std::max<int64_t>(settings.CC_Timeout, 0) * 1000ms;
  if (settings.UseComPort == 0) {
    // A port that does not fit 16 bits names no terminal.
    if (settings.CC_IPPort < 1 || settings.CC_IPPort > 65535) return {.error = kNetworkFailure};
    std::unique_ptr<TcpSocket> socket;
    try {
      socket = std::make_unique<TcpSocket>(settings.CC_IPAddress, static_cast<uint16_t>(settings.CC_IPPort),
                                           Deadline::After(kConnectPatience));
    } catch (const Error&) {
      return {.error = kNetworkFailure};
    }
    Outcome outcome = RunExchange(*socket, false, frame, {.acknowledgement = 10s, .answer = timeout});
    outcome.sent = true;
    try {
      socket->FinishWriting();
    } catch (const Error&) {
    }
    socket->Close();
    return outcome;
  }
  SerialSettings line{.speed = settings.BaudRate, .data_bits = settings.ByteSize};
  if (settings.Parity >= 0 && settings.Parity <= 4) line.parity = static_cast<Parity>(settings.Parity);
  // The system offers no one and a half stop bits; two come nearest.
  line.stop_bits = settings.StopBits == 0 ? StopBits::kOne : StopBits::kTwo;
  std::unique_ptr<SerialPort> port;
  try {
    port = std::make_unique<SerialPort>(settings.nCom, line);
  } catch (const Error&) {
    return {.error = kSerialFailure};
  }
  // The port's time-outs: ten seconds per byte and ten more while the request is acknowledged, the
  // answer time-out per byte and once more while the answer comes.
  Outcome outcome = RunExchange(*port, true, frame, {.acknowledgement = 20s, .answer = timeout * 4});
  outcome.sent = true;
  // An exchange that broke off may leave the terminal sending still: the answer to a request whose
  // acknowledgement was garbled, or to the request sent again. Those bytes answer no later request,
  // and the module's next request, often the cancel of this one, must not read them as its own.
  if (outcome.error >= kNetworkFailure && outcome.error <= kBadAnswer) DrainUntilQuiet(*port);
  port->Close();
  return outcome;
}

}  // namespace tillon::agrolet
