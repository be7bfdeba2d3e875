#include "stands/register/register_wire.h"

namespace tillon::stand {
namespace {

constexpr char kEnq = 0x05, kAck = 0x06, kNak = 0x15, kStx = 0x02;
constexpr uint8_t kStart = 0x8F, kEsc = 0x9F;

uint16_t Crc(const QByteArray& bytes) {
  uint16_t crc = 0xFFFF;
  for (char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c)) << 8;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace

RegisterWire::RegisterWire(FiscalRegister& device, LinkProtocol protocol, Sink sink)
    : device_(device), protocol_(protocol), sink_(std::move(sink)) {}

void RegisterWire::Receive(QByteArrayView bytes) {
  for (char c : bytes) {
    if (protocol_ == LinkProtocol::kV1) {
      ReceiveV1(static_cast<uint8_t>(c));
    } else {
      ReceiveV2(static_cast<uint8_t>(c));
    }
  }
}

void RegisterWire::LineIdle() {
  v1_state_ = V1State::kIdle;
  v2_in_frame_ = false;
}

void RegisterWire::NewConnection() {
  LineIdle();
  plain_ = false;
  plain_after_ack_ = false;
}

void RegisterWire::HoldStaleAnswer(const QByteArray& answer_data) { pending_ = FrameV1(answer_data); }

QByteArray RegisterWire::FrameV1(const QByteArray& data) const {
  const auto length = static_cast<uint8_t>(data.size());
  QByteArray frame;
  if (!plain_) frame += kStx;
  frame += static_cast<char>(length);
  frame += data;
  if (!plain_) {
    uint8_t check = length;
    for (char c : data) check ^= static_cast<uint8_t>(c);
    frame += static_cast<char>(check);
  }
  return frame;
}

QByteArray RegisterWire::FrameV2(uint16_t number, const QByteArray& data) const {
  QByteArray body;
  const auto length = static_cast<uint16_t>(data.size() + 2);
  body += static_cast<char>(length & 0xFF);
  body += static_cast<char>(length >> 8);
  body += static_cast<char>(number & 0xFF);
  body += static_cast<char>(number >> 8);
  body += data;
  const uint16_t crc = Crc(body);
  body += static_cast<char>(crc & 0xFF);
  body += static_cast<char>(crc >> 8);
  QByteArray frame(1, static_cast<char>(kStart));
  for (char c : body) {
    const auto b = static_cast<uint8_t>(c);
    if (b == kStart || b == kEsc) {
      frame += static_cast<char>(kEsc);
      frame += static_cast<char>(b == kStart ? 0x81 : 0x83);
    } else {
      frame += c;
    }
  }
  return frame;
}

QByteArray RegisterWire::Run(const QByteArray& data) {
  answer_delay_ms_ = command_ms_;
  return device_.Execute(data);
}

void RegisterWire::Transmit(WireFault::What what, QByteArray bytes, const QByteArray* stale) {
  int delay = 0;
  for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
    if (fault->what != what) continue;
    if (fault->skip > 0) {
      --fault->skip;
      break;
    }
    const WireFault rule = *fault;
    faults_.erase(fault);
    const qsizetype at = rule.byte < 0 ? bytes.size() - 1 : std::min<qsizetype>(rule.byte, bytes.size() - 1);
    switch (rule.action) {
      case WireFault::Action::kDrop:
        if (rule.byte < 0) return;
        bytes.remove(at, 1);
        break;
      case WireFault::Action::kDamage:
        bytes[at] = static_cast<char>(static_cast<uint8_t>(bytes[at]) ^ rule.mask);
        break;
      case WireFault::Action::kRepeat: bytes.insert(at, bytes[at]); break;
      case WireFault::Action::kDelay: delay = rule.delay_ms; break;
      case WireFault::Action::kStale:
        if (stale && !stale->isEmpty()) bytes = *stale;
        break;
      case WireFault::Action::kHangUp: hang_up_ = true; return;
    }
    break;
  }
  // A repeat of the answer was ready long ago.
  if (what == WireFault::What::kAnswer) delay += std::exchange(answer_delay_ms_, 0);
  sink_(bytes, delay);
}

std::optional<WireFault::Action> RegisterWire::FrameFault() {
  for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
    if (fault->what != WireFault::What::kFrame) continue;
    if (fault->skip > 0) {
      --fault->skip;
      return std::nullopt;
    }
    const WireFault::Action action = fault->action;
    faults_.erase(fault);
    return action;
  }
  return std::nullopt;
}

void RegisterWire::ReceiveV1(uint8_t byte) {
  if (plain_) {
    // Length and data, nothing else.
    if (v1_state_ == V1State::kIdle) {
      v1_length_ = byte;
      v1_data_.clear();
      v1_state_ = V1State::kData;
    } else {
      v1_data_ += static_cast<char>(byte);
    }
    if (v1_state_ == V1State::kData && v1_data_.size() == v1_length_) {
      v1_state_ = V1State::kIdle;
      Transmit(WireFault::What::kAnswer, FrameV1(Run(v1_data_)));
    }
    return;
  }
  switch (v1_state_) {
    case V1State::kIdle:
      if (byte == kEnq) {
        if (pending_) {
          Transmit(WireFault::What::kAck, QByteArray(1, kAck));
          Transmit(WireFault::What::kAnswer, *pending_);
        } else {
          sink_(QByteArray(1, kNak), 0);
        }
      } else if (byte == kAck) {
        pending_.reset();
        // Plain transfer begins once the host has taken the answer that grants it.
        if (plain_after_ack_) plain_ = true;
        plain_after_ack_ = false;
      } else if (byte == kStx) {
        v1_state_ = V1State::kLength;
      }
      // A NAK leaves the answer pending: the host asks for it again with ENQ.
      return;
    case V1State::kLength:
      v1_length_ = byte;
      v1_data_.clear();
      v1_state_ = v1_length_ == 0 ? V1State::kCheck : V1State::kData;
      return;
    case V1State::kData:
      v1_data_ += static_cast<char>(byte);
      if (v1_data_.size() == v1_length_) v1_state_ = V1State::kCheck;
      return;
    case V1State::kCheck: {
      v1_state_ = V1State::kIdle;
      uint8_t check = v1_length_;
      for (char c : v1_data_) check ^= static_cast<uint8_t>(c);
      if (check != byte || FrameFault() == WireFault::Action::kDrop) {
        ++damaged_frames_;
        Transmit(WireFault::What::kNak, QByteArray(1, kNak));
        return;
      }
      Transmit(WireFault::What::kAck, QByteArray(1, kAck));
      const QByteArray answer = Run(v1_data_);
      if (v1_data_.startsWith("\xFE\xFB")) {  // answered by nothing
        answer_delay_ms_ = 0;
        return;
      }
      pending_ = FrameV1(answer);
      Transmit(WireFault::What::kAnswer, *pending_);
      plain_after_ack_ = v1_data_.startsWith("\xFE\x05") && answer.size() >= 2 && answer[1] == 0;
      return;
    }
  }
}

void RegisterWire::ReceiveV2(uint8_t byte) {
  if (byte == kStart) {
    // A start byte never occurs inside a frame: whatever was begun is dropped.
    v2_in_frame_ = true;
    v2_escape_ = false;
    v2_bytes_.clear();
    return;
  }
  if (!v2_in_frame_) return;
  if (v2_escape_) {
    v2_escape_ = false;
    if (byte == 0x81) {
      v2_bytes_ += static_cast<char>(kStart);
    } else if (byte == 0x83) {
      v2_bytes_ += static_cast<char>(kEsc);
    } else {
      v2_in_frame_ = false;  // a broken escape: the frame is lost
      ++damaged_frames_;
      return;
    }
  } else if (byte == kEsc) {
    v2_escape_ = true;
    return;
  } else {
    v2_bytes_ += static_cast<char>(byte);
  }
  FinishV2Frame();
}

void RegisterWire::FinishV2Frame() {
  if (v2_bytes_.size() == 2 && v2_bytes_ == QByteArray("\xFF\xFF")) {
    // The synchronisation frame: the register tells the number of the last frame it took.
    v2_in_frame_ = false;
    Transmit(WireFault::What::kSyncAnswer, FrameV2(last_number_, {}));
    return;
  }
  if (v2_bytes_.size() < 2) return;
  const int length = static_cast<uint8_t>(v2_bytes_[0]) | (static_cast<uint8_t>(v2_bytes_[1]) << 8);
  if (v2_bytes_.size() < 2 + length + 2) return;
  v2_in_frame_ = false;
  const QByteArray body = v2_bytes_.left(2 + length);
  const uint16_t crc =
      static_cast<uint8_t>(v2_bytes_[2 + length]) | (static_cast<uint8_t>(v2_bytes_[3 + length]) << 8);
  if (length < 2 || crc != Crc(body)) {
    ++damaged_frames_;
    return;
  }
  const auto number =
      static_cast<uint16_t>(static_cast<uint8_t>(body[2]) | (static_cast<uint8_t>(body[3]) << 8));
  if (const auto fault = FrameFault()) {
    if (*fault == WireFault::Action::kStale && !last_answer_frame_.isEmpty()) sink_(last_answer_frame_, 0);
    return;
  }
  if (number == last_number_ && !last_answer_frame_.isEmpty()) {
    // The host did not get the answer: it is sent again, and the command does not run again.
    Transmit(WireFault::What::kAnswer, last_answer_frame_, &previous_answer_frame_);
    return;
  }
  const QByteArray answer = Run(body.mid(4));
  last_number_ = number;
  previous_answer_frame_ = last_answer_frame_;
  last_answer_frame_ = FrameV2(number, answer);
  Transmit(WireFault::What::kAnswer, last_answer_frame_, &previous_answer_frame_);
}

}  // namespace tillon::stand
