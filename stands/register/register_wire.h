// The register's side of the line: it takes the bytes the host sends, finds the frames of link
// protocol 1 (ENQ, STX frames, ACK and NAK; plain transfer once asked for) or link protocol 2
// (0x8F frames with stuffing, frame numbers and CRC), runs each command on the register and sends
// the answer. Written from the device's side and apart from the driver's code, so that a mistake
// on one side shows on the other.
//
// Faults are one-shot rules on what the register sends: drop, damage, repeat or delay any byte of
// a chosen transmission, answer with a stale frame, or hang up.
#pragma once

#include <QByteArray>
#include <deque>
#include <functional>
#include <optional>

#include "stands/register/fiscal_register.h"

namespace tillon::stand {

enum class LinkProtocol { kV1 = 1, kV2 = 2 };

struct WireFault {
  // What the register sends.
  enum class What {
    kAck,         // protocol 1: the acknowledgement of a command frame
    kNak,         // protocol 1: the refusal of a damaged frame
    kAnswer,      // an answer frame, first sending or repeat
    kSyncAnswer,  // protocol 2: the answer to a synchronisation frame
    kFrame,       // what the host sent: kDrop leaves it not taken (protocol 1 answers NAK),
                  // kStale leaves it not taken and sends the last answer again (protocol 2)
  };
  enum class Action {
    kDrop,    // the byte at `byte`, or the whole transmission when `byte` is -1
    kDamage,  // XOR the byte at `byte` (-1: the last) with `mask`
    kRepeat,  // send the byte at `byte` (-1: the last) twice
    kDelay,   // send the whole transmission `delay_ms` later
    kStale,   // protocol 2: send the previous answer, with its own number, in place of this one
    kHangUp,  // send nothing and end the connection
  };
  What what;
  Action action;
  int skip = 0;  // matching transmissions to let through first
  int byte = -1;
  uint8_t mask = 0xFF;
  int delay_ms = 0;
};

class RegisterWire {
 public:
  // Called with each transmission and the delay after which it leaves.
  using Sink = std::function<void(const QByteArray& bytes, int delay_ms)>;

  RegisterWire(FiscalRegister& device, LinkProtocol protocol, Sink sink);

  void Receive(QByteArrayView bytes);
  // The line has been quiet for a while: a frame begun and not finished is dropped.
  void LineIdle();
  // A new connection begins: plain transfer ends.
  void NewConnection();

  // The register's time over each command: its answer leaves that much later.
  void SetCommandTime(int ms) { command_ms_ = ms; }
  void AddFault(const WireFault& fault) { faults_.push_back(fault); }
  // Protocol 1: the register holds an answer that the host never took, as after a lost ACK.
  void HoldStaleAnswer(const QByteArray& answer_data);
  // True once a fault asked to hang up; the server clears it when it has.
  bool HangUpWanted() const { return hang_up_; }
  void ClearHangUp() { hang_up_ = false; }

  LinkProtocol Protocol() const { return protocol_; }
  bool PlainTransfer() const { return plain_; }
  // Protocol 2: the number of the last frame the register took.
  uint16_t LastFrameNumber() const { return last_number_; }
  // Protocol 2: as if the register had last taken frame `number`.
  void SetLastFrameNumber(uint16_t number) { last_number_ = number; }
  // Frames that came with a wrong check byte or CRC.
  int DamagedFrames() const { return damaged_frames_; }

 private:
  void ReceiveV1(uint8_t byte);
  void ReceiveV2(uint8_t byte);
  void FinishV2Frame();
  void Transmit(WireFault::What what, QByteArray bytes, const QByteArray* stale = nullptr);
  // The fault for a frame just received, if one is due.
  std::optional<WireFault::Action> FrameFault();
  QByteArray FrameV1(const QByteArray& data) const;
  QByteArray FrameV2(uint16_t number, const QByteArray& data) const;
  QByteArray Run(const QByteArray& data);

  FiscalRegister& device_;
  LinkProtocol protocol_;
  Sink sink_;
  std::deque<WireFault> faults_;
  bool hang_up_ = false;
  bool plain_ = false;
  bool plain_after_ack_ = false;
  int damaged_frames_ = 0;
  int command_ms_ = 0;
  int answer_delay_ms_ = 0;  // the register's time over the command whose answer comes next

  // Protocol 1.
  enum class V1State { kIdle, kLength, kData, kCheck } v1_state_ = V1State::kIdle;
  QByteArray v1_data_;
  uint8_t v1_length_ = 0;
  std::optional<QByteArray> pending_;  // the answer frame not yet acknowledged

  // Protocol 2.
  bool v2_in_frame_ = false;
  bool v2_escape_ = false;
  QByteArray v2_bytes_;  // unstuffed, after the start byte
  uint16_t last_number_ = 0x1233;
  QByteArray last_answer_frame_;
  QByteArray previous_answer_frame_;
};

}  // namespace tillon::stand
