// A fault injector on the in-memory line to the register: it counts the bytes that each side sends
// and does one fault to the chosen byte. A cut loses that byte and all that follow in its
// transmission, and leaves the port closed until the driver opens it again; over a serial cable it
// is the cable pulled out and put back, which loses every byte for a while and leaves the port open.
#pragma once

#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "driver/link/tests/memory_register_port.h"
#include "platform/core/clock.h"

namespace tillon::driver {

enum class Way { kToRegister, kToHost };
enum class Kind {
  kDrop,
  kFlip,    // one bit, a different one from byte to byte
  kGarble,  // XOR 0x13, which turns ACK into NAK and NAK into ACK
  kRepeat,
  kLate,      // to the host only: this byte and the rest of its transmission come `late_by` later
  kVeryLate,  // the same, with another delay
  kCut,
};

inline constexpr const char* kWayNames[] = {"to the register", "to the host"};
inline constexpr const char* kKindNames[] = {"drop", "flip", "garble", "repeat", "late", "very late", "cut"};

struct LineFault {
  Way way;
  Kind kind;
  int64_t at;  // the byte's place among those that the sender sent that way since counting started
};

class Line {
 public:
  // How late a late byte comes for a fault of kind `kind` at byte `at`.
  using LateBy = Milliseconds (*)(Kind kind, int64_t at);

  // `serial`: a cut is a pulled cable, out for `outage`; otherwise it ends the connection.
  explicit Line(MemoryRegisterPort& port, bool serial = false, Milliseconds outage = Milliseconds(0),
                LateBy late_by = nullptr)
      : port_(port), serial_(serial), outage_(outage), late_by_(late_by) {
    port.to_register = [this](const QByteArray& bytes) { return Pass(Way::kToRegister, bytes); };
    port.to_host = [this](const QByteArray& bytes) { return Pass(Way::kToHost, bytes); };
  }

  // Counting starts here; the fault, if any, is done once.
  void Start(std::optional<LineFault> fault) {
    counting_ = true;
    sent_[0] = sent_[1] = 0;
    fault_ = fault;
    done_ = false;
  }
  void Stop() { counting_ = false; }

  int64_t Sent(Way way) const { return sent_[static_cast<int>(way)]; }
  bool Done() const { return done_; }
  // Prints each transmission, as it was sent and before the fault, with the place of its first byte.
  void Trace() { trace_ = true; }

 private:
  QByteArray Pass(Way way, const QByteArray& bytes) {
    if (!counting_) return bytes;
    if (Ticks() < silent_until_) return {};
    if (trace_)
      std::cout << (way == Way::kToRegister ? "  > " : "  < ") << sent_[static_cast<int>(way)] << ": "
                << bytes.toHex(' ').toStdString() << "\n";
    int64_t& sent = sent_[static_cast<int>(way)];
    const int64_t first = sent;
    sent += bytes.size();
    if (done_ || !fault_ || fault_->way != way || fault_->at < first || fault_->at >= sent) return bytes;
    done_ = true;
    const auto at = static_cast<qsizetype>(fault_->at - first);
    QByteArray out = bytes;
    switch (fault_->kind) {
      case Kind::kDrop: out.remove(at, 1); break;
      case Kind::kFlip:
        out[at] = static_cast<char>(static_cast<uint8_t>(out[at]) ^ (1u << (fault_->at % 8)));
        break;
      case Kind::kGarble: out[at] = static_cast<char>(static_cast<uint8_t>(out[at]) ^ 0x13); break;
      case Kind::kRepeat: out.insert(at, out[at]); break;
      case Kind::kLate:
      case Kind::kVeryLate:
        if (!late_by_) throw std::logic_error("a late byte on a line that was given no delays");
        port_.late = out.mid(at);
        port_.late_by = late_by_(fault_->kind, fault_->at);
        out.truncate(at);
        break;
      case Kind::kCut:
        out.truncate(at);
        if (serial_) {
          silent_until_ = Ticks() + outage_;
        } else {
          port_.Cut();
        }
        break;
    }
    return out;
  }

  MemoryRegisterPort& port_;
  bool counting_ = false;
  int64_t sent_[2] = {0, 0};
  std::optional<LineFault> fault_;
  bool done_ = false;
  bool trace_ = false;
  const bool serial_;
  const Milliseconds outage_;
  const LateBy late_by_;
  Milliseconds silent_until_{0};
};

}  // namespace tillon::driver
